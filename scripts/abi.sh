#!/usr/bin/env bash
# The library's ABI against the description of the last release, kept in
# abi/libdedoda.so.4.abi (abidw and abidiff, Debian's abigail-tools).
#   scripts/abi.sh check <libdedoda.so.N>   fails when an exported function,
#       variable or type of the release was removed or changed; additions
#       pass, with a reminder to store the new description at the release
#   scripts/abi.sh update <libdedoda.so.N>  stores the library's description
# The library must carry debug information (a Debug or RelWithDebInfo
# build): the types come from it. check exits 77 (skipped) without it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# (ABI_FILE and ABI_HEADERS name other ones, for the guard's own test.)
stored=${ABI_FILE:-$root/abi/libdedoda.so.4.abi}
headers=${ABI_HEADERS:-$root/dedoda/include}
usage() { echo "usage: $0 check|update <library>" >&2; exit 2; }
[ $# -eq 2 ] || usage
mode=$1
library=$2
for tool in abidw abidiff readelf; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps.sh installs it)"; exit 77; }
done
[ -f "$library" ] || { echo "no library at $library"; exit 1; }
# (Through a variable: grep -q ending the pipe early would fail readelf.)
sections=$(readelf -S "$library")
if ! grep -q '\.debug_info' <<<"$sections"; then
  echo "$library has no debug information (build it as Debug or RelWithDebInfo)"
  exit 77
fi
# Only the types of the public header count; no build paths or source
# lines, so that the stored file changes only with the ABI.
describe=(--headers-dir "$headers" --drop-private-types --drop-undefined-syms
  --exported-interfaces-only --no-corpus-path --no-comp-dir-path --no-show-locs)

case "$mode" in
  update)
    abidw "${describe[@]}" --out-file "$stored" "$library"
    echo "stored the ABI of $library in $stored"
    ;;
  check)
    # abidiff's exit status is a bit set: 1 error, 2 usage error, 4 ABI
    # change, 8 incompatible change. Additions alone set only 4; with
    # --no-added-syms they are not counted at all.
    # (No header filter here: the stored side has no source locations, and
    # the filter would then hide changes of the public types.)
    compare=(--exported-interfaces-only --no-show-locs "$stored" "$library")
    status=0
    report=$(abidiff --no-added-syms "${compare[@]}" 2>&1) || status=$?
    if [ $((status & 3)) -ne 0 ]; then
      echo "$report"
      echo "FAIL: abidiff could not compare (exit status $status)"
      exit 1
    fi
    if [ "$status" -ne 0 ]; then
      echo "$report"
      echo "FAIL: the library removes or changes what the released ABI ($stored) offers"
      exit 1
    fi
    status=0
    report=$(abidiff "${compare[@]}" 2>&1) || status=$?
    if [ "$status" -ne 0 ]; then
      echo "$report"
      echo "The library adds to the released ABI: once released, store its description:"
      echo "  scripts/abi.sh update <the release's libdedoda.so, RelWithDebInfo>"
      exit 0
    fi
    echo "the library's ABI is the released one"
    ;;
  *) usage ;;
esac
