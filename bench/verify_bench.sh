#!/usr/bin/env bash
# The cost of orvixinfo --verify against the read-back share of a whole
# upgrade, through the shared-memory simulator and the device front.
#
#   bench/verify_bench.sh [BUILD] [ROUNDS]
#
# The read-back share of an upgrade is the whole upgrade of a healthy board
# less an upgrade whose read-back fails at its first word in every region
# (fail=18.61): the rest (checks, flash reports, five programming requests)
# is the same in both. The cost of --verify is orvixinfo --verify less
# orvixinfo without it, on the upgraded board. Both read back the same words
# with the same request: the goal is a ratio of at most 1.1. Prints the
# median of ROUNDS (default 3) for each figure, in seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
rounds=${2:-3}
sim=$build/orvixsim/orvixsim
up=$build/updater/orvixup
info=$build/orvixinfo/orvixinfo
work=$(mktemp -d)
sim_pid=""
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export ORVIX_HISTORY=off

# start_sim FRONT BOARD: starts orvixsim with one board through FRONT
# (simulator or device) in a namespace and folder of its own.
start_sim() {
  export KX_SIM_NAMESPACE="verify_bench_$$_$RANDOM" KX_DEVICE_DIR="$work/dev$RANDOM"
  local args=(--board "$2")
  [ "$1" = device ] && { mkdir -p "$KX_DEVICE_DIR"; args=(--device-dir "$KX_DEVICE_DIR" "${args[@]}"); }
  "$sim" "${args[@]}" >"$work/ready" 2>/dev/null &
  sim_pid=$!
  for _ in $(seq 1 300); do grep -q "orvixsim: ready" "$work/ready" && return 0; sleep 0.1; done
  echo "orvixsim did not start" >&2
  exit 1
}
stop_sim() { kill "$sim_pid"; wait "$sim_pid" 2>/dev/null || true; sim_pid=""; }

# seconds COMMAND...: the wall time of one run, in seconds; its exit
# status goes to $work/status.
seconds() {
  local start end status=0
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1 || status=$?
  end=$(date +%s.%N)
  echo "$status" >"$work/status"
  echo "$end - $start" | bc -l
}

median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

for front in simulator device; do
  upgrade=() failing=() inventory=() verify=()
  for _ in $(seq 1 "$rounds"); do
    start_sim "$front" "flash=$work/flash-$front"
    upgrade+=("$(seconds "$up" --yes)")
    inventory+=("$(seconds "$info" --board 0)")
    verify+=("$(seconds "$info" --verify --board 0)")
    [ "$(cat "$work/status")" = 0 ] || { echo "the upgraded board does not verify" >&2; exit 1; }
    stop_sim
    rm -f "$work/flash-$front"
    start_sim "$front" "fail=18.61"
    failing+=("$(seconds "$up" --yes)")
    stop_sim
  done
  u=$(median "${upgrade[@]}") f=$(median "${failing[@]}") i=$(median "${inventory[@]}") v=$(median "${verify[@]}")
  share=$(echo "$u - $f" | bc -l)
  cost=$(echo "$v - $i" | bc -l)
  printf '%s: upgrade %.2f s, upgrade without read-back %.2f s, read-back share %.2f s\n' "$front" "$u" "$f" "$share"
  printf '%s: orvixinfo %.2f s, orvixinfo --verify %.2f s, verify cost %.2f s\n' "$front" "$i" "$v" "$cost"
  printf '%s: verify cost / read-back share = %.3f (goal: at most 1.1)\n' "$front" "$(echo "$cost / $share" | bc -l)"
done
