# orvix.boards.board_info: runs orvixinfo --json on the host and returns its
# document. It only reads, so it runs unchanged in check mode.

from __future__ import annotations

from ansible.plugins.action import ActionBase

from ansible_collections.orvix.boards.plugins.plugin_utils.host_programs import (
    COMMON_OPTIONS, read_inventory)

# The keys of orvixinfo's document that the module returns as they are.
DOCUMENT_KEYS = ('boards', 'image_set', 'status', 'program', 'schema')


class ActionModule(ActionBase):
    _supports_check_mode = True
    _supports_async = False

    def run(self, tmp=None, task_vars=None):
        result = super().run(tmp, task_vars)
        del tmp
        _, args = self.validate_argument_spec(argument_spec=COMMON_OPTIONS)
        document, run, error = read_inventory(self, task_vars, args['orvixinfo'], args['board'])
        result['changed'] = False
        if error:
            # Only a failure carries rc: Ansible takes a non-zero rc for one.
            result.update(failed=True, msg=error, rc=run.rc, stderr=run.stderr)
            return result
        for key in DOCUMENT_KEYS:
            result[key] = document.get(key)
        return result
