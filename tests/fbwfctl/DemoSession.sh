#!/usr/bin/env bash
# The demo session (make demo) on the write filter KX_FILTER names: it runs to
# its end, names the filter, and the only steps that fail are the ones it
# shows failing on purpose.
set -euo pipefail
build=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
output=$(mktemp "${TMPDIR:-/tmp}/kx-demo-session.XXXXXX")
trap 'rm -f "$output"' EXIT

fail() {
  printf '%s\n' "$@" >&2
  cat "$output" >&2
  exit 1
}

case ${KX_FILTER:-fbwf} in
fbwf)
  title='Write filter: File-Based Write Filter (FBWF)'
  expected_failures=("\$ fbwfctl commit C: '\\Windows\\Temp\\setup.log'")
  ;;
uwf)
  title='Write filter: Unified Write Filter (UWF)'
  expected_failures=("\$ fbwfctl restore C: '\\Data\\settings.ini'"
    "\$ fbwfctl commit C: '\\Windows\\Temp\\setup.log'"
    "\$ fbwfctl restore C: '\\Data\\settings.ini' --json")
  ;;
*) fail "KX_FILTER is fbwf or uwf here, not '$KX_FILTER'" ;;
esac

bash "$root/tools/demo.sh" "$build" >"$output" 2>&1 || fail "the demo ended with exit code $?"
grep -qxF "$title" "$output" || fail "the demo did not show: $title"
# Each "(exit code N)" follows the output of the command shown last.
mapfile -t failures < <(awk '/^\$ fbwfctl /{command=$0} /^\(exit code [0-9]+\)$/{print command}' "$output")
if [ "${failures[*]}" != "${expected_failures[*]}" ]; then
  fail "the steps that failed:" "${failures[@]}" "expected:" "${expected_failures[@]}"
fi
echo "the demo ran on ${KX_FILTER:-fbwf}; the ${#failures[@]} failing steps were the planned ones"
