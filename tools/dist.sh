#!/usr/bin/env bash
# Packs dist/kxfbwfapi-<version>.zip from a build: the DLL, its C header, what
# a host program links with, fbwfctl.exe, the usage text, and the two
# stand-ins in a folder of their own.
set -eu
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
bin="$(cd "$build" && pwd)/bin"

# The build's version, the project's, which its header and files carry too.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")

name=kxfbwfapi-$version
standins=standins-without-write-filter
stage=$(mktemp -d "${TMPDIR:-/tmp}/kx-dist.XXXXXX")
trap 'rm -rf "$stage"' EXIT
mkdir -p "$stage/$name/include" "$stage/$name/lib" "$stage/$name/examples" "$stage/$name/$standins"

cp "$bin/kxfbwfapi.dll" "$bin/fbwfctl.exe" "$stage/$name/"
cp "$(cd "$build" && pwd)/include/kxfbwfapi.h" "$stage/$name/include/"
# For linking: the MinGW import library under the name -lkxfbwfapi finds, and
# the module definition from which MSVC's lib.exe makes a .lib (USAGE.txt).
cp "$(cd "$build" && pwd)/lib/kxfbwfapi.dll.a" "$stage/$name/lib/libkxfbwfapi.dll.a"
cp "$root/dll/kxfbwfapi.def" "$stage/$name/lib/"
cp "$root/examples/fbwf_status.c" "$stage/$name/examples/"
cp "$root/package/enable-event-log.reg" "$stage/$name/"
cp "$root/fbwfctl/USAGE.txt" "$stage/$name/"
cp "$bin/fbwflib.dll" "$bin/vara.dll" "$stage/$name/$standins/"
cat >"$stage/$name/$standins/README.txt" <<'TEXT'
Stand-ins for machines without the File-Based Write Filter: a simulated
fbwflib.dll and a stand-in vara.dll host runtime. They are for trying
kxfbwfapi.dll and fbwfctl.exe, not for production: copy both next to
fbwfctl.exe on a machine without Windows Embedded. Never copy them onto a
machine with the real write filter or the real runtime.
TEXT
# Text files in the package use Windows line ends.
for text in "$stage/$name/USAGE.txt" "$stage/$name/$standins/README.txt" "$stage/$name/lib/kxfbwfapi.def" \
  "$stage/$name/examples/fbwf_status.c" "$stage/$name/enable-event-log.reg"; do
  sed -i 's/\r*$/\r/' "$text"
done

# Fixed file times make the same sources give the same zip.
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null || date +%s)}
mkdir -p "$root/dist"
rm -f "$root/dist/$name.zip"
(cd "$stage" && find "$name" -exec touch -d "@$epoch" {} + &&
  find "$name" -type f | LC_ALL=C sort >"$stage/files" &&
  zip -q -X "$root/dist/$name.zip" -@ <"$stage/files")
echo "dist/$name.zip:"
sed 's/^/  /' "$stage/files"
