# orvix.boards.board_info: runs orvixinfo --json on the host and returns its
# document (with --verify, each board read back; with history, each board's
# last upgrade from the host's upgrade history). It only reads, so it runs
# unchanged in check mode.

from __future__ import annotations

from ansible.plugins.action import ActionBase

from ansible_collections.orvix.boards.plugins.plugin_utils.host_programs import (
    COMMON_OPTIONS, board_indices, last_upgrade, read_boards, read_history)

ARGUMENT_SPEC = dict(COMMON_OPTIONS, history={'type': 'bool', 'default': False})

# The keys of orvixinfo's document that the module returns as they are.
DOCUMENT_KEYS = ('boards', 'image_set', 'status', 'program', 'schema')


class ActionModule(ActionBase):
    _supports_check_mode = True
    _supports_async = False

    def run(self, tmp=None, task_vars=None):
        result = super().run(tmp, task_vars)
        del tmp
        _, args = self.validate_argument_spec(argument_spec=ARGUMENT_SPEC)
        result['changed'] = False
        try:
            boards = board_indices(args['board'])
        except ValueError as error:
            result.update(failed=True, msg=str(error))
            return result
        document, run, error = read_boards(self, task_vars, args['orvixinfo'], boards, args['verify'])
        if error:
            # Only a failure carries rc: Ansible takes a non-zero rc for one.
            result.update(failed=True, msg=error, rc=run.rc, stderr=run.stderr)
            return result
        if args['history']:
            # The history only adds to the report: one that cannot be read
            # is a warning, and every board's last upgrade stays unknown.
            records, error = read_history(self, task_vars, args['orvixinfo'])
            if error:
                result['warnings'] = ['the upgrade history was not read: ' + error]
            for board in document['boards']:
                board['last_upgrade'] = last_upgrade(records or [], board)
        for key in DOCUMENT_KEYS:
            result[key] = document.get(key)
        return result
