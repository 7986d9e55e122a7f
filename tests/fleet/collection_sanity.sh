#!/usr/bin/env bash
# ansible-test sanity on the collection orvix.boards, the tests that run
# offline from Debian's ansible-core. The others install their checkers
# (pylint, pycodestyle, yamllint, voluptuous) into a virtual environment
# from the Python package index first, and cannot run here:
#   ansible-doc, import, pep8, pylint, runtime-metadata, validate-modules,
#   yamllint.
# (ansible-doc and yamllint's rules are covered by collection_check.sh, with
# ansible-doc and ansible-lint from Debian.)
#   collection_sanity.sh <checkout>/ansible
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A copy: ansible-test writes tests/output beside what it reads, and its
# cache under HOME.
cp -r "$1" "$work/ansible"
export HOME=$work/home ANSIBLE_NOCOLOR=1 NO_COLOR=1
mkdir -p "$HOME"
cd "$work/ansible/ansible_collections/orvix/boards"
offline=(action-plugin-docs changelog compile empty-init future-import-boilerplate ignores
         line-endings metaclass-boilerplate no-assert no-basestring no-dict-iteritems
         no-dict-iterkeys no-dict-itervalues no-get-exception no-illegal-filenames
         no-main-display no-smart-quotes no-unicode-literals pslint replace-urlopen shebang
         shellcheck symlinks use-argspec-type-path use-compat-six)
python=$(/usr/bin/python3 -c 'import sys; print("%d.%d" % sys.version_info[:2])')
ansible-test sanity --local --python "$python" "${offline[@]/#/--test=}"
