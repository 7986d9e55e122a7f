#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs every test.
#   scripts/test.sh            normal build in build/
#   scripts/test.sh --sanitize the unit tests again under ASan+UBSan, in build-asan/
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

build=build
extra=()
select=()
if [ "${1:-}" = "--sanitize" ]; then
  # Everything but the tests that run whole upgrades (millions of requests,
  # which the sanitizers slow down tenfold; they run in the normal build) and
  # the Ansible collection's tests (Python against the programs; the normal
  # build runs them).
  build=build-asan
  extra=(-DDEDODA_SANITIZE=address,undefined -DDEDODA_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug)
  select=(-LE 'upgrade|fleet')
fi
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B "$build" -G Ninja "${extra[@]}"
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs" "${select[@]}"
