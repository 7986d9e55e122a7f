#!/usr/bin/env bash
# Runs chosen tests again and again beside busy loops, to find tests that
# fail only now and then (a race, a sleep used as synchronisation).
#
#   scripts/stress-tests.sh [RUNS] [PATTERN]
#
# PATTERN picks the tests as `ctest -R` does, and also whole areas by their
# label (the test folder's name: platform, sys, sim, reliability, ...);
# default: every test. RUNS defaults to 50. Environment:
#   BUILD_DIR   the build tree (default build/, built by scripts/test.sh)
#   BUSY        how many busy loops run beside the tests (default 2; 0 none)
#   JOBS        tests run at once (default 2)
#   EXCLUDE     label regex of tests left out (default "upgrade": the whole
#               upgrades take minutes each; EXCLUDE= keeps them)
#   MAX_SECONDS start no run after this many seconds (default: no limit);
#               the summary counts the runs done
# Prints every test that failed with its count, and keeps the output of each
# failed run in $BUILD_DIR/stress-logs/. Exit status 1 when any test failed.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-50}
pattern=${2:-.}
build=${BUILD_DIR:-build}
busy=${BUSY:-2}
jobs=${JOBS:-2}
exclude=${EXCLUDE-upgrade}
max_seconds=${MAX_SECONDS:-0}

[ -f "$build/CTestTestfile.cmake" ] || { echo "no build in $build: run scripts/test.sh first" >&2; exit 2; }
case "$runs" in '' | *[!0-9]*) echo "usage: $0 [RUNS] [PATTERN]" >&2; exit 2 ;; esac

# The numbers of the tests picked by name or by label, without the excluded.
listed() { sed -n 's/^ *Test *#\([0-9]*\): .*/\1/p'; }
exclude_args=()
[ -n "$exclude" ] && exclude_args=(-LE "$exclude")
numbers=$({
  ctest --test-dir "$build" -N -R "$pattern" "${exclude_args[@]}" | listed
  ctest --test-dir "$build" -N -L "$pattern" "${exclude_args[@]}" | listed
} | sort -n -u | paste -s -d, -)
[ -n "$numbers" ] || { echo "no test matches '$pattern'" >&2; exit 2; }
count=$(tr ',' '\n' <<<"$numbers" | wc -l)

# Busy loops: started here, stopped by their process ids whatever happens.
loops=()
stop_loops() {
  for pid in "${loops[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${loops[@]}"; do wait "$pid" 2>/dev/null || true; done
  loops=()
}
trap stop_loops EXIT
trap 'exit 130' INT TERM
for ((i = 0; i < busy; i++)); do
  (while :; do :; done) &
  loops+=($!)
done

logs=$build/stress-logs
rm -rf "$logs"
mkdir -p "$logs"
declare -A failures=()
failed_runs=0
start=$(date +%s)
echo "$count tests, $runs runs, $busy busy loops, $jobs at once"
done_runs=0
for ((run = 1; run <= runs; run++)); do
  if [ "$max_seconds" -gt 0 ] && [ $(($(date +%s) - start)) -ge "$max_seconds" ]; then
    echo "time limit of $max_seconds s reached after $done_runs runs"
    break
  fi
  done_runs=$run
  log=$logs/run-$run.log
  if ctest --test-dir "$build" -I "0,0,0,$numbers" -j "$jobs" --output-on-failure >"$log" 2>&1; then
    rm -f "$log"
    continue
  fi
  failed_runs=$((failed_runs + 1))
  # ctest's closing list: "  12 - Suite.Name (Failed)".
  while IFS= read -r name; do
    failures[$name]=$((${failures[$name]:-0} + 1))
  done < <(sed -n '/The following tests FAILED:/,$ s/^[[:space:]]*[0-9]* - \(.*\) (.*)$/\1/p' "$log")
  echo "run $run: failed (output in $log)"
done
stop_loops

echo
echo "$done_runs runs of $count tests beside $busy busy loops in $(($(date +%s) - start)) s: $failed_runs runs failed"
for name in "${!failures[@]}"; do
  printf '%5d  %s\n' "${failures[$name]}" "$name"
done | sort -rn
[ "$failed_runs" -eq 0 ]
