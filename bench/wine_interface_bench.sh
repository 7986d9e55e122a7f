#!/usr/bin/env bash
# The cost of one message through the simulator interface alone under Wine:
# what a client that does not know our extension pays. The plain Win32 peer
# client of the tests (tests/windows/peer/peer_client.c) runs COUNT checked
# queries against orvixsim.exe, quiet and then beside one busy process; the
# time per message is the wall time over COUNT (the open and close messages
# are a handful against thousands).
#
#   bench/wine_interface_bench.sh [WINDOWS_BUILD] [COUNT]
#
# Defaults: build-windows/x86_64 (scripts/build-windows.sh) and 5000 queries.
# Uses the Wine prefix of scripts/build-windows.sh. The native figure of the
# same path comes from `build/bench/simulator_roundtrip --interface`.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${1:-build-windows/x86_64}
count=${2:-5000}
arch=$(basename "$build")

export WINEPREFIX="$root/build-windows/wine-$arch" WINEDEBUG=-all WINEDLLOVERRIDES="winedbg.exe=d" WINEARCH=win64
export KX_SIM_NAMESPACE="wine_interface_bench_$$_"
loader=/usr/lib/wine/wine64
[ "$arch" = i686 ] && loader=/usr/lib/wine/wine
mkdir -p "$WINEPREFIX"
/usr/lib/wine/wineserver -p </dev/null >/dev/null 2>&1 || true
"$loader" wineboot </dev/null >/dev/null 2>&1 || true

sim_pid=""
busy_pid=""
log=$(mktemp)
cleanup() {
  [ -n "$busy_pid" ] && kill "$busy_pid" 2>/dev/null || true
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  rm -f "$log"
  /usr/lib/wine/wineserver -k </dev/null >/dev/null 2>&1 || true
}
trap cleanup EXIT

"$loader" "$build/orvixsim/orvixsim.exe" --board serial=4242 >"$log" 2>&1 </dev/null &
sim_pid=$!
for _ in $(seq 1 200); do grep -q "orvixsim: ready" "$log" && break; sleep 0.05; done
grep -q "orvixsim: ready" "$log" || { echo "orvixsim.exe did not get ready" >&2; exit 1; }

run() {
  local start end
  start=$(date +%s.%N)
  "$loader" "$build/tests/windows/peer/peer_client.exe" queries "$count" 21 4242 </dev/null
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" -v n="$count" -v what="$1" \
    'BEGIN { printf "%-28s %8.1f us per message (%d queries in %.2f s)\n", what, (e - s) * 1e6 / n, n, e - s }'
}

run "quiet:"
( while :; do :; done ) &
busy_pid=$!
run "beside one busy process:"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
