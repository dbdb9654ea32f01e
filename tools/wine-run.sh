#!/usr/bin/env bash
# Runs a Windows program of a build under Wine, in the build's Wine
# environment (tools/wine-env.sh): in the locale KX_WINE_LOCALE names, else
# C.UTF-8, from the program's folder.
set -euo pipefail
exe=$1; shift
bin=$(cd "$(dirname "$exe")" && pwd)
# shellcheck source=wine-env.sh
. "$(dirname "$0")/wine-env.sh" "$bin/.."
cd "$bin"
wine_use_locale "$wine_locale"
exec wine "$bin/$(basename "$exe")" "$@"
