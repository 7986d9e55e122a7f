#!/usr/bin/env bash
# The collection orvix.boards: ansible-lint passes on the role and the
# playbooks; ansible-doc renders every module, the filter and the role
# without a warning; ansible-galaxy builds the collection archive.
#   collection_check.sh <checkout>/ansible
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A copy: ansible-lint and ansible-galaxy write beside what they read.
cp -r "$1" "$work/ansible"
export ANSIBLE_COLLECTIONS_PATH=$work/ansible ANSIBLE_HOME=$work/home ANSIBLE_LOCAL_TEMP=$work/tmp
export XDG_CACHE_HOME=$work/cache ANSIBLE_NOCOLOR=1 NO_COLOR=1 ANSIBLE_FORCE_COLOR=0
cd "$work/ansible/ansible_collections/orvix/boards"
failed=0

echo "== ansible-lint"
ansible-lint --offline -p roles/rollout playbooks || failed=1

for plugin in "module orvix.boards.board_info" "module orvix.boards.upgrade" \
              "filter orvix.boards.fleet_report" "filter orvix.boards.fleet_summary" \
              "role orvix.boards.rollout"; do
  set -- $plugin
  echo "== ansible-doc -t $1 $2"
  if ! doc=$(ansible-doc -t "$1" "$2" 2>"$work/doc.err") || [ -s "$work/doc.err" ]; then
    cat "$work/doc.err"; failed=1
  fi
  # Every module documents its options, examples and results.
  if [ "$1" = module ]; then
    for part in OPTIONS EXAMPLES "RETURN VALUES" ATTRIBUTES; do
      grep -q "^$part" <<<"$doc" || { echo "$2: no $part"; failed=1; }
    done
  fi
done

echo "== ansible-galaxy collection build"
ansible-galaxy collection build --output-path "$work/dist" . || failed=1
archive="$work/dist/orvix-boards-1.0.0.tar.gz"
if [ -f "$archive" ]; then
  members=$(tar -tzf "$archive")
  for member in MANIFEST.json plugins/action/upgrade.py plugins/modules/board_info.py \
                roles/rollout/tasks/main.yml playbooks/rollout.yml; do
    grep -qx "$member" <<<"$members" || { echo "archive lacks $member"; failed=1; }
  done
else
  echo "no archive"; failed=1
fi
exit $failed
