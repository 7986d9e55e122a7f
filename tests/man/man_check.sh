#!/usr/bin/env bash
# Checks one manual page against the program it describes:
#   - the page lints without a warning (mandoc -T lint, else groff -ww);
#   - every environment variable that the program reads is named in it;
#   - every option that the program accepts has its own Fl entry;
#   - with --keys, every board key of the board key table has its own entry.
# The lists come from the sources and the built program, so page and
# program cannot drift apart.
#   man_check.sh --page PAGE --source DIR [--binary FILE]... [--help-of FILE]
#                [--option-source FILE]... [--keys FILE]
set -euo pipefail

page=""; source=""; keys=""
binaries=(); help_of=""; option_sources=()
while [ $# -gt 0 ]; do
  case $1 in
    --page) page=$2 ;;
    --source) source=$2 ;;
    --binary) binaries+=("$2") ;;
    --help-of) help_of=$2 ;;
    --option-source) option_sources+=("$2") ;;
    --keys) keys=$2 ;;
    *) echo "man_check: unknown argument $1"; exit 2 ;;
  esac
  shift 2
done
failed=0
fail() { echo "$(basename "$page"): $*"; failed=1; }

# Lint.
if command -v mandoc >/dev/null; then
  lint=$(mandoc -T lint -W warning "$page" 2>&1 || true)
else
  lint=$(groff -ww -z -mandoc "$page" 2>&1 || true)
fi
[ -z "$lint" ] || fail "lint: $lint"

# Environment variables: every name that the sources read with getenv (or
# the platform layer's environment helper) and that the program's binaries
# carry.
candidates=$(grep -rhoE --include='*.cpp' --include='*.h' --include='*.c' \
               '(getenv|environment)\("[A-Za-z_][A-Za-z0-9_]*"\)' \
               "$source"/dedoda "$source"/platform "$source"/protocol "$source"/sim \
               "$source"/updater $( [ -d "$source/orvixinfo" ] && echo "$source/orvixinfo") |
             grep -oE '"[^"]+"' | tr -d '"' | sort -u)
[ -n "$candidates" ] || fail "no environment variable found in the sources"
for name in $candidates; do
  used=0
  for binary in "${binaries[@]}"; do
    grep -qaF "$name" "$binary" && used=1
  done
  if [ $used = 1 ] && ! grep -qE "^\.It .*Ev $name( |$)" "$page"; then
    fail "environment variable $name is read but has no Ev entry"
  fi
done

# Options.
options=""
if [ -n "$help_of" ]; then
  help=$(timeout 10 "$help_of" --help) || fail "$help_of --help failed"
  options+=$(echo "$help" | grep -oE '(^|[[ ])--?[a-z][a-z-]*' | grep -oE -- '--?[a-z][a-z-]*')$'\n'
fi
for file in "${option_sources[@]}"; do
  options+=$(grep -oE '"--?[a-z][a-z-]*"' "$file" | tr -d '"')$'\n'
done
for option in $(echo "$options" | sort -u); do
  flag=${option#-}
  grep -qE "^\.It .*Fl $flag( |$)" "$page" || fail "option $option has no Fl entry"
done

# Board keys: one ".It Cm KEY Ns =" entry per row of the key table.
if [ -n "$keys" ]; then
  declared=$(grep -oE 'std::array<KeyRule, *[0-9]+> *kKeys' "$keys" | grep -oE '[0-9]+' | head -1)
  names=$(grep -oE '^ *\{"[a-z]+", "' "$keys" | grep -oE '[a-z]+' )
  count=$(echo "$names" | grep -c . || true)
  [ "$count" = "$declared" ] || fail "found $count board keys in $keys, the table declares $declared"
  for key in $names; do
    grep -qE "^\.It Cm $key Ns =" "$page" || fail "board key $key has no entry"
  done
fi

[ $failed = 0 ] && echo "$(basename "$page"): lint clean, environment, options and keys documented"
exit $failed
