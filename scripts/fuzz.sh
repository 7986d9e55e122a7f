#!/usr/bin/env bash
# Builds the libFuzzer targets with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer and runs each one for a while.
#   scripts/fuzz.sh [seconds per target, default 20] [target ...]
# New inputs that a run finds stay in build-fuzz/corpus/<target>; the seeds in
# fuzz/corpus/<target> are read, never written.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
shift || true
if ! command -v clang++ >/dev/null; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends clang libclang-rt-dev
fi
scripts/install-deps.sh
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DDEDODA_BUILD_FUZZ=ON -DDEDODA_BUILD_TESTS=OFF -DDEDODA_BUILD_BENCH=OFF \
  -DDEDODA_SANITIZE=address,undefined -DDEDODA_WERROR=OFF
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=($(sed -n 's/^dedoda_add_fuzzer(\([a-z_]*\) .*/\1/p; s/^add_executable(\([a-z_]*_fuzz\) .*/\1/p' fuzz/CMakeLists.txt))
fi
cmake --build build-fuzz -j "$(nproc)" --target "${targets[@]}"
status=0
for t in "${targets[@]}"; do
  mkdir -p "build-fuzz/corpus/$t" "fuzz/corpus/$t"
  echo "== $t (${seconds}s)"
  if ! (cd build-fuzz && "fuzz/$t" "corpus/$t" "../fuzz/corpus/$t" -max_total_time="$seconds" \
        -rss_limit_mb=4096 -print_final_stats=1 2>"fuzz-$t.log"); then
    echo "FAILED: $t (see build-fuzz/fuzz-$t.log)"; tail -40 "build-fuzz/fuzz-$t.log"; status=1
  else
    grep -E 'stat::number_of_executed_units|stat::peak_rss' "build-fuzz/fuzz-$t.log" | tr '\n' ' '; echo
  fi
done
exit $status
