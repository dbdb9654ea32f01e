#!/usr/bin/env bash
# From an empty folder and the zip alone: packs the build as `make dist` does,
# unzips it, builds the examples with exactly the MinGW lines of USAGE.txt
# (which must print nothing: no warning, also under -Wall -Wextra -pedantic as
# C89 and C++98), copies the stand-ins beside them as
# USAGE.txt says, and runs each against them under Wine.
set -euo pipefail
build=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kx-package.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

fail() {
  printf 'package_examples: %s\n' "$@" >&2
  exit 1
}

if ! output=$(cd "$build" && cpack -B "$scratch/cpack" 2>&1); then
  fail "cpack failed:" "$output"
fi
mkdir "$scratch/empty"
cd "$scratch/empty"
cmake -E tar xf "$scratch"/cpack/*.zip
cd ./*/

# The build lines, one a line, as USAGE.txt shows them.
mapfile -t lines < <(tr -d '\r' <USAGE.txt | sed -n 's/^ *\(i686-w64-mingw32-.*\)$/\1/p')
[ "${#lines[@]}" -eq 3 ] || fail "expected 3 MinGW build lines in USAGE.txt, found ${#lines[@]}"
for line in "${lines[@]}"; do
  if ! output=$(bash -c "$line" 2>&1) || [ -n "$output" ]; then
    fail "the line of USAGE.txt" "  $line" "printed or failed:" "$output"
  fi
done

# The examples as shipped, without a warning in the strictest dialects they
# are written for (the build's own flags may silence one).
for compile in "i686-w64-mingw32-gcc -std=c89 examples/fbwf_protect.c" \
  "i686-w64-mingw32-g++ -std=c++98 examples/fbwf_protect.cpp"; do
  strict="$compile -Wall -Wextra -pedantic -fsyntax-only -Iinclude -Istandins-without-write-filter"
  if ! output=$(bash -c "$strict" 2>&1) || [ -n "$output" ]; then
    fail "$strict" "printed or failed:" "$output"
  fi
done

# vara.def names only what vara.dll exports, for MSVC's lib.exe.
exports=$(i686-w64-mingw32-objdump -p standins-without-write-filter/vara.dll)
for name in $(tr -d '\r' <standins-without-write-filter/vara.def | sed -n 's/^ \+\([A-Za-z]\+\)$/\1/p'); do
  grep -qE "\] $name\$" <<<"$exports" || fail "vara.def names $name, which vara.dll does not export"
done

cp standins-without-write-filter/*.dll .
# The device folder holds exactly what a device needs, and the tool runs
# from it with nothing else but the write filter (here the stand-in).
device=$(find fbwfctl -mindepth 1 -printf '%f\n' | LC_ALL=C sort | tr '\n' ' ')
[ "$device" = "USAGE.txt fbwfctl.exe fbwfctlrt.dll kxfbwfapi.dll " ] || fail "the device folder holds: $device"
cp standins-without-write-filter/fbwflib.dll fbwfctl/
# shellcheck source=../../tools/wine-env.sh
. "$root/tools/wine-env.sh" "$build"
wine_use_locale "$wine_locale"
export FBWFSIM_STATE="Z:${scratch//\//\\}\\state.txt"

# A program's output, with Unix line ends and a protected volume listed in
# its device form read as the drive it stands for.
run() {
  local rc=0
  wine "$@" >"$scratch/out" 2>/dev/null || rc=$?
  tr -d '\r' <"$scratch/out" | sed 's/\\Device\\HarddiskVolume1/C:/g'
  return "$rc"
}

expected='The filter is enabled for the next session.
C: is protected from the next session on.
Writes below \Logs reach the volume from the next session on.
Protected in the next session: C:
Its exclusions in the next session: \Logs
Files in the overlay cache now: none'
refusal='kx_fbwf_addExclusivePath refused: status -311041, KX_FBWF_NOT_VALID_VOLUME: The given volume is not valid or not protected by FBWF.'

# The tool plays the host with its own runtime, from its own folder.
version=$(run fbwfctl/fbwfctl.exe --version) || fail "fbwfctl --version from the device folder failed:" "$version"
grep -q '^host runtime fbwfctlrt.dll ' <<<"$version" || fail "fbwfctl --version printed:" "$version"

for program in fbwf_protect.exe fbwf_protect_cpp.exe fbwf_protect_static.exe; do
  run fbwfctl/fbwfctl.exe sim reset >/dev/null || fail "fbwfctl sim reset failed"
  out=$(run "$program" C: '\Logs') || fail "$program exited with $?:" "$out"
  [ "$out" = "$expected" ] || fail "$program printed:" "$out" "instead of:" "$expected"

  run fbwfctl/fbwfctl.exe sim fail FbwfAddExclusion 15 >/dev/null || fail "fbwfctl sim fail failed"
  rc=0
  out=$(run "$program" C: '\Logs') || rc=$?
  [ "$rc" -eq 1 ] || fail "$program exited with $rc after the refusal:" "$out"
  [ "$(tail -n 1 <<<"$out")" = "$refusal" ] || fail "$program printed:" "$out" "not ending in:" "$refusal"
done
