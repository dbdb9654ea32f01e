#!/usr/bin/env bash
# The simulator's state file on a file system that keeps whole seconds: an
# ext4 image with 128-byte inodes, which have no room for finer times,
# mounted through a loop device. Two processes taking turns must each see
# every change of the other. Needs root and a loop device; skipped (77)
# without them.
set -euo pipefail
tests=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kx-coarse.XXXXXX")
mounted=''
cleanup() {
  if [ -n "$mounted" ]; then umount "$scratch/mnt" || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT

skip() {
  echo "skipped: $1" >&2
  exit 77
}

[ "$(id -u)" -eq 0 ] || skip "mounting a file system image needs root"
command -v mkfs.ext4 >/dev/null || skip "mkfs.ext4 is not installed"
mkdir "$scratch/mnt"
truncate -s 16M "$scratch/image"
mkfs.ext4 -q -I 128 "$scratch/image" || skip "mkfs.ext4 cannot make the image"
mount -o loop "$scratch/image" "$scratch/mnt" 2>/dev/null || skip "this machine cannot loop-mount an image"
mounted=yes

# Wine sees the Linux folder as a path of its drive Z:.
export KX_COARSE_TIME_FOLDER="Z:${scratch//\//\\}\\mnt"
"$root/tools/wine-run.sh" "$tests" '-tc=two processes taking turns*'
