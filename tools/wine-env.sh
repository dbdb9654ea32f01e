# shellcheck shell=bash
# The one Wine environment of a build, for its tests, its demo and its
# benchmarks. Sourced with the build folder:
#
#   . tools/wine-env.sh BUILD
#
# it exports the build's private 32-bit prefix (KX_WINEPREFIX, else
# BUILD/wineprefix), created here on first use; the UTC time zone; no display,
# so that message boxes return at once; no debug chatter; and no download of
# Wine's .NET and HTML engines. Every Wine server command after it concerns
# that prefix.
set -euo pipefail

export WINEPREFIX="${KX_WINEPREFIX:-$(cd "$1" && pwd)/wineprefix}"
# A test that CTest runs with a prefix of tools/run-tests.sh's pool takes that
# one: pool member p0 is the build's prefix, pN the copy BUILD/wineprefix-pN.
if [ -z "${KX_WINEPREFIX:-}" ] && [[ ${CTEST_RESOURCE_GROUP_0_WINEPREFIX:-} =~ ^id:p([1-9][0-9]*), ]]; then
  export WINEPREFIX="$WINEPREFIX-p${BASH_REMATCH[1]}"
fi
export WINEARCH=win32
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export TZ=UTC
unset DISPLAY WAYLAND_DISPLAY

# The locale the tests were written for, English (United States); the test
# programs name it too (see CMakeLists.txt).
wine_test_locale=en_US.UTF-8
# Wine reads a program's arguments in the Linux locale's character set, so
# a program started from a shell gets one that every machine has: C.UTF-8
# (a locale that is not installed would leave ASCII, and Wine would strip the
# accents off a path). Wine maps it, as it maps en_US, to English (United
# States) with code page 1252. KX_WINE_LOCALE names another.
# shellcheck disable=SC2034 # for the scripts that source this one
wine_locale=${KX_WINE_LOCALE:-C.UTF-8}

# Wine takes the Windows locale, code page and character set of file names
# from the Linux locale of the process it starts.
wine_use_locale() {
  export LANG="$1" LC_ALL="$1"
}

# The volumes the tests and the demo name: C:, and D: and E:, two folders of
# the prefix. Wine's mount manager makes a volume (\Device\HarddiskVolumeN)
# of each drive it finds when its server starts, so they are given while no
# server runs for the prefix.
wine_prefix_drives="d e"

wine_add_drives() {
  local letter
  for letter in $wine_prefix_drives; do
    mkdir -p "$WINEPREFIX/drive_$letter"
    ln -sfn "../drive_$letter" "$WINEPREFIX/dosdevices/$letter:"
  done
}

# Creates the prefix once, serialised so that parallel runs do not race on it.
# A prefix made before it had the drives gets them, and its server ends so
# that the next one sees them.
wine_create_prefix() (
  [ -f "$WINEPREFIX/.kx-ready" ] && [ -f "$WINEPREFIX/.kx-drives" ] && exit 0
  mkdir -p "$WINEPREFIX"
  exec 9>"$WINEPREFIX.lock"
  flock 9
  if [ ! -f "$WINEPREFIX/.kx-ready" ]; then
    echo "Creating the Wine prefix $WINEPREFIX (first run only, about a minute)..." >&2
    wine_use_locale "$wine_test_locale"
    wineboot -i >/dev/null 2>&1
    wineserver -w
    touch "$WINEPREFIX/.kx-ready"
  fi
  if [ ! -f "$WINEPREFIX/.kx-drives" ]; then
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w
    wine_add_drives
    touch "$WINEPREFIX/.kx-drives"
  fi
)
wine_create_prefix
