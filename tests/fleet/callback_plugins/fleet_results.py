# A stdout callback for the fleet tests: at the end of the run it prints one
# JSON document with every task's result on every host (over all batches)
# and the play recap: {"tasks": {name: {host: result}}, "stats": {host: {...}}}.

from __future__ import annotations

import json

from ansible.plugins.callback import CallbackBase

DOCUMENTATION = r'''
name: fleet_results
type: stdout
short_description: Every task's result on every host as one JSON document
description:
  - Prints one JSON document at the end of the run, for the fleet tests.
'''


class CallbackModule(CallbackBase):
    CALLBACK_VERSION = 2.0
    CALLBACK_TYPE = 'stdout'
    CALLBACK_NAME = 'fleet_results'

    def __init__(self):
        super().__init__()
        self.tasks = {}
        self.warnings = []

    def _record(self, result, **outcome):
        name = result._task.get_name().split(' : ', 1)[-1]
        document = dict(result._result, **outcome)
        self.tasks.setdefault(name, {})[result._host.get_name()] = document

    def v2_runner_on_ok(self, result):
        self._record(result)

    def v2_runner_on_failed(self, result, ignore_errors=False):
        self._record(result, failed=True)

    def v2_runner_on_skipped(self, result):
        self._record(result, skipped=True)

    def v2_runner_on_unreachable(self, result):
        self._record(result, unreachable=True)

    def v2_playbook_on_stats(self, stats):
        summary = {host: stats.summarize(host) for host in sorted(stats.processed)}
        self._display.display(json.dumps({'tasks': self.tasks, 'stats': summary}, default=str))
