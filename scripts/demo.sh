#!/usr/bin/env bash
# A whole board upgrade without a board: builds what is missing (in build/),
# starts orvixsim with its default board as the shared-memory simulator under
# a namespace of its own, runs orvixup as an operator would (answering y to
# its question), shows the whole log and stops the simulator again.
# The exit status is orvixup's.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build
scripts/install-deps.sh
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja
fi
cmake --build "$build" --target orvixsim orvixup -j "$(nproc 2>/dev/null || echo 2)"

orvixsim="$build/orvixsim/orvixsim"
orvixup="$build/updater/orvixup"

work=$(mktemp -d)
export KX_SIM_NAMESPACE="orvix-demo-$$"
# An empty endpoint folder: the library finds no device endpoints and talks
# to the simulator.
export KX_DEVICE_DIR="$work/devices"
mkdir -p "$KX_DEVICE_DIR"

sim_pid=""
stop_simulator() {
  if [ -n "$sim_pid" ]; then
    kill -TERM "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
    sim_pid=""
  fi
  rm -rf "$work"
}
trap stop_simulator EXIT

"$orvixsim" >"$work/orvixsim.out" 2>"$work/orvixsim.err" &
sim_pid=$!
for _ in $(seq 100); do
  grep -q '^orvixsim: ready' "$work/orvixsim.out" && break
  if ! kill -0 "$sim_pid" 2>/dev/null; then
    echo "demo: orvixsim ended before it was ready:" >&2
    cat "$work/orvixsim.err" >&2
    exit 1
  fi
  sleep 0.1
done
if ! grep -q '^orvixsim: ready' "$work/orvixsim.out"; then
  echo "demo: orvixsim did not get ready" >&2
  exit 1
fi

echo "== orvixsim runs (pid $sim_pid, namespace $KX_SIM_NAMESPACE)"
echo "== orvixup; the operator answers 'y' to its question"
echo
status=0
printf 'y\n' | "$orvixup" || status=$?
echo
echo "== orvixup ended with exit status $status; stopping orvixsim"
exit "$status"
