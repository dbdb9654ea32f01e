#!/usr/bin/env bash
# The tool as a person runs it from a Linux shell through tools/wine-run.sh:
# relative paths name files of the caller's folder, commands in quick
# succession all reach the one Wine server, and jq reads what --json prints.
set -euo pipefail
tool=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kx-shellruns.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export FBWFSIM_STATE="Z:${scratch//\//\\}\\state.txt"
# apply keeps its journal in the scratch folder too, never in the shared default.
export FBWFCTL_JOURNAL="Z:${scratch//\//\\}\\apply-journal.json"
cd "$scratch"

run() { "$root/tools/wine-run.sh" "$tool" "$@"; }

run enable >/dev/null
run addvolume C: >/dev/null
run export >device.json
if ! grep -q '"volume": "C:"' device.json; then
  echo "export did not write the document into the caller's folder" >&2
  exit 1
fi
run removevolume C: >/dev/null
if ! run apply device.json --dry-run | grep -q 'protect C:'; then
  echo "apply did not read device.json from the caller's folder" >&2
  exit 1
fi
for i in $(seq 1 10); do
  if ! run displayconfig --json >/dev/null 2>"$scratch/err"; then
    echo "run $i of displayconfig failed:" >&2
    cat "$scratch/err" >&2
    exit 1
  fi
done

# Every kind of --json output, a failure and a stream of JSON lines included.
run sim restart >/dev/null
for words in "displayconfig" "overlaydetail" "watch --once" "check" "help" "--version" "sim state" \
  "diff device.json" "log" "enabel" "watch --interval 1 --count 2"; do
  # shellcheck disable=SC2086 # the words are split on purpose
  if ! { run $words --json || true; } | jq -e 'has("ok")' >/dev/null; then
    echo "jq could not read the --json output of: $words" >&2
    exit 1
  fi
done

# Input that never ends is refused once it passes the limit, not read until
# memory runs out.
set +e
head -c 120000000 /dev/zero | run apply - >/dev/null 2>"$scratch/err"
status=$?
set -e
if [ "$status" -ne 2 ] || ! grep -q 'standard input is larger than 96 MB' "$scratch/err"; then
  echo "apply - of endless zeros exited with $status:" >&2
  cat "$scratch/err" >&2
  exit 1
fi

# A list made the natural way: jq's @tsv doubles the backslashes, and the
# list arrives on standard input; run twice, the second run has nothing to do.
run addvolume C: >/dev/null
run sim restart >/dev/null
run sim cache C: '\Data\a b.txt' 100 >/dev/null
run sim cache C: '\Data\c.txt' 100 >/dev/null
restore_listed() {
  run overlaydetail --json | jq -r '.files[] | [.volume, .path] | @tsv' >"$scratch/list.tsv"
  run restore --from - --json <"$scratch/list.tsv"
}
if ! grep -qF '\\Data\\a b.txt' <(run overlaydetail --json | jq -r '.files[] | [.volume, .path] | @tsv'); then
  echo "jq's @tsv did not double the backslashes of the list" >&2
  exit 1
fi
first=$(restore_listed | jq -c '[.changedCount, .refusedCount]')
run sim cache C: '\Data\c.txt' 100 >/dev/null
printf 'C:\t\\\\Data\\\\c.txt\n# done already:\nC:\t\\\\Data\\\\a b.txt\n' >"$scratch/again.tsv"
again=$(run restore --from - --json <"$scratch/again.tsv" | jq -c '[.changedCount, .alreadyCount, .refusedCount]')
if [ "$first" != "[2,0]" ] || [ "$again" != "[1,1,0]" ]; then
  echo "restore --from - of jq's list counted $first, then $again" >&2
  exit 1
fi
