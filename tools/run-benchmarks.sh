#!/usr/bin/env bash
# Runs every benchmark program of the build under Wine; each prints its figures,
# most of them beside a floor measured in the same run. Only ratios measured in
# one run compare well: absolute times move with the machine's load.
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
for bench in "$build"/bin/*_bench.exe; do
  echo "== $(basename "$bench" .exe)"
  "$root/tools/wine-run.sh" "$bench"
  echo
done
