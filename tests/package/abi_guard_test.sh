#!/usr/bin/env bash
# scripts/abi.sh against small libraries of known differences from a stored
# release: the same ABI and an added function pass (the addition with the
# reminder), a removed function, a changed parameter type and a grown public
# structure fail.
#   abi_guard_test.sh <source dir>
set -euo pipefail
source=$1
for tool in cc abidw abidiff; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps.sh installs it)"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# One library per variant: a header (its public types) and the functions.
library() {  # <name> <header text> <source text>
  mkdir -p "$work/$1"
  printf '%s\n' "$2" >"$work/$1/api.h"
  printf '#include "api.h"\n%s\n' "$3" >"$work/$1/api.c"
  cc -g -O2 -shared -fPIC -Wl,-soname,libapi.so.1 "$work/$1/api.c" -o "$work/$1/libapi.so.1"
}
header='typedef struct rec { int a; int b; } rec;
int f(int x);
int g(const rec *r);'
functions='int f(int x) { return x; }
int g(const rec *r) { return r->a + r->b; }'
library released "$header" "$functions"
library same "$header" "$functions"
library added "$header
int h(void);" "$functions
int h(void) { return 1; }"
library removed 'typedef struct rec { int a; int b; } rec;
int f(int x);' 'int f(int x) { return x; }'
library parameter "${header/int f(int x)/int f(long x)}" "${functions/int f(int x)/int f(long x)}"
library grown "${header/int b; \}/int b; int c; \}}" "$functions"

export ABI_FILE=$work/released.abi
ABI_HEADERS=$work/released "$source/scripts/abi.sh" update "$work/released/libapi.so.1" >/dev/null

#        variant    exit  output that must show
cases=(
  "same      0 the library's ABI is the released one"
  "added     0 once released, store its description"
  "removed   1 removes or changes"
  "parameter 1 removes or changes"
  "grown     1 removes or changes"
)
for row in "${cases[@]}"; do
  read -r variant expected text <<<"$row"
  status=0
  output=$(ABI_HEADERS=$work/$variant "$source/scripts/abi.sh" check "$work/$variant/libapi.so.1" 2>&1) || status=$?
  if [ "$status" != "$expected" ] || [[ $output != *"$text"* ]]; then
    echo "FAIL: $variant: exit $status (expected $expected), output:"
    echo "$output"
    failed=1
  fi
done
[ $failed = 0 ] && echo "the ABI guard passed every case"
exit $failed
