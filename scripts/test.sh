#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs every test, with
# warnings as errors (our own builds stay strict; a user's build does not
# stop on a newer compiler's new warning).
#   scripts/test.sh            normal build in build/
#   scripts/test.sh --sanitize the unit tests again under ASan+UBSan, in build-asan/
#   scripts/test.sh --tsan     the tests that run several threads in one
#                              process under ThreadSanitizer, in build-tsan/
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

build=build
extra=()
select=()
targets=()
case "${1:-}" in
  --sanitize)
    # Everything but the tests that run whole upgrades (millions of requests,
    # which the sanitizers slow down tenfold; they run in the normal build) and
    # the Ansible collection's tests (Python against the programs; the normal
    # build runs them).
    build=build-asan
    extra=(-DDEDODA_SANITIZE=address,undefined -DDEDODA_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug)
    select=(-LE 'upgrade|fleet')
    ;;
  --tsan)
    # The library from many threads (one handle shared by threads, tracing,
    # the load clients), orvixsim's two fronts with clients in several
    # threads (orvixsim itself is built with the sanitizer too), the
    # platform's locks, events and device channel, the history's concurrent
    # writers. Only these test programs are built; the folders' labels pick
    # their tests, and the tests of programs not built are left out.
    build=build-tsan
    # (g++ warns that the sanitizer does not model fences: ours order the
    # shared progress words against the events between processes, which it
    # cannot see either.)
    extra=(-DDEDODA_SANITIZE=thread -DDEDODA_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
      -DCMAKE_CXX_FLAGS=-Wno-tsan)
    targets=(orvixsim orvixup sys_transport_test sys_trace_test reliability_load_test
      board_device_front_tests sim_transport_test platform_sync_test platform_named_test
      platform_device_test history_test)
    select=(-L 'sys|reliability|board|sim|platform|history' -LE 'upgrade|fleet' -E '_NOT_BUILT$')
    # Every process writes its reports to a file of its own, the simulators
    # that the tests start included; any report fails the run.
    rm -rf "$build/tsan-reports"
    mkdir -p "$build/tsan-reports"
    TSAN_OPTIONS="log_path=$PWD/$build/tsan-reports/report second_deadlock_stack=1 halt_on_error=0"
    export TSAN_OPTIONS="$TSAN_OPTIONS suppressions=$PWD/scripts/tsan-suppressions.txt"
    # The simulator fills its flash and memory byte by byte, every byte
    # checked: it starts ten times slower.
    export KXTEST_SLOWDOWN=10
    ;;
  "") ;;
  *) echo "usage: $0 [--sanitize | --tsan]" >&2; exit 2 ;;
esac
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B "$build" -G Ninja -DDEDODA_WERROR=ON "${extra[@]}"
if [ ${#targets[@]} -gt 0 ]; then
  cmake --build "$build" -j "$jobs" --target "${targets[@]}"
else
  cmake --build "$build" -j "$jobs"
fi
status=0
# A test that fails is run once more before the run counts it as failed:
# tests that stop and time servers can lose to a machine that is busy with
# other work. Its first failure stays in the log above its second run.
ctest --test-dir "$build" --output-on-failure -j "$jobs" --repeat until-pass:2 "${select[@]}" || status=$?
if [ -d "$build/tsan-reports" ] && [ -n "$(ls -A "$build/tsan-reports")" ]; then
  cat "$build"/tsan-reports/*
  echo "ThreadSanitizer reported the above ($(ls "$build/tsan-reports" | wc -l) report files)"
  status=1
fi
exit "$status"
