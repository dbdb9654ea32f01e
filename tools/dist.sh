#!/usr/bin/env bash
# Makes dist/kxfbwfapi-<version>.zip from a build with CPack, and lists its
# files. What the package holds is said in package/CMakeLists.txt.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
staging=$build/cpack

# Fixed file times make the same sources give the same zip.
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null || date +%s)}
export SOURCE_DATE_EPOCH
rm -rf "$staging"
if ! output=$(cd "$build" && cpack -B "$staging" 2>&1); then
  printf '%s\n' "$output" >&2
  exit 1
fi

zip=$(basename "$staging"/*.zip)
mkdir -p "$root/dist"
mv -f "$staging/$zip" "$root/dist/$zip"
echo "dist/$zip:"
cmake -E tar tf "$root/dist/$zip" | grep -v '/$' | LC_ALL=C sort | sed 's/^/  /'
# The tool is meant for small embedded images: its size is watched.
for binary in kxfbwfapi.dll fbwfctl.exe; do
  printf '%s: %s bytes\n' "$binary" "$(stat -c %s "$build/bin/$binary")"
done
