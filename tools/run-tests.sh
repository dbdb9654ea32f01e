#!/usr/bin/env bash
# Runs the whole suite under CTest, KX_TEST_JOBS tests at once (default: one
# more than the cores, as tests wait on their Wine servers much of the time).
# Each running test takes a Wine prefix of a pool of as many: the build's
# own and copies of it, made once, so that tests never share a registry, a
# simulated machine or a Wine server. Each prefix's server is kept alive for
# the run, so that each test program starts fast.
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${KX_TEST_JOBS:-$(($(nproc) + 1))}
# shellcheck source=wine-env.sh
. "$root/tools/wine-env.sh" "$build"
main=$WINEPREFIX

# The copies are made from the build's prefix while no server runs for it:
# a copy taken meanwhile could hold a registry half written.
prefixes=("$main")
for ((i = 1; i < jobs; i++)); do
  copy="$main-p$i"
  if [ ! -f "$copy/.kx-drives" ]; then
    WINEPREFIX=$main wineserver -k >/dev/null 2>&1 || true
    WINEPREFIX=$main wineserver -w
    rm -rf "$copy" "$copy.partial"
    cp -a "$main" "$copy.partial"
    mv "$copy.partial" "$copy"
  fi
  prefixes+=("$copy")
done

members=''
for ((i = 0; i < jobs; i++)); do
  members+="${members:+, }{\"id\": \"p$i\", \"slots\": 1}"
done
echo "{\"version\": {\"major\": 1, \"minor\": 0}, \"local\": [{\"wineprefix\": [$members]}]}" \
  >"$build/wineprefix-pool.json"

# Each prefix's Wine server and system services start here, with their
# output away from CTest's pipes: CTest waits for every holder of a pipe to
# close.
stop_servers() {
  local prefix
  for prefix in "${prefixes[@]}"; do
    WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true
  done
}
trap stop_servers EXIT
for prefix in "${prefixes[@]}"; do
  (
    export WINEPREFIX=$prefix
    wineserver -p >/dev/null 2>&1 || true # one may already be running
    wine_use_locale "$wine_test_locale" && wine cmd.exe /c exit
  ) >/dev/null 2>&1 </dev/null
done
cd "$build"
ctest --output-on-failure --timeout 600 -j "$jobs" --resource-spec-file "$(pwd)/wineprefix-pool.json"
