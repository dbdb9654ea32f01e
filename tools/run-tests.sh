#!/usr/bin/env bash
# Runs the whole suite under CTest with one Wine server kept alive for the run,
# so that each test program starts fast.
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=wine-env.sh
. "$root/tools/wine-env.sh" "$build"
# The Wine server and its system services start here, with their output
# away from CTest's pipes: CTest waits for every holder of a pipe to close.
wineserver -p >/dev/null 2>&1 || true  # one may already be running
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
(wine_use_locale "$wine_test_locale" && wine cmd.exe /c exit) >/dev/null 2>&1 </dev/null
cd "$build"
ctest --output-on-failure --timeout 600
