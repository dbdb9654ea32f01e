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

# The write filter the prefix's programs find, KX_FILTER: fbwf (the default),
# uwf, or both. With fbwf, the library finds the stand-in fbwflib.dll beside
# the program, and WMI is Wine's own. With uwf, Wine's loader refuses
# fbwflib.dll to every process, wherever it lies, as on a machine that has no
# FBWF; and WMI's locator class is the UWF stand-in (standins/uwf,
# BUILD/bin/uwfsim.dll), which answers root\StandardCimv2\embedded itself and
# hands every other namespace to Wine's own WMI. With both, a device that has
# both filters: fbwflib.dll is found as with fbwf, and the UWF stand-in
# answers WMI as with uwf. The locator's registration belongs to the prefix,
# so a run that asks for another filter registers it again.
kx_filter=${KX_FILTER:-fbwf}
case $kx_filter in
fbwf | both) ;;
uwf) WINEDLLOVERRIDES="$WINEDLLOVERRIDES;fbwflib=" ;;
*)
  echo "KX_FILTER is fbwf, uwf or both, not '$kx_filter'" >&2
  exit 2
  ;;
esac

wine_wbem_locator_key='HKLM\Software\Classes\CLSID\{4590F811-1D3A-11D0-891F-00AA004B2E24}\InprocServer32'
wine_own_wbem_locator='C:\windows\system32\wbem\wbemprox.dll'

# The DLL the locator class should load for KX_FILTER, as Windows names it
# (Z: is the drive Wine gives the Unix root).
wine_wanted_wbem_locator() {
  if [ "$kx_filter" != fbwf ]; then
    local dll
    dll=$(cd "$1" && pwd)/bin/uwfsim.dll
    if [ ! -f "$dll" ]; then
      echo "KX_FILTER=$kx_filter needs $dll: build the target uwfsim first" >&2
      return 1
    fi
    printf 'Z:%s\n' "${dll//\//\\}"
  else
    printf '%s\n' "$wine_own_wbem_locator"
  fi
}

# Registers the locator DLL KX_FILTER asks for, when the prefix has another.
# The prefix remembers its registration in a file beside its registry, so a
# run that changes nothing starts no Wine process for it.
wine_register_wbem_locator() (
  local wanted marker="$WINEPREFIX/.kx-wbem-locator"
  wanted=$(wine_wanted_wbem_locator "$1")
  registered() { cat "$marker" 2>/dev/null || printf '%s\n' "$wine_own_wbem_locator"; }
  [ "$(registered)" = "$wanted" ] && exit 0
  exec 9>"$WINEPREFIX.lock"
  flock 9
  [ "$(registered)" = "$wanted" ] && exit 0
  # A server for the commands that follow, away from any pipe (see
  # wine-run.sh). Neither it nor the Wine services that reg starts may keep
  # the lock's descriptor: they outlive this run, and would hold the lock.
  wineserver -p600 >/dev/null 2>&1 </dev/null 9>&- || true
  # The 32-bit view, the one the project's programs see, in a 64-bit prefix too.
  if ! wine reg add "$wine_wbem_locator_key" /ve /d "$wanted" /f /reg:32 >/dev/null 2>&1 </dev/null 9>&- ||
    ! wine reg add "$wine_wbem_locator_key" /v ThreadingModel /d Both /f /reg:32 >/dev/null 2>&1 </dev/null 9>&-; then
    echo "Could not register $wanted for WMI's locator in $WINEPREFIX" >&2
    exit 1
  fi
  printf '%s\n' "$wanted" >"$marker"
)
wine_register_wbem_locator "$1"
