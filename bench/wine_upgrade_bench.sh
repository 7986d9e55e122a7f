#!/usr/bin/env bash
# The whole upgrade through the shared-memory simulator, natively on Linux
# and as the Windows edition under Wine, in the same run: quiet, then beside
# one busy process (a shell loop that never sleeps). Prints the wall time of
# each run, the ratio Wine / native and the load average.
#
#   bench/wine_upgrade_bench.sh [LINUX_BUILD [WINDOWS_INSTALL]] [ROUNDS]
#
# Defaults: build/ (scripts/test.sh) and build-windows/x86_64/install
# (scripts/build-windows.sh). ROUNDS (default 1) runs of each kind, the best
# one counted. Needs wine64; uses the Wine prefix of scripts/build-windows.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
linux_build=${1:-build}
windows_bin=${2:-build-windows/x86_64/install}/bin
rounds=${3:-1}

export WINEPREFIX="$root/build-windows/wine-x86_64" WINEDEBUG=-all WINEDLLOVERRIDES="winedbg.exe=d" WINEARCH=win64
mkdir -p "$WINEPREFIX"
/usr/lib/wine/wineserver -p </dev/null >/dev/null 2>&1 || true  # already running: fine
/usr/lib/wine/wine64 wineboot </dev/null >/dev/null 2>&1 || true

busy_pid=""
cleanup() {
  [ -n "$busy_pid" ] && kill "$busy_pid" 2>/dev/null || true
  /usr/lib/wine/wineserver -k </dev/null >/dev/null 2>&1 || true
}
trap cleanup EXIT

# One whole upgrade: simulator, then the updater answering "y"; prints the
# updater's wall time in seconds, or fails when the log is not a success.
# $1: simulator command, $2: updater command (each one word, run via $3).
one_upgrade() {
  local runner=$1 sim=$2 up=$3 namespace="bench$$_$RANDOM" ready log start end
  ready=$(mktemp) log=$(mktemp)
  KX_SIM_NAMESPACE=$namespace $runner "$sim" >"$ready" 2>/dev/null &
  local sim_pid=$!
  for _ in $(seq 1 300); do grep -q "ready" "$ready" && break; sleep 0.1; done
  start=$(date +%s.%N)
  echo y | KX_SIM_NAMESPACE=$namespace $runner "$up" >"$log" 2>&1 || { kill "$sim_pid"; rm -f "$ready" "$log"; return 1; }
  end=$(date +%s.%N)
  kill "$sim_pid" 2>/dev/null; wait "$sim_pid" 2>/dev/null || true
  grep -q "pciflash6      :  1.0.32.29" "$log" || { rm -f "$ready" "$log"; return 1; }
  rm -f "$ready" "$log"
  echo "$end - $start" | bc
}

best_of() {
  local best="" t
  for _ in $(seq 1 "$rounds"); do
    t=$(one_upgrade "$@")
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc)" = 1 ]; then best=$t; fi
  done
  echo "$best"
}

# exec: the background job is then the program itself, which kill reaches.
native() { exec "$@"; }
measure() {
  local label=$1 n w
  n=$(best_of native "$linux_build/orvixsim/orvixsim" "$linux_build/updater/orvixup")
  w=$(best_of /usr/lib/wine/wine64 "$windows_bin/orvixsim.exe" "$windows_bin/orvixup.exe")
  printf '%-22s native %7.1f s   wine %7.1f s   wine/native %5.2f   load %s\n' "$label" "$n" "$w" \
    "$(echo "$w / $n" | bc -l)" "$(cut -d' ' -f1-3 /proc/loadavg)"
}

echo "whole upgrade through the shared-memory simulator (5,242,800 verification requests)"
measure quiet
sh -c 'while :; do :; done' &
busy_pid=$!
measure "beside one busy loop"
