#!/usr/bin/env bash
# Creates the private Wine prefix once (serialised, so parallel test runs
# do not race on it).
set -eu
prefix=$1
[ -f "$prefix/.kx-ready" ] && exit 0
mkdir -p "$prefix"
exec 9>"$prefix.lock"
flock 9
if [ ! -f "$prefix/.kx-ready" ]; then
  echo "Creating the Wine prefix $prefix (first run only, about a minute)..." >&2
  WINEPREFIX="$prefix" WINEARCH=win32 WINEDEBUG=-all \
    WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" \
    TZ=UTC DISPLAY= env LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8 wineboot -i >/dev/null 2>&1
  WINEPREFIX="$prefix" wineserver -w
  touch "$prefix/.kx-ready"
fi
