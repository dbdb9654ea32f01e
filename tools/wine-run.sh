#!/usr/bin/env bash
# Runs a Windows program of the build under Wine, deterministically:
# private 32-bit prefix under the build folder, fixed locale and time zone,
# no display (message boxes return at once), no debug chatter.
set -eu
exe=$1; shift
bin=$(cd "$(dirname "$exe")" && pwd)
build=$(cd "$bin/.." && pwd)
export WINEPREFIX="${KX_WINEPREFIX:-$build/wineprefix}"
export WINEARCH=win32
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export TZ=UTC
unset DISPLAY WAYLAND_DISPLAY
"$(dirname "$0")/wine-prefix.sh" "$WINEPREFIX"
cd "$bin"
# Wine reads the program's arguments in the Linux locale's character set, so
# it must be one that every machine has: C.UTF-8 (a locale that is not
# installed would leave ASCII, and Wine would strip the accents off a path).
# Wine maps it, as it maps en_US, to English (United States) with code page
# 1252. The test programs name en_US.UTF-8 (see CMakeLists.txt).
locale=${KX_WINE_LOCALE:-C.UTF-8}
exec env LANG="$locale" LC_ALL="$locale" wine "$bin/$(basename "$exe")" "$@"
