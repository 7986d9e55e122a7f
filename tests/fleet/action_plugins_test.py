#!/usr/bin/env python3
# The action plugins of orvix.boards run against a host whose programs are a
# table of answers (argv -> exit status and output): what they run, how they
# read orvixinfo's documents (also bad ones), what they decide in check mode
# and in a real run, and the fleet report and compliance summary built from
# their results. Runs with python3 alone or under pytest.
#   action_plugins_test.py <checkout>/ansible

import copy
import json
import os
import sys
import unittest

sys.dont_write_bytecode = True  # nothing written beside the sources

# The collection's folder: the argument, or found from this file (pytest).
COLLECTIONS = (sys.argv.pop(1) if __name__ == '__main__' and len(sys.argv) > 1 else
               os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'ansible'))
# Ansible's collection loader, which its plugin modules install, finds the
# collection here; it must be set before the first import of ansible.
os.environ['ANSIBLE_COLLECTIONS_PATH'] = os.path.abspath(COLLECTIONS)
import ansible.plugins.loader  # noqa: E402,F401  (installs that loader)
from ansible_collections.orvix.boards.plugins.action import board_info, upgrade  # noqa: E402
from ansible_collections.orvix.boards.plugins.filter.fleet_report import (  # noqa: E402
    fleet_report, fleet_summary)
from ansible_collections.orvix.boards.plugins.plugin_utils.host_programs import (  # noqa: E402
    board_indices, document_problem)

NEW, OLD = '1.0.32.29', '1.0.30.27'
WRITTEN = [1, 2, 3, 4, 6]


def board(index, serial, state='up to date', version=NEW, verify=None, **verdict):
    regions = [{'region': r, 'version': {'text': version}, 'label': 'l%d' % r} for r in WRITTEN]
    return {'index': index, 'serial_number': serial, 'orvix': True, 'regions': regions,
            'verdict': dict({'state': state, 'regions': [], 'check': None, 'reason': None},
                            **verdict),
            'verify': verify, 'error': None}


def document(*boards):
    code = 1 if any(b['verdict']['state'] != 'up to date' for b in boards) else 0
    return {'schema': 1, 'image_set': {'text': 'set ' + NEW,
                                       'regions': [{'region': r} for r in WRITTEN]},
            'boards': list(boards), 'status': {'code': code, 'name': '-'}, 'program': {}}


def matches():
    return {'state': 'matches', 'regions': [{'region': r, 'result': 'matches'} for r in WRITTEN]}


def differs(region, words, offset):
    return {'state': 'differs', 'regions': [
        {'region': region, 'result': 'differs', 'differing_words': words, 'first_offset': offset}]}


def history(*records):
    return {'schema': 1, 'records': list(records)}


class Task:
    def __init__(self, args, check_mode):
        self.args = args
        self.check_mode = check_mode
        self.async_val = 0
        self.action = 'test'


class Shell:
    SHELL_FAMILY = 'sh'
    tmpdir = '/tmp'


class Connection:
    _shell = Shell()


class Host:
    """The host's programs: answers[argv] is (exit status, output); an
    output that is not text is printed as JSON. A list of answers is given
    one after the other (the read before the upgrade, then after)."""

    def __init__(self, answers):
        self.answers = {key: list(value) if isinstance(value, list) else [value]
                        for key, value in answers.items()}
        self.runs = []

    def execute(self, module_name, module_args, task_vars):
        argv = tuple(module_args['argv'])
        self.runs.append(argv)
        if argv not in self.answers:
            return {'failed': True, 'msg': '[Errno 2] No such file or directory', 'rc': 2}
        queue = self.answers[argv]
        rc, output = queue.pop(0) if len(queue) > 1 else queue[0]
        stdout = output if isinstance(output, str) else json.dumps(output)
        result = {'rc': rc, 'stdout': stdout, 'stderr': ''}
        if rc:
            result.update(failed=True, msg='non-zero return code')
        return result


def run(plugin, host, args, check_mode=False):
    action = plugin.ActionModule(Task(args, check_mode), Connection(), None, None, None, None)
    action._execute_module = host.execute
    return action.run(task_vars={})


INFO = ('orvixinfo', '--json')
UPGRADED_LOG = "Programming 10 1 1.0.32.29 4194304 'fx'\n"


def orvixup(index):
    return ('orvixup', '--yes', 'PCI,card:%d' % index)


def verify_read(index):
    return INFO + ('--verify', '--board', str(index))


class BoardOption(unittest.TestCase):
    def test_one_index_or_a_list_and_nothing_that_only_looks_like_one(self):
        good = [(None, None), (0, [0]), (7, [7]), ('3', [3]), ([2, 0, 2], [0, 2]),
                (['1', 4], [1, 4])]
        for value, indices in good:
            with self.subTest(value=value):
                self.assertEqual(board_indices(value), indices)
        for value in (1.9, 1.0, True, '1.9', '-1', 8, -1, [], [1, 1.5], ['x'], {'a': 1}, '１'):
            with self.subTest(value=value):
                with self.assertRaises(ValueError):
                    board_indices(value)

    def test_a_bad_index_fails_the_task_and_runs_nothing(self):
        for plugin in (board_info, upgrade):
            with self.subTest(plugin=plugin.__name__):
                host = Host({})
                result = run(plugin, host, {'board': 1.9})
                self.assertTrue(result['failed'])
                self.assertIn('not 1.9', result['msg'])
                self.assertEqual(host.runs, [])


class DocumentShape(unittest.TestCase):
    def test_every_shape_the_modules_cannot_read_is_named(self):
        good = document(board(0, 1001))
        cases = [  # (change to a good document, words of the message)
            (lambda d: d.update(boards=None), 'boards is null, not a list'),
            (lambda d: d.update(boards={'0': {}}), 'not a list'),
            (lambda d: d['boards'][0].update(verdict='up to date'), 'verdict is "up to date"'),
            (lambda d: d['boards'][0]['verdict'].update(state=None), 'verdict.state'),
            (lambda d: d['boards'][0].update(index='1'), 'index is "1"'),
            (lambda d: d['boards'][0].update(index=1.9), 'index is 1.9'),
            (lambda d: d['boards'][0].update(index=True), 'index is true'),
            (lambda d: d['boards'][0].update(index=9), 'index is 9'),
            (lambda d: d['boards'][0].update(serial_number='1001'), 'serial_number'),
            (lambda d: d['boards'][0].update(regions=[1]), 'regions is not a list of objects'),
            (lambda d: d['boards'][0]['verdict'].update(regions=[1.5]), 'verdict.regions'),
            (lambda d: d.update(status=None), 'status.code'),
            (lambda d: d['boards'].__setitem__(0, None), 'boards[0]: not an object'),
            (lambda d: d.clear() or d.update(status={'code': 0}, boards=[[]]), 'not an object'),
        ]
        self.assertIsNone(document_problem(good))
        for change, words in cases:
            bad = copy.deepcopy(good)
            change(bad)
            with self.subTest(words=words):
                self.assertIn(words, document_problem(bad) or '')
        self.assertEqual(document_problem([]), 'the document is not an object')
        # With --verify the board must have been read back.
        self.assertIn('older than --verify', document_problem(good, verify=True))
        self.assertIsNone(document_problem(document(board(0, 1, verify=matches())), verify=True))

    def test_a_bad_document_fails_both_modules_with_a_message_and_upgrades_nothing(self):
        bad = document(board(0, 1001, 'upgrade available', OLD))
        bad['boards'][0]['index'] = 1.9
        for plugin in (board_info, upgrade):
            with self.subTest(plugin=plugin.__name__):
                host = Host({INFO: (1, bad), orvixup(1): (0, UPGRADED_LOG)})
                result = run(plugin, host, {})
                self.assertTrue(result['failed'])
                self.assertIn('unexpected shape: boards[0]: index is 1.9', result['msg'])
                self.assertEqual(host.runs, [INFO])
        host = Host({INFO: (0, 'no JSON')})
        self.assertIn('printed no JSON document', run(board_info, host, {})['msg'])


class BoardInfo(unittest.TestCase):
    def test_a_list_of_boards_is_read_one_by_one_and_merged(self):
        host = Host({INFO + ('--board', '0'): (0, document(board(0, 1001))),
                     INFO + ('--board', '2'): (1, document(board(2, 1003, 'upgrade available', OLD)))})
        result = run(board_info, host, {'board': [2, 0]})
        self.assertFalse(result.get('failed'), result)
        self.assertEqual([b['index'] for b in result['boards']], [0, 2])
        self.assertEqual(result['status']['code'], 1)

    def test_verify_and_the_history_add_the_read_back_and_each_boards_last_upgrade(self):
        records = history(
            {'serial': 1001, 'board': 0, 'answer': 'refused', 'check': 'driver', 'time': 't1'},
            {'serial': 1002, 'board': 0, 'answer': 'upgraded', 'time': 't2', 'reached': 'driver',
             'regions': [{'region': 1, 'result': 'verification failed'}]},
            {'serial': 1001, 'board': 0, 'answer': 'upgraded', 'time': 't3', 'reached': 'simulator',
             'regions': [{'region': 1, 'result': 'programmed'}]})
        host = Host({INFO + ('--verify',): (0, document(board(0, 1001, verify=matches()),
                                                        board(1, 1002, verify=matches()),
                                                        board(2, 1003, verify=matches()))),
                     ('orvixinfo', '--history', '--json'): (0, records)})
        result = run(board_info, host, {'verify': True, 'history': True})
        self.assertFalse(result.get('failed'), result)
        self.assertEqual([(b['last_upgrade'] or {}).get('result') for b in result['boards']],
                         ['upgraded', 'region 1 verification failed', None])
        self.assertEqual(result['boards'][0]['last_upgrade']['reached'], 'simulator')
        self.assertEqual(result['boards'][0]['verify']['state'], 'matches')
        # A history that cannot be read is a warning, not a failed read.
        host = Host({INFO: (0, document(board(0, 1001))),
                     ('orvixinfo', '--history', '--json'): (3, 'not a regular file')})
        result = run(board_info, host, {'history': True})
        self.assertFalse(result.get('failed'), result)
        self.assertIsNone(result['boards'][0]['last_upgrade'])
        self.assertIn('history was not read', result['warnings'][0])


class Upgrade(unittest.TestCase):
    def test_check_mode_names_every_board_it_would_write_and_runs_only_orvixinfo(self):
        before = document(board(0, 1001), board(1, 1002, 'upgrade available', OLD, regions=[1]),
                          board(2, 1003, 'upgrade failed', NEW, reason='region 1 differs'),
                          board(3, 1004, 'refused', OLD, check='driver', reason='old driver'))
        host = Host({INFO: (1, before)})
        result = run(upgrade, host, {'verify': True, 'refused': 'skip'}, check_mode=True)
        self.assertFalse(result.get('failed'), result)
        self.assertTrue(result['changed'])
        self.assertEqual(result['msg'], 'would upgrade board 1 (s/n 1002): upgrade available '
                         '(regions 1), board 2 (s/n 1003): upgrade failed (region 1 differs), '
                         'and read each back')
        self.assertEqual(host.runs, [INFO])
        self.assertEqual(result['upgraded'], [])
        # refused=fail: the prediction fails, naming the reason.
        result = run(upgrade, Host({INFO: (1, before)}), {}, check_mode=True)
        self.assertTrue(result['failed'])
        self.assertIn('board 3 (s/n 1004) refused: old driver', result['msg'])

    def test_a_board_whose_last_upgrade_failed_is_written_again_and_read_back(self):
        host = Host({
            INFO + ('--board', '1'): (1, document(board(1, 1002, 'upgrade failed', NEW))),
            orvixup(1): (0, UPGRADED_LOG),
            verify_read(1): (0, document(board(1, 1002, verify=matches()))),
        })
        result = run(upgrade, host, {'board': 1, 'verify': True})
        self.assertFalse(result.get('failed'), result)
        self.assertEqual(host.runs, [INFO + ('--board', '1'), orvixup(1), verify_read(1)])
        entry = result['boards'][0]
        self.assertEqual((entry['verdict_before'], entry['verdict_after'], entry['rc']),
                         ('upgrade failed', 'up to date', 0))
        self.assertEqual(entry['read_back']['state'], 'matches')
        self.assertEqual(result['msg'], 'upgraded board 1 (s/n 1002), each read back')

    def test_a_written_board_that_reads_back_wrong_fails_although_orvixup_said_0(self):
        # Labels say new, orvixup ended 0, but a word of region 1 reads back wrong.
        cases = [  # (read back after, words in the message)
            (differs(1, 3, 0x100), 'region 1 differs (3 words, the first at 0x100)'),
            ({'state': 'incomplete', 'regions': [{'region': 2, 'result': 'unread',
                                                  'error': {'code': 5, 'text': 'KX_ERROR_X'}}]},
             'region 2 unread (KX_ERROR_X)'),
        ]
        for after, words in cases:
            with self.subTest(words=words):
                host = Host({INFO: (1, document(board(0, 1001, 'upgrade available', OLD))),
                             orvixup(0): (0, UPGRADED_LOG),
                             verify_read(0): (1, document(board(0, 1001, 'upgrade failed', NEW,
                                                                verify=after)))})
                result = run(upgrade, host, {'verify': True})
                self.assertTrue(result['failed'])
                self.assertIn('board 0 (s/n 1001) does not hold its image after the upgrade: '
                              + words, result['msg'])
                self.assertEqual(result['upgraded'], [0])
                self.assertEqual(fleet_summary(['h'], {'h': {'r': host_read(host),
                                                             'u': result}}, 'r', 'u')
                                 ['hosts'][0]['boards'][0]['upgrade'][:16], 'failed: read bac')

    def test_without_verify_the_boards_are_read_again_without_reading_back(self):
        host = Host({INFO + ('--board', '0'): [(1, document(board(0, 1, 'upgrade available', OLD))),
                                               (0, document(board(0, 1)))],
                     orvixup(0): (0, UPGRADED_LOG)})
        result = run(upgrade, host, {'board': '0'})
        self.assertFalse(result.get('failed'), result)
        self.assertEqual(host.runs, [INFO + ('--board', '0'), orvixup(0), INFO + ('--board', '0')])
        self.assertIsNone(result['boards'][0]['read_back'])


def host_read(host):
    """A board_info result of the host as its first read saw it."""
    first = host.answers[INFO][0][1]
    return dict(copy.deepcopy(first), changed=False)


class FleetSummary(unittest.TestCase):
    def test_every_host_and_board_with_counts_per_state(self):
        upgraded = board(0, 2001, 'upgrade available', OLD)
        hostvars = {
            'current': {'read': document(dict(board(0, 1001), last_upgrade={
                'time': 't1', 'result': 'upgraded', 'image_set': 'x', 'reached': 'driver'}))},
            'upgraded': {'read': document(upgraded), 'up': {
                'changed': True, 'boards': [{'index': 0, 'upgraded': True, 'rc': 0,
                                             'verdict_before': 'upgrade available',
                                             'verdict_after': 'up to date', 'failed_regions': [],
                                             'regions_after': document(board(0, 2001))['boards'][0]['regions'],
                                             'read_back': matches(), 'last_upgrade': None}]}},
            'refused': {'read': document(board(0, 3001, 'refused', OLD, check='driver')),
                        'up': {'failed': True, 'msg': 'refused',
                               'boards': [{'index': 0, 'verdict_before': 'refused'}]}},
            'down': {'read': {'failed': True, 'msg': 'orvixinfo could not be run'},
                     'up': {'skipped': True}},
            'later': {},
        }
        hosts = ['current', 'upgraded', 'refused', 'down', 'later']
        summary = fleet_summary(hosts, hostvars, 'read', 'up')
        self.assertEqual(summary['counts'], {'refused': 1, 'up to date': 2})
        self.assertEqual((summary['boards'], summary['not_current']), (3, 1))
        self.assertEqual(summary['failed_hosts'], ['refused', 'down'])
        self.assertEqual(summary['hosts_not_read'], ['later'])
        self.assertEqual([h['host'] for h in summary['hosts']], hosts)
        boards = {h['host']: h['boards'] for h in summary['hosts']}
        self.assertEqual(boards['upgraded'][0]['image_set'], NEW)
        self.assertEqual(boards['upgraded'][0]['upgrade'], 'upgraded, read back')
        self.assertEqual(boards['refused'][0]['image_set'], OLD)
        self.assertEqual(boards['current'][0]['last_upgrade']['reached'], 'driver')
        json.dumps(summary)  # the role writes it as JSON

        report = fleet_report(hosts, hostvars, 'read', 'up')
        self.assertEqual(report[0].split(), ['HOST', 'BOARD', 'SERIAL', 'VERDICT', 'LAST',
                                             'UPGRADE', 'UPGRADE'])
        self.assertEqual(len(report), 1 + 4 + 1)  # 'later' not read yet: no line
        self.assertIn('read failed: orvixinfo could not be run', report[4])
        self.assertEqual(report[-1], 'boards 3 (refused 1, up to date 2); not current 1; '
                                     'hosts failed 2 (refused, down); hosts not read yet 1')


if __name__ == '__main__':
    unittest.main()
