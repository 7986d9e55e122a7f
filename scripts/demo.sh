#!/usr/bin/env bash
# A whole board upgrade without a board: builds what is missing in build/
# (the library, the programs, their manual pages and reference: everything
# that `cmake --install build` installs, so the README's next steps work
# there), starts orvixsim with its default board as the shared-memory
# simulator under a namespace of its own, runs orvixup as an operator would
# (answering y to its question), and stops the simulator again. orvixup
# records the run in an upgrade history of the demo's own, never in the
# machine's. The exit status is orvixup's.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build
scripts/install-deps.sh
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja
fi
cmake --build "$build" --target installable -j "$(nproc 2>/dev/null || echo 2)"

orvixsim="$build/orvixsim/orvixsim"
orvixup="$build/updater/orvixup"

work=$(mktemp -d)
export KX_SIM_NAMESPACE="orvix-demo-$$"
# An empty endpoint folder: the library finds no device endpoints and talks
# to the simulator.
export KX_DEVICE_DIR="$work/devices"
export ORVIX_HISTORY="$work/history.jsonl"
mkdir -p "$KX_DEVICE_DIR"

sim_pid=""
stop_simulator() {
  if [ -n "$sim_pid" ]; then
    kill -TERM "$sim_pid" 2>/dev/null || true
    # Detached: not our child, so wait by looking (at most 10 s).
    for _ in $(seq 100); do kill -0 "$sim_pid" 2>/dev/null || break; sleep 0.1; done
    sim_pid=""
  fi
  rm -rf "$work"
}
trap stop_simulator EXIT

# Returns once the simulator serves; a simulator that cannot start says why
# on standard error.
sim_pid=$("$orvixsim" --detach --output "$work/orvixsim.log")

echo "== orvixsim runs (pid $sim_pid, namespace $KX_SIM_NAMESPACE)"
echo "== orvixup; the operator answers 'y' to its question"
echo
status=0
printf 'y\n' | "$orvixup" || status=$?
echo
echo "== orvixup ended with exit status $status; stopping orvixsim"
exit "$status"
