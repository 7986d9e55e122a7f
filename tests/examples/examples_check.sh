#!/usr/bin/env bash
# The programs of examples/ as a library user builds them: the build is
# installed into a scratch prefix, each example is built there once through
# pkg-config and once through find_package(dedoda), and each build runs
# against the prefix's orvixsim (own namespace, empty device folder): it
# prints the board's type, serial number and firmware versions, and a board
# that is not there is a failure on standard error with exit status 1.
#   examples_check.sh <build dir> <source dir>
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d)
sim_pid=""
cleanup() {
  if [ -n "$sim_pid" ]; then kill "$sim_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
quiet() { "$@" >"$work/log" 2>&1 || { cat "$work/log"; fail "$*"; }; }

prefix=$work/prefix
quiet cmake --install "$build" --prefix "$prefix"

# pkg-config, with the library's folder as the programs' run path (docs/library.md).
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
libdir=$(pkg-config --variable=libdir dedoda)
mkdir "$work/pc"
quiet cc -std=c99 -Wall -Wextra -Werror $(pkg-config --cflags dedoda) "$source/examples/board_info.c" \
  -o "$work/pc/board_info" $(pkg-config --libs dedoda) -Wl,-rpath,"$libdir"
quiet c++ -std=c++17 -Wall -Wextra -Werror $(pkg-config --cflags dedoda) "$source/examples/board_info.cpp" \
  -o "$work/pc/board_info_cxx" $(pkg-config --libs dedoda) -Wl,-rpath,"$libdir"
# find_package, through the examples' own CMake project.
quiet cmake -S "$source/examples" -B "$work/cmake" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_C_FLAGS="-Wall -Wextra -Werror" -DCMAKE_CXX_FLAGS="-Wall -Wextra -Werror"
quiet cmake --build "$work/cmake"
programs=("$work/pc/board_info" "$work/pc/board_info_cxx" "$work/cmake/board_info" "$work/cmake/board_info_cxx")

export KX_SIM_NAMESPACE=examples-$$
export KX_DEVICE_DIR=$work/devices
mkdir "$KX_DEVICE_DIR"
unset MORVANTEX KALTRIX_CMD
sim_pid=$("$prefix/bin/orvixsim" --detach --output "$work/orvixsim.log" --board serial=4711,firmware=9:old)
[[ $sim_pid =~ ^[0-9]+$ ]] || fail "orvixsim --detach printed '$sim_pid', not a pid"

for program in "${programs[@]}"; do
  out=$("$program") || fail "$program ended with $? against the simulator"
  for expected in 'Type: +Orvix \(21\)' 'Serial number: +4711' 'Firmware: +[0-9]' \
                  "Recommended: +[0-9].*\(the board's firmware differs\)"; do
    grep -Eq "^$expected" <<<"$out" || fail "$program: no line /$expected/ in:"$'\n'"$out"
  done
done

kill "$sim_pid"
for _ in $(seq 100); do kill -0 "$sim_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$sim_pid" 2>/dev/null && fail "orvixsim did not end on kill"
sim_pid=""
for program in "${programs[@]}"; do
  status=0
  "$program" >"$work/out" 2>"$work/err" || status=$?
  [ "$status" = 1 ] || fail "$program without a board ended with $status, not 1"
  grep -q 'kx_openex failed: [0-9]* KX_ERROR' "$work/err" || fail "$program without a board said: $(cat "$work/err")"
  [ -s "$work/out" ] && fail "$program without a board printed: $(cat "$work/out")"
done
echo "examples check passed (${#programs[@]} builds)"
