#!/usr/bin/env bash
# A short scripted session of fbwfctl under Wine, on a fresh simulated machine:
# protect a volume, keep an exclusion, restart, let files land in the overlay
# cache, commit one, restore another, and make one mistake. With KX_FILTER=uwf
# the machine has the Unified Write Filter instead, and the steps it lacks are
# named rather than run.
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
bin="$(cd "$build" && pwd)/bin"
run_wine="$root/tools/wine-run.sh"

# Wine's first start in a new prefix takes a while: it says so here, before
# the session starts.
# shellcheck source=wine-env.sh
. "$root/tools/wine-env.sh" "$build"

# The simulated machine lives in a scratch file, seen from Wine as Z:\...
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kx-demo.XXXXXX")
# One Wine server for the whole session, ended with it: each command starts at
# once, and none meets a server that is just shutting down.
wineserver -p >/dev/null 2>&1 || true
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$scratch"' EXIT
export FBWFSIM_STATE="Z:${scratch//\//\\}\\state.txt"
export UWFSIM_STATE="Z:${scratch//\//\\}\\uwf-state.txt"

say() {
  printf '\n'
  printf '# %s\n' "$@"
}

# Prints the command as a person would type it in bash, then runs it. Lines that
# Wine itself may print are dropped; the tool's own output is kept in order.
fbwfctl() {
  local shown=() word
  for word in "$@"; do
    # Quoted as bash needs it, so that a command can be pasted as shown.
    case $word in
      '') shown+=("''") ;;
      *[' \\"']*) shown+=("'$word'") ;;
      *) shown+=("$word") ;;
    esac
  done
  printf '$ fbwfctl %s\n' "${shown[*]}"
  local rc=0
  "$run_wine" "$bin/fbwfctl.exe" "$@" >"$scratch/output" 2>&1 || rc=$?
  grep -vE '^(wine:|[0-9a-f]{4}:(fixme|err|warn|trace):)' "$scratch/output" || true
  if [ "$rc" -ne 0 ]; then
    printf '(exit code %s)\n' "$rc"
  fi
}

if [ "$kx_filter" = uwf ]; then
  cat <<'TEXT'
fbwfctl.exe is a host program: it manages the write filter through the sixteen
exports of kxfbwfapi.dll, passing host handles as any program of the runtime
would. This machine has no File-Based Write Filter; kxfbwfapi.dll manages the
Unified Write Filter (UWF) through WMI instead, which the stand-in uwfsim.dll
simulates. The session below starts from a fresh machine.
TEXT
else
  cat <<'TEXT'
fbwfctl.exe is a host program: it manages the File-Based Write Filter through
the sixteen exports of kxfbwfapi.dll, passing host handles as any program of
the runtime would. This machine has no write filter, so the stand-in
fbwflib.dll simulates one; the session below starts from a fresh machine.
TEXT
fi

say "Where the simulated machine keeps its state (a scratch file for this demo)."
fbwfctl sim state

say "Switch the filter on, protect C: and let writes below C:\\Logs through to the" \
    "disk. Like every setting, these apply from the next session on; the filter" \
    "takes volumes and exclusions only while it is on for that session. Tables" \
    "show a volume by its drive letter, whatever name the filter gives it."
fbwfctl enable
fbwfctl addvolume C:
fbwfctl addexclusion C: '\Logs'
fbwfctl displayconfig

say "Restart the machine: the next-session settings become current."
fbwfctl sim restart

say "Programs now write to C:, and the filter keeps their changes in its overlay" \
    "cache in memory. The simulator plays the programs."
if [ "$kx_filter" = uwf ]; then
  # UWF keeps no count of open handles.
  fbwfctl sim cache C: '\Data\report.txt' 24576
  fbwfctl sim cache C: '\Data\settings.ini' 8192
  fbwfctl sim cache C: '\Windows\Temp\setup.log' 8192
else
  fbwfctl sim cache C: '\Data\report.txt' 24576 1
  fbwfctl sim cache C: '\Data\settings.ini' 512
  fbwfctl sim cache C: '\Windows\Temp\setup.log' 8192 2
fi
fbwfctl displayconfig
fbwfctl overlaydetail

say "How full the cache is, as a monitoring script asks: the exit code is 0 below" \
    "the warning level, 4 at it and 5 at the critical level."
fbwfctl watch --once

if [ "$kx_filter" = uwf ]; then
  say "Keep the report: commit it to the disk. UWF cannot restore a single file" \
      "(its overlay empties at the restart), so the tool refuses that, saying why."
  fbwfctl commit C: '\Data\report.txt'
  fbwfctl restore C: '\Data\settings.ini'

  say "A failure path without a broken machine: the simulated UWF answers the next" \
      "commit with WMI's \"not found\", and the library turns that into its own" \
      "status and description."
  fbwfctl sim fail UWF_Volume.CommitFile 0x80041002
  fbwfctl commit C: '\Windows\Temp\setup.log'

  say "Scripts ask for JSON; failures come as JSON too."
  fbwfctl restore C: '\Data\settings.ini' --json
else
  say "Keep the report: commit it to the disk. Drop the changed settings: restore" \
      "them."
  fbwfctl commit C: '\Data\report.txt'
  fbwfctl restore C: '\Data\settings.ini'
  fbwfctl overlaydetail

  say "A mistake: the settings are no longer in the cache. The tool shows the" \
      "library's status and description, and exits with 1."
  fbwfctl restore C: '\Data\settings.ini'

  say "A failure path without a broken machine: the simulated filter answers the" \
      "next commit with 1, as the real one answers for a file renamed since it was" \
      "cached, and the library turns that into its own status and description."
  fbwfctl sim fail FbwfCommitFile 1
  fbwfctl commit C: '\Windows\Temp\setup.log'

  say "Scripts ask for JSON; failures come as JSON too."
  fbwfctl restore C: '\Data\settings.ini' --json
fi

say "The next session's configuration as a document, to apply on other machines" \
    "with \"fbwfctl apply FILE\"."
fbwfctl export

printf '\nThat is all. Every command: tools/wine-run.sh %s/fbwfctl.exe help\n' "$build/bin"
