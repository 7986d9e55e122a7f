#!/usr/bin/env bash
# Installs the build into a temporary prefix and builds programs against it
# the two ways a user would: pkg-config with cc -std=c99 / c++ -std=c++17, and
# a CMake project with find_package(dedoda).
#   install_check.sh <build dir> <source dir>
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" >/dev/null
for f in include/dedoda.h lib/libdedoda.so lib/pkgconfig/dedoda.pc \
         lib/cmake/dedoda/dedodaConfig.cmake bin/orvixup bin/orvixsim bin/orvixinfo; do
  [ -e "$prefix/$f" ] || { echo "missing after install: $f"; exit 1; }
done

export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
consumer=$source/tests/api/consumer
cc -std=c99 -Wall -Wextra -Werror $(pkg-config --cflags dedoda) "$consumer/consumer.c" \
   -o "$work/c99" $(pkg-config --libs dedoda)
c++ -std=c++17 -Wall -Wextra -Werror $(pkg-config --cflags dedoda) "$consumer/consumer.cpp" \
   -o "$work/cxx17" $(pkg-config --libs dedoda)
LD_LIBRARY_PATH=$prefix/lib "$work/c99"
LD_LIBRARY_PATH=$prefix/lib "$work/cxx17"

cmake -S "$consumer" -B "$work/consumer" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/consumer" >/dev/null
LD_LIBRARY_PATH=$prefix/lib "$work/consumer/consumer_c"
LD_LIBRARY_PATH=$prefix/lib "$work/consumer/consumer_cxx"

# Only the kx_ API leaves the shared library.
others=$(nm -D --defined-only "$prefix/lib/libdedoda.so" | awk '$2 ~ /[TDBR]/ {print $3}' | grep -v '^kx_' || true)
if [ -n "$others" ]; then
  echo "exported symbols outside the kx_ API:"; echo "$others"; exit 1
fi
# Every function the header declares is defined and exported.
declared=$(tr '\n' ' ' < "$prefix/include/dedoda.h" | grep -o 'KX_API[^;(]*(' | grep -o 'kx_[a-z0-9_]*($' | tr -d '(' | sort -u)
exported=$(nm -D --defined-only "$prefix/lib/libdedoda.so" | awk '{print $3}' | sort -u)
# An empty list on either side would make the comparisons below pass on
# nothing: the calls every client makes must be on both.
for call in kx_open kx_close kx_query kx_errorprint; do
  if ! grep -qx "$call" <<<"$declared" || ! grep -qx "$call" <<<"$exported"; then
    echo "$call is not both declared in dedoda.h and exported (declared: $(echo $declared | wc -w), exported: $(echo $exported | wc -w))"
    exit 1
  fi
done
missing=$(comm -23 <(echo "$declared") <(echo "$exported"))
if [ -n "$missing" ]; then
  echo "declared in dedoda.h but not exported:"; echo "$missing"; exit 1
fi
echo "install check passed ($(echo "$declared" | wc -l) functions declared and exported)"
