#!/usr/bin/env bash
# Runs a Windows program of a build under Wine, in the build's Wine
# environment (tools/wine-env.sh): in the locale KX_WINE_LOCALE names, else
# C.UTF-8, in the caller's folder, so that relative paths name the caller's
# files.
set -euo pipefail
exe=$1; shift
bin=$(cd "$(dirname "$exe")" && pwd)
# shellcheck source=wine-env.sh
. "$(dirname "$0")/wine-env.sh" "$bin/.."
# One Wine server for a person's commands: it stays ten minutes after the
# last one, so that the next does not meet a server that is shutting down.
# A server already running (the test runner's, the demo's) is kept as it is.
wineserver -p600 >/dev/null 2>&1 || true
wine_use_locale "$wine_locale"
exec wine "$bin/$(basename "$exe")" "$@"
