#!/usr/bin/env bash
# Runs the whole suite under CTest with one Wine server kept alive for the run,
# so that each test program starts fast.
set -eu
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX="$(cd "$build" && pwd)/wineprefix" WINEDEBUG=-all WINEARCH=win32
"$root/tools/wine-prefix.sh" "$WINEPREFIX"
# The Wine server and its system services start here, with their output
# away from CTest's pipes: CTest waits for every holder of a pipe to close.
wineserver -p >/dev/null 2>&1 || true  # one may already be running
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
TZ=UTC DISPLAY= env LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8 wine cmd.exe /c exit >/dev/null 2>&1 </dev/null
cd "$build"
ctest --output-on-failure --timeout 600
