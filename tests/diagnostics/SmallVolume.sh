#!/usr/bin/env bash
# Runs the library's report on a nearly full volume (the skipped case
# "child: a report on a nearly full volume" of diagnostics_dll_tests) on a
# small tmpfs of its own, which Wine sees under Z:. Mounting needs root; where
# it cannot mount, the test is skipped (exit 77) with the reason.
set -euo pipefail
program=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: mounting a small file system needs root"
  exit 77
fi
volume=$(mktemp -d "${TMPDIR:-/tmp}/kx-small-volume.XXXXXX")
if ! mount -t tmpfs -o size=4m tmpfs "$volume" 2>/dev/null; then
  rmdir "$volume"
  echo "skipped: this machine does not let root mount a tmpfs here"
  exit 77
fi
trap 'umount -l "$volume"; rmdir "$volume"' EXIT
export KX_SMALL_VOLUME="Z:${volume//\//\\}"
env KX_WINE_LOCALE=en_US.UTF-8 "$root/tools/wine-run.sh" "$program" --no-skip \
  '--test-case=child: a report on a nearly full volume'
