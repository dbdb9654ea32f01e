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
# The locale is given to Wine alone: it maps en_US to English (United States)
# with code page 1252 even where the Linux locale is not installed.
exec env LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8 wine "$bin/$(basename "$exe")" "$@"
