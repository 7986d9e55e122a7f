# The fleet report of the role orvix.boards.rollout: one line per board of
# every host read so far (host, board, serial, verdict), and after the
# upgrade what the upgrade task did on the host.

from __future__ import annotations

from ansible.errors import AnsibleFilterError

from ansible_collections.orvix.boards.plugins.plugin_utils.host_programs import describe_verdict

DOCUMENTATION = r'''
name: fleet_report
short_description: Lines of a fleet report from the results of board_info (and upgrade)
description:
  - Builds one line per board of every host that has the registered result
    I(read), in the order of I(_input), with columns host, board, serial and
    verdict; with I(upgrade), the verdict that the upgrade task read after
    upgrading (where it did) and what it did to each board.
  - Hosts without the result (not read yet, in a later batch) are left out; a
    host whose read failed gets one line with the failure.
options:
  _input:
    description: Host names, for example C(ansible_play_hosts_all).
    type: list
    elements: str
    required: true
  hostvars:
    description: C(hostvars).
    type: dict
    required: true
  read:
    description: Name of the registered result of C(orvix.boards.board_info), before the upgrade.
    type: str
    required: true
  upgrade:
    description: Name of the registered result of C(orvix.boards.upgrade).
    type: str
'''

EXAMPLES = r'''
- name: Print the fleet report
  ansible.builtin.debug:
    msg: "{{ ansible_play_hosts_all | orvix.boards.fleet_report(hostvars, 'orvix_boards_before') }}"
  run_once: true
'''

RETURN = r'''
_value:
  description: The report's lines, a header line first.
  type: list
  elements: str
'''


def board_outcome(result, index):
    """What the upgrade task did to board `index`, in a few words."""
    if result is None:
        return 'not run'
    if result.get('skipped'):
        return 'skipped'
    entry = upgrade_entry(result, index)
    if entry is None:
        return 'failed: %s' % result.get('msg', '') if result.get('failed') else '-'
    if entry.get('upgraded'):
        if entry.get('failed_regions'):
            return 'failed: region %s' % ', '.join(
                str(f.get('region')) for f in entry['failed_regions'])
        if entry.get('rc') != 0:
            return 'failed: orvixup status %s' % entry.get('rc')
        if entry.get('verdict_after') not in (None, 'up to date'):
            return 'failed: %s after the upgrade' % entry['verdict_after']
        return 'upgraded'
    if entry.get('verdict_before') == 'refused':
        return 'refused'
    if entry.get('verdict_before') == 'upgrade available':
        return 'would upgrade'  # check mode
    return 'unchanged'


def upgrade_entry(result, index):
    if not result:
        return None
    return next((e for e in result.get('boards') or [] if e.get('index') == index), None)


def host_rows(host, read, upgrade_result, with_upgrade):
    def outcome(index):
        return [board_outcome(upgrade_result, index)] if with_upgrade else []

    if read.get('failed'):
        return [[host, '-', '-', 'read failed: %s' % read.get('msg', '')] + outcome(None)]
    if read.get('skipped'):
        return [[host, '-', '-', 'not read'] + outcome(None)]
    boards = read.get('boards') or []
    if not boards:
        return [[host, '-', '-', 'no board'] + outcome(None)]
    rows = []
    for board in boards:
        if board.get('orvix'):
            verdict, done = describe_verdict(board), outcome(board.get('index'))
            entry = upgrade_entry(upgrade_result, board.get('index')) if with_upgrade else None
            if entry and entry.get('verdict_after'):
                verdict = entry['verdict_after']
        else:
            verdict = (board.get('device_type') or {}).get('name') or 'other type'
            done = ['-'] if with_upgrade else []
        rows.append([host, str(board.get('index')), str(board.get('serial_number')), verdict] + done)
    return rows


def fleet_report(hosts, hostvars, read, upgrade=None):
    if not isinstance(read, str):
        raise AnsibleFilterError('fleet_report: read must be the name of a registered result')
    header = ['HOST', 'BOARD', 'SERIAL', 'VERDICT'] + (['UPGRADE'] if upgrade else [])
    rows = [header]
    for host in hosts:
        variables = hostvars[host]
        if read not in variables:
            continue
        upgrade_result = variables[upgrade] if upgrade and upgrade in variables else None
        rows += host_rows(host, variables[read], upgrade_result, bool(upgrade))
    widths = [max(len(row[column]) for row in rows) for column in range(len(header) - 1)]
    return [' '.join(cell.ljust(width) for cell, width in zip(row, widths)) + ' ' + row[-1]
            for row in rows]


class FilterModule:
    def filters(self):
        return {'fleet_report': fleet_report}
