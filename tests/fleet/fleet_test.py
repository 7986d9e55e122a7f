#!/usr/bin/env python3
# The collection orvix.boards driven by ansible-playbook against simulated
# hosts on this machine (see fleet.py).
#
#   fleet_test.py board_info|rollout --collections DIR --orvixsim P --orvixup P
#                 --orvixinfo P --current-flash P
#
# board_info: the module's results checked field by field against orvixinfo's
#   own document and against what each host holds; check mode; errors.
# rollout: the playbook orvix.boards.rollout: check mode writes nothing and
#   predicts every host in batches of one, the first failure stops the
#   batches after it, a real run upgrades exactly the hosts that need it and
#   reads each back (and prints the wall time of the rollout against the sum
#   of the upgrades), a second run in canary and percentage batches repairs
#   the host whose upgrade failed once its fault is gone and changes nothing
#   else; the compliance summary of both.

import argparse
import json
import os
import sys
import unittest

sys.dont_write_bytecode = True  # nothing written beside the sources

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fleet import Fleet, Host, orvixinfo_document  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
PROGRAMS = {}

UP_TO_DATE = 'up to date'
AVAILABLE = 'upgrade available'
REFUSED = 'refused'
DRIVER_REASON = ('This upgrade requires driver version 2.9.1.0 or higher; '
                 'Loaded driver is 2.9.0.0')
OLD_SET = '1.0.30.27'
NEW_SET = '1.0.32.29'
UPGRADED_REGIONS = [1, 2, 3, 4, 6]


def fleet_hosts(old_on_shared_memory):
    # In this order in the inventory: with batches of one host, the refused
    # host's failure must stop every batch after it. The old host is reached
    # over SSH; its board is served by the shared-memory simulator where only
    # read (that simulator serialises every message of every process on one
    # mutex: beside two other upgrades on two busy cores its whole upgrade
    # took 123 s where a device endpoint's took 25 s).
    return [
        Host('refused', ['serial=1401,driver=2.9.0.0']),
        Host('old', ['serial=1201'], shared_memory=old_on_shared_memory, ssh=True),
        Host('pair', ['serial=1301,current', 'serial=1302'], variables={'orvix_board': [0, 1]}),
        Host('corrupt', ['serial=1501,corrupt=1:0x100']),
        Host('current', ['serial=1101,current']),
    ]


def versions(regions):
    """{region: version text} of the regions that orvixup writes; a region's
    version is a text in the upgrade's results, {text, numbers} in orvixinfo's."""
    def text(version):
        return version['text'] if isinstance(version, dict) else version
    return {r['region']: text(r['version']) for r in regions if r['region'] in UPGRADED_REGIONS}


class BoardInfo(unittest.TestCase):
    def test_results_field_by_field_in_check_mode_too_and_errors_fail_with_the_programs_message(self):
        hosts = fleet_hosts(old_on_shared_memory=True) + [
            Host('other', ['devtype=22,serial=7', 'serial=1601']), Host('empty', [])]
        with Fleet(PROGRAMS, hosts) as fleet:
            status, results, stats, _ = fleet.playbook(os.path.join(HERE, 'board_info.yml'),
                                                       fleet.inventory())
            self.assertEqual(status, 0, stats)
            wanted = {  # host: (status code, [(serial, orvix, verdict state, regions, check)])
                'refused': (1, [(1401, True, REFUSED, [], 'driver')]),
                'old': (1, [(1201, True, AVAILABLE, UPGRADED_REGIONS, None)]),
                'pair': (1, [(1301, True, UP_TO_DATE, [], None),
                             (1302, True, AVAILABLE, UPGRADED_REGIONS, None)]),
                'corrupt': (1, [(1501, True, AVAILABLE, UPGRADED_REGIONS, None)]),
                'current': (0, [(1101, True, UP_TO_DATE, [], None)]),
                'other': (1, [(7, False, None, None, None),
                              (1601, True, AVAILABLE, UPGRADED_REGIONS, None)]),
                'empty': (2, []),
            }
            for host in hosts:
                with self.subTest(host=host.name):
                    code, document = orvixinfo_document(fleet, host)
                    for task in ('Read the boards', 'Read the boards in check mode'):
                        result = results[task][host.name]
                        self.assertFalse(result.get('failed'), result)
                        self.assertFalse(result['changed'])
                        # Every key of the document, as orvixinfo prints it here.
                        for key in ('boards', 'image_set', 'status', 'program', 'schema'):
                            self.assertEqual(result[key], document[key], key)
                    result = results['Read the boards'][host.name]
                    status_code, boards = wanted[host.name]
                    self.assertEqual(code, status_code)
                    self.assertEqual(result['status']['code'], status_code)
                    self.assertEqual(result['schema'], 1)
                    self.assertEqual(result['image_set']['text'],
                                     '20140825 1.0.32.29-4.5.0-4.11.0-1.16.1')
                    self.assertEqual(len(result['boards']), len(boards))
                    for index, (board, want) in enumerate(zip(result['boards'], boards)):
                        serial, orvix, state, regions, check = want
                        self.assertEqual(board['index'], index)
                        self.assertEqual(board['serial_number'], serial)
                        self.assertEqual(board['orvix'], orvix)
                        self.assertIsNone(board['error'])
                        if not orvix:
                            self.assertEqual(board['device_type']['code'], 22)
                            self.assertIsNone(board['verdict'])
                            continue
                        self.assertEqual(board['device_type'], {'code': 21, 'name': 'Orvix'})
                        self.assertEqual(board['chip_pair'], 'fx100-sx55')
                        self.assertEqual(board['verdict']['state'], state)
                        self.assertEqual(board['verdict']['regions'], regions)
                        self.assertEqual(board['verdict']['check'], check)
                        self.assertEqual(board['verdict']['reason'],
                                         DRIVER_REASON if check else None)
                        held = versions(board['regions'])
                        self.assertEqual(set(held.values()),
                                         {(NEW_SET if state == UP_TO_DATE else OLD_SET)},
                                         held)
            for task, message in (('Read a board index that does not exist',
                                   'board must be an index 0 to 7 or a list of them, not 9'),
                                  ('Read with an orvixinfo that is not there',
                                   '/nonexistent/orvixinfo could not be run')):
                for host in ('current', 'old'):
                    with self.subTest(task=task, host=host):
                        result = results[task][host]
                        self.assertTrue(result['failed'])
                        self.assertIn(message, result['msg'])
                        self.assertNotIn('boards', result)


class Rollout(unittest.TestCase):
    def test_check_mode_then_the_first_failure_stops_the_batches_then_a_real_run_then_a_repair(self):
        with Fleet(PROGRAMS, fleet_hosts(old_on_shared_memory=False)) as fleet:
            inventory = fleet.inventory()
            names = [host.name for host in fleet.hosts]
            all_at_once = {'orvix_rollout_serial': len(fleet.hosts),
                           'orvix_rollout_max_fail_percentage': 100}
            untouched = fleet.flash_hashes()
            summary_file = fleet.path('summary.json')

            # ---- check mode, the playbook's defaults (batches of one, no
            # failure allowed): the refused host comes first, and every host
            # is still predicted; not a byte written ----
            status, results, stats, seconds = fleet.playbook(
                'orvix.boards.rollout', inventory, {'orvix_report_file': summary_file}, check=True)
            print('check mode run: %.1f s' % seconds)
            self.assertEqual(fleet.flash_hashes(), untouched)
            self.assertEqual(sorted(results['Read the boards of the host']), sorted(names))
            upgrade = results['Upgrade the boards that need it']
            self.assertEqual({h: bool(r['changed']) for h, r in upgrade.items()},
                             {'refused': False, 'old': True, 'pair': True, 'corrupt': True,
                              'current': False})
            self.assertIn('would upgrade board 0 (s/n 1201)', upgrade['old']['msg'])
            self.assertIn('would upgrade board 1 (s/n 1302)', upgrade['pair']['msg'])
            self.assertIn('and read each back', upgrade['pair']['msg'])
            self.assertNotIn('board 0', upgrade['pair']['msg'])
            self.assertEqual([h for h, r in upgrade.items() if r.get('failed')], ['refused'])
            self.assertIn(DRIVER_REASON, upgrade['refused']['msg'])
            self.assertTrue(all(r['upgraded'] == [] for r in upgrade.values()))
            # No host failed in the role; the last play names the one that would.
            self.assertEqual(sum(s['failures'] for s in stats.values()), 1)
            dry_run = list(results['Fail the dry run when a host would fail'].values())
            self.assertEqual(len(dry_run), 1)
            self.assertEqual(dry_run[0]['msg'], 'In a real run these hosts would fail: refused')
            self.assertEqual(status, 2)
            # The last batch's report lists every host's boards, and the counts.
            report = results['Print the fleet report after the upgrade'][names[-1]]['msg']
            self.assertEqual(len(report), 1 + 6 + 1, report)
            self.assertIn('would upgrade', '\n'.join(report))
            self.assertEqual(report[-1], 'boards 6 (refused 1, up to date 2, upgrade available 3); '
                                         'not current 4; hosts failed 1 (refused)')
            with open(summary_file) as summary:
                summary = json.load(summary)
            self.assertEqual([h['host'] for h in summary['hosts']], names)
            self.assertEqual(summary['counts'], {'refused': 1, 'up to date': 2,
                                                 'upgrade available': 3})
            self.assertEqual(summary['failed_hosts'], ['refused'])

            # ---- batches of one, no failure allowed: the refused host comes
            # first, and no later batch runs ----
            status, results, stats, seconds = fleet.playbook('orvix.boards.rollout', inventory)
            print('run stopped after the first batch: %.1f s' % seconds)
            self.assertEqual(status, 2)
            self.assertEqual(sorted(stats), ['refused'])
            self.assertEqual(set(results['Read the boards of the host']), {'refused'})
            self.assertTrue(results['Upgrade the boards that need it']['refused']['failed'])
            self.assertEqual(fleet.flash_hashes(), untouched)

            # ---- batches of two, no failure allowed: one failed host of two
            # stops the batches after them ----
            status, results, stats, seconds = fleet.playbook(
                'orvix.boards.rollout', fleet.inventory(['refused', 'current', 'old', 'pair', 'corrupt']),
                {'orvix_rollout_serial': 2})
            print('batches of two, stopped after the first: %.1f s' % seconds)
            self.assertEqual(status, 2)
            self.assertEqual(sorted(stats), ['current', 'refused'])
            self.assertFalse(results['Upgrade the boards that need it']['current'].get('failed'))
            self.assertEqual(fleet.flash_hashes(), untouched)

            # ---- the real run, every upgraded board read back ----
            status, results, stats, wall = fleet.playbook('orvix.boards.rollout', inventory,
                                                          all_at_once)
            self.assertEqual(status, 2)
            upgrade = results['Upgrade the boards that need it']
            # The corrupt host's flash was written too, and then failed to verify.
            self.assertEqual(sorted(h for h, s in stats.items() if s['changed']),
                             ['corrupt', 'old', 'pair'])
            self.assertEqual(sorted(h for h, s in stats.items() if s['failures']),
                             ['corrupt', 'refused'])
            self.assertTrue(upgrade['corrupt']['changed'])
            self.assertEqual({h: r['upgraded'] for h, r in upgrade.items()},
                             {'refused': [], 'old': [0], 'pair': [1], 'corrupt': [0],
                              'current': []})
            for host in ('old', 'pair'):
                with self.subTest(host=host):
                    self.assertFalse(upgrade[host].get('failed'), upgrade[host].get('msg'))
                    board = next(b for b in upgrade[host]['boards'] if b['upgraded'])
                    self.assertEqual((board['verdict_before'], board['verdict_after'], board['rc']),
                                     (AVAILABLE, UP_TO_DATE, 0))
                    self.assertEqual(board['read_back']['state'], 'matches')
                    self.assertEqual(set(versions(board['regions_before']).values()), {OLD_SET})
                    self.assertEqual(set(versions(board['regions_after']).values()), {NEW_SET})
                    self.assertIn("Programming 10 6 1.0.32.29 4194304 'sx 20120416 4.11'",
                                  board['log'])
                    self.assertEqual(board['failed_regions'], [])
                    # The history says the board was simulated (the device
                    # endpoints here are orvixsim's).
                    record = fleet.history(host)[-1]
                    self.assertEqual((record['answer'], record['reached']),
                                     ('upgraded', 'simulator'))
            corrupt = upgrade['corrupt']
            self.assertTrue(corrupt['failed'])
            self.assertIn('flash region 1 (KX_ERROR_FLASH_VERIFY', corrupt['msg'])
            # Read back, the board does not hold its image either.
            self.assertIn('board 0 (s/n 1501) does not hold its image after the upgrade: region 1 '
                          'differs', corrupt['msg'])
            self.assertEqual([(f['region'], f['code']) for f in corrupt['boards'][0]['failed_regions']],
                             [(1, 70)])
            self.assertEqual(corrupt['boards'][0]['rc'], 1)
            self.assertTrue(upgrade['refused']['failed'])
            self.assertIn('board 0 (s/n 1401) refused: ' + DRIVER_REASON, upgrade['refused']['msg'])
            self.assertEqual(upgrade['current']['msg'], 'every Orvix board is up to date')
            self.assertFalse(upgrade['current']['changed'])

            # Exactly the boards that needed it were written.
            upgraded = fleet.flash_hashes()
            self.assertEqual(sorted(k for k in upgraded if upgraded[k] != untouched[k]),
                             [('corrupt', 0), ('old', 0), ('pair', 1)])
            # The report after names every host's boards and what happened.
            report = '\n'.join(results['Print the fleet report after the upgrade']
                               .popitem()[1]['msg'])
            for line in ('refused (driver)', 'refused', 'upgraded, read back', 'failed: region 1',
                         'unchanged'):
                self.assertIn(line, report)
            self.assertEqual(len(report.splitlines()), 1 + 6 + 1)

            upgrades = sum(r['seconds'] for r in upgrade.values())
            print('fleet rollout: %d hosts in one batch, %d boards upgraded and read back, '
                  'wall time %.1f s, the upgrades (orvixup runs) %.1f s together (%s)'
                  % (len(fleet.hosts), sum(len(r['upgraded']) for r in upgrade.values()),
                     wall, upgrades, ', '.join('%s %.1f s' % (h, r['seconds'])
                                               for h, r in upgrade.items() if r['upgraded'])))

            # ---- the corrupt board's fault is gone (its simulator restarted
            # on the same flash, as after a power cycle); a second run, a
            # canary host and then half and the rest, repairs it and writes
            # nothing else ----
            fleet.restart('corrupt', ['serial=1501'])
            order = ['corrupt', 'current', 'old', 'pair', 'refused']
            status, results, stats, seconds = fleet.playbook(
                'orvix.boards.rollout', fleet.inventory(order),
                {'orvix_rollout_serial': [1, '50%', '100%'], 'orvix_report_file': summary_file})
            print('second run, canary and percentages, one host repaired: %.1f s' % seconds)
            # One report per batch, from the batch's first host: every batch ran.
            self.assertEqual(sorted(results['Print the fleet report']), ['corrupt', 'current', 'pair'])
            self.assertEqual([h for h, s in stats.items() if s['changed']], ['corrupt'])
            self.assertEqual(sorted(h for h, s in stats.items() if s['failures']), ['refused'])
            self.assertEqual(status, 2)
            repair = results['Upgrade the boards that need it']['corrupt']
            self.assertEqual((repair['boards'][0]['verdict_before'],
                              repair['boards'][0]['verdict_after'],
                              repair['boards'][0]['read_back']['state']),
                             ('upgrade failed', UP_TO_DATE, 'matches'))
            # The image written again is byte for byte the one already there
            # (the fault was in the read-back); no other board was written.
            self.assertEqual(fleet.flash_hashes(), upgraded)
            record = fleet.history('corrupt')[-1]
            self.assertEqual((record['answer'], [r['result'] for r in record['regions']]),
                             ('upgraded', ['programmed'] * len(UPGRADED_REGIONS)))
            with open(summary_file) as summary:
                summary = json.load(summary)
            self.assertEqual(summary['counts'], {'refused': 1, 'up to date': 5})
            self.assertEqual(summary['not_current'], 1)
            boards = {(h['host'], b['index']): b for h in summary['hosts'] for b in h['boards']}
            self.assertEqual(boards[('corrupt', 0)]['last_upgrade']['result'], 'upgraded')
            self.assertEqual(boards[('old', 0)]['image_set'], NEW_SET)
            self.assertEqual(boards[('refused', 0)]['image_set'], OLD_SET)
            self.assertEqual(boards[('pair', 1)]['last_upgrade']['result'], 'upgraded')


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('case', choices=['board_info', 'rollout'])
    for option in ('collections', 'orvixsim', 'orvixup', 'orvixinfo', 'current-flash'):
        parser.add_argument('--' + option, required=True)
    args = parser.parse_args()
    PROGRAMS.update(collections=args.collections, orvixsim=args.orvixsim, orvixup=args.orvixup,
                    orvixinfo=args.orvixinfo, current_flash=args.current_flash)
    test = {'board_info': BoardInfo, 'rollout': Rollout}[args.case]
    suite = unittest.defaultTestLoader.loadTestsFromTestCase(test)
    result = unittest.TextTestRunner(verbosity=2, stream=sys.stdout).run(suite)
    sys.exit(0 if result.wasSuccessful() else 1)


if __name__ == '__main__':
    main()
