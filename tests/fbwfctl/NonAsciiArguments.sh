#!/usr/bin/env bash
# A non-ASCII path typed in a Linux shell reaches the write filter intact
# through tools/wine-run.sh, on a machine that has no en_US locale (LOCPATH
# points at an empty folder, as on a fresh Debian installation).
set -euo pipefail
tool=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kx-nonascii.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/no-locales"
export LOCPATH="$scratch/no-locales"
export FBWFSIM_STATE="Z:${scratch//\//\\}\\state.txt"

run() { "$root/tools/wine-run.sh" "$tool" "$@"; }

run enable >/dev/null
run addvolume C: >/dev/null
run addexclusion C: '\Café\Crème' >/dev/null
# The exclusion comes back as the one JSON string "\\Café\\Crème".
configuration=$(run displayconfig --json)
if ! grep -qF '"\\Café\\Crème"' <<<"$configuration"; then
  echo "the exclusion did not come back as \\Café\\Crème:" >&2
  printf '%s\n' "$configuration" >&2
  exit 1
fi
