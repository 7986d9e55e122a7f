# The fleet report of the role orvix.boards.rollout: one line per board of
# every host read so far (host, board, serial, verdict, last upgrade), after
# the upgrade what the upgrade task did on the host, and a last line with the
# boards counted by state. fleet_summary gives the same as data: the
# compliance summary that the role writes to a JSON file.

from __future__ import annotations

from ansible.errors import AnsibleFilterError

from ansible_collections.orvix.boards.plugins.plugin_utils.host_programs import (
    NEEDS_UPGRADE, REFUSED, UP_TO_DATE, describe_read_back, describe_verdict, version_text)

DOCUMENTATION = r'''
name: fleet_report
short_description: Lines of a fleet report from the results of board_info (and upgrade)
description:
  - Builds one line per board of every host that has the registered result
    I(read), in the order of I(_input), with columns host, board, serial and
    verdict; with I(upgrade), the verdict that the upgrade task read after
    upgrading (where it did) and what it did to each board (in check mode,
    what it would do).
  - A column LAST UPGRADE when the read took the history (C(history=true)),
    with the last upgrade recorded for the board, or what the upgrade task just did.
  - The last line counts the boards by state (and the hosts that failed or
    would fail, and those not read yet).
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
  description: The report's lines, a header line first and the counts last.
  type: list
  elements: str
'''



def upgrade_entry(result, index):
    if not result:
        return None
    return next((e for e in result.get('boards') or [] if e.get('index') == index), None)


def board_outcome(result, index):
    """What the upgrade task did (or, in check mode, would do) to board
    `index`, in a few words."""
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
        read_back = entry.get('read_back')
        if read_back is not None and read_back.get('state') != 'matches':
            return 'failed: read back, %s' % describe_read_back(read_back)
        if entry.get('verdict_after') not in (None, UP_TO_DATE):
            return 'failed: %s after the upgrade' % entry['verdict_after']
        return 'upgraded, read back' if read_back else 'upgraded'
    if entry.get('verdict_before') == REFUSED:
        return 'refused'
    if entry.get('verdict_before') in NEEDS_UPGRADE:
        return 'would upgrade'  # check mode
    return 'unchanged'


def describe_last_upgrade(last):
    if not last:
        return '-'
    return '%s %s' % (last.get('time') or '', last.get('result') or '?')


def written_regions(read):
    """The regions that orvixup writes, from the image set in the document."""
    image_set = read.get('image_set') or {}
    return [region.get('region') for region in image_set.get('regions') or []]


def held_image_set(regions, written):
    """The versions that the written regions hold: one text, or 'mixed (...)'."""
    versions = sorted({version_text(r.get('version')) or '?' for r in regions or []
                       if not written or r.get('region') in written})
    if not versions:
        return None
    return versions[0] if len(versions) == 1 else 'mixed (%s)' % ', '.join(versions)


def board_summary(board, read, upgrade_result, with_upgrade):
    """One board of the compliance summary."""
    entry = upgrade_entry(upgrade_result, board.get('index'))
    summary = {'index': board.get('index'), 'serial_number': board.get('serial_number'),
               'orvix': bool(board.get('orvix'))}
    if not board.get('orvix'):
        summary.update(state='other type', type=(board.get('device_type') or {}).get('name'),
                       verdict=(board.get('device_type') or {}).get('name') or 'other type')
        return summary
    state = (board.get('verdict') or {}).get('state') or ('error' if board.get('error') else '-')
    regions = board.get('regions')
    verdict = describe_verdict(board)
    if entry and entry.get('verdict_after'):
        state, regions = entry['verdict_after'], entry.get('regions_after') or regions
        verdict = state
    last = (entry or {}).get('last_upgrade') or board.get('last_upgrade')
    summary.update(state=state, verdict=verdict,
                   image_set=held_image_set(regions, written_regions(read)),
                   regions={str(r.get('region')): version_text(r.get('version'))
                            for r in regions or []},
                   last_upgrade=last,
                   upgrade=board_outcome(upgrade_result, board.get('index'))
                   if with_upgrade else None)
    if entry and entry.get('read_back') is not None:
        summary['read_back'] = entry['read_back'].get('state')
    return summary


def host_summary(host, variables, read_name, upgrade_name):
    entry = {'host': host, 'read': 'not read', 'failed': False, 'message': None,
             'upgrade': None, 'boards': []}
    read = variables.get(read_name)
    if read is None or read.get('skipped'):
        return entry
    upgrade_result = variables.get(upgrade_name) if upgrade_name else None
    if upgrade_name:
        entry['upgrade'] = board_outcome(upgrade_result, None)
    if read.get('failed') or read.get('unreachable'):
        entry.update(read='failed', failed=True, message=read.get('msg'))
        return entry
    entry.update(read='ok', failed=bool(upgrade_result and upgrade_result.get('failed')),
                 message=(upgrade_result or {}).get('msg'),
                 boards=[board_summary(board, read, upgrade_result, bool(upgrade_name))
                         for board in read.get('boards') or []])
    return entry


def fleet_summary(hosts, hostvars, read, upgrade=None):
    """The compliance summary: every host of `hosts` with its boards (state,
    the image set they hold, last upgrade, what the upgrade did), the boards
    counted by state, and the hosts that failed (or would fail), or were
    not read."""
    if not isinstance(read, str):
        raise AnsibleFilterError('fleet_summary: read must be the name of a registered result')
    entries = [host_summary(host, hostvars[host], read, upgrade) for host in hosts]
    counts = {}
    image_set = None
    for host in hosts:
        document = hostvars[host].get(read) or {}
        image_set = image_set or (document.get('image_set') or {}).get('text')
    for entry in entries:
        for board in entry['boards']:
            if board['orvix']:
                counts[board['state']] = counts.get(board['state'], 0) + 1
    return {
        'image_set': image_set,
        'boards': sum(counts.values()),
        'counts': dict(sorted(counts.items())),
        'not_current': sum(n for state, n in counts.items() if state != UP_TO_DATE),
        'failed_hosts': [e['host'] for e in entries if e['failed']],
        'hosts_not_read': [e['host'] for e in entries if e['read'] == 'not read'],
        'hosts': entries,
    }


def counts_line(summary):
    counts = ', '.join('%s %d' % item for item in summary['counts'].items()) or 'none'
    line = 'boards %d (%s); not current %d' % (summary['boards'], counts, summary['not_current'])
    if summary['failed_hosts']:
        line += '; hosts failed %d (%s)' % (len(summary['failed_hosts']),
                                           ', '.join(summary['failed_hosts']))
    if summary['hosts_not_read']:
        line += '; hosts not read yet %d' % len(summary['hosts_not_read'])
    return line


def host_rows(entry, with_upgrade, with_last):
    def extra(*cells):
        return list(cells[:1] if with_last else []) + list(cells[1:] if with_upgrade else [])

    host = entry['host']
    if entry['read'] == 'failed':
        return [[host, '-', '-', 'read failed: %s' % entry['message']] + extra('-', entry['upgrade'])]
    if not entry['boards']:
        return [[host, '-', '-', 'no board'] + extra('-', entry['upgrade'])]
    rows = []
    for board in entry['boards']:
        if not board['orvix']:
            rows.append([host, str(board['index']), str(board['serial_number']),
                         board['verdict']] + extra('-', '-'))
            continue
        rows.append([host, str(board['index']), str(board['serial_number']), board['verdict']]
                    + extra(describe_last_upgrade(board['last_upgrade']), board['upgrade']))
    return rows


def fleet_report(hosts, hostvars, read, upgrade=None):
    if not isinstance(read, str):
        raise AnsibleFilterError('fleet_report: read must be the name of a registered result')
    summary = fleet_summary(hosts, hostvars, read, upgrade)
    with_last = any('last_upgrade' in board for entry in summary['hosts']
                    for board in (hostvars[entry['host']].get(read) or {}).get('boards') or [])
    header = (['HOST', 'BOARD', 'SERIAL', 'VERDICT'] + (['LAST UPGRADE'] if with_last else [])
              + (['UPGRADE'] if upgrade else []))
    rows = [header]
    for entry in summary['hosts']:
        if entry['read'] != 'not read':
            rows += host_rows(entry, bool(upgrade), with_last)
    widths = [max(len(row[column]) for row in rows) for column in range(len(header) - 1)]
    return [' '.join(cell.ljust(width) for cell, width in zip(row, widths)) + ' ' + row[-1]
            for row in rows] + [counts_line(summary)]


class FilterModule:
    def filters(self):
        return {'fleet_report': fleet_report, 'fleet_summary': fleet_summary}
