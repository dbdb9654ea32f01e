#!/usr/bin/env bash
# KX_FILTER switched back and forth from a shell, as a person does, when no
# Wine server runs for the prefix: the switch starts one, and neither it nor
# the Wine processes it starts may keep the prefix's lock, or the next switch
# would wait for them to end.
set -euo pipefail
tests=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=../../tools/wine-env.sh
. "$root/tools/wine-env.sh" "$(dirname "$tests")/.."
run() { timeout 120 "$root/tools/wine-run.sh" "$tests" '--test-case=KX_FILTER*' >/dev/null 2>&1 </dev/null; }
wineserver -k >/dev/null 2>&1 || true
wineserver -w
for filter in uwf fbwf uwf fbwf; do
  if ! KX_FILTER=$filter run; then
    echo "KX_FILTER=$filter: the run failed or did not end within two minutes" >&2
    exit 1
  fi
done
echo "KX_FILTER switched four times"
