#!/usr/bin/env bash
# Configures the build folder and builds its targets (all when none are
# named), showing each step on one line: on a terminal the steps replace each
# other, elsewhere each gets a line of its own. CMake's and the compiler's
# output go to <build>/build.log, which is shown when a step fails.
set -euo pipefail
build=$1; shift
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-2}
mkdir -p "$build"
log="$build/build.log"
: >"$log"

# "-- Detecting CXX compiler ABI info" and
# "[ 42%] Building CXX object kx/CMakeFiles/kxcore.dir/x/y.cpp.obj" become
# "Detecting CXX compiler ABI info" and "[42%] Building y.cpp".
show_steps() {
  local line step shown=''
  while IFS= read -r line; do
    printf '%s\n' "$line" >>"$log"
    if [[ $line =~ ^--\ (.*[^.])$ ]]; then
      step=${BASH_REMATCH[1]}
    elif [[ $line =~ ^\[\ *([0-9]+)%\]\ (Building|Linking)\ [A-Za-z]+\ [a-z\ ]*\ ?([^ ]+) ]]; then
      step="[${BASH_REMATCH[1]}%] ${BASH_REMATCH[2]} $(basename "${BASH_REMATCH[3]}" .obj)"
    else
      continue
    fi
    if [ -t 1 ]; then
      printf '\r  %-77.77s' "$step"
      shown=yes
    else
      printf '  %s\n' "$step"
    fi
  done
  if [ -n "$shown" ]; then
    printf '\r%-79s\r' ''
  fi
}

# Runs a command with its output shown as steps; stops the script when it fails.
run() {
  set +e
  "$@" 2>&1 | show_steps
  local status=${PIPESTATUS[0]}
  set -e
  if [ "$status" -ne 0 ]; then
    cat "$log"
    exit "$status"
  fi
}

if [ ! -f "$build/CMakeCache.txt" ]; then
  echo "Configuring $build/ (first run only)"
fi
# KX_LIBRARY_OPTIMIZATION (size or speed), when set, is the library's level.
run cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" -DCMAKE_BUILD_TYPE=Release \
  ${KX_LIBRARY_OPTIMIZATION:+"-DKX_LIBRARY_OPTIMIZATION=$KX_LIBRARY_OPTIMIZATION"}
if [ $# -eq 0 ]; then
  echo "Building everything into $build/ (log: $log)"
else
  echo "Building $* and what it needs into $build/ (log: $log)"
fi
targets=()
for target in "$@"; do
  targets+=(--target "$target")
done
run cmake --build "$build" -j "$jobs" "${targets[@]}"
