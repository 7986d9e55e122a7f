#!/usr/bin/python3
# The playbook orvix.boards.rollout against a fleet of simulated hosts on
# this machine: every host its own orvixsim (own KX_SIM_NAMESPACE, device
# folder, flash files and ORVIX_HISTORY), reached over Ansible's local
# connection (the fleet of tests/fleet/fleet.py). Measures, in this order:
#
#   1. a dry run (--check) in canary and percentage batches [1, "10%", "100%"];
#   2. the real run in the same batches: the first UPGRADES hosts hold the old
#      image set and are upgraded (and read back, unless --no-verify), the
#      others are up to date;
#   3. the same fleet, now all up to date, in one batch, once per value of
#      forks: what Ansible itself costs per host when nothing is written.
#
# Prints the wall time of each run, the time per host, and the upgrades'
# own time (the orvixup runs), with the load average before each run.
#
#   bench/fleet_rollout_bench.py [--build DIR] [--hosts 50] [--upgrades 4]
#                                [--forks 5,10,25,50] [--no-verify]
#
# Defaults: build/ of the checkout. Needs Debian's ansible-core.

import argparse
import json
import os
import sys
import time

sys.dont_write_bytecode = True
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, 'tests', 'fleet'))
from fleet import Fleet, Host  # noqa: E402

CANARY = [1, '10%', '100%']
RUN_LIMIT_S = 3600


def load():
    return '%.1f' % os.getloadavg()[0]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--build', default=os.path.join(ROOT, 'build'))
    parser.add_argument('--hosts', type=int, default=50)
    parser.add_argument('--upgrades', type=int, default=4)
    parser.add_argument('--forks', default='5,10,25,50')
    parser.add_argument('--no-verify', action='store_true')
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    programs = {
        'collections': os.path.join(ROOT, 'ansible'),
        'orvixsim': os.path.join(build, 'orvixsim', 'orvixsim'),
        'orvixup': os.path.join(build, 'updater', 'orvixup'),
        'orvixinfo': os.path.join(build, 'orvixinfo', 'orvixinfo'),
        'current_flash': os.path.join(build, 'tests', 'fleet', 'fleet_current_flash'),
    }
    hosts = [Host('host%03d' % k, ['serial=%d%s' % (5000 + k, '' if k < args.upgrades else ',current')])
             for k in range(args.hosts)]
    common = {'orvix_verify': not args.no_verify}
    rows = []

    def measure(what, forks, extra, check=False):
        before = load()
        status, results, stats, seconds = fleet.playbook(
            'orvix.boards.rollout', inventory, dict(common, **extra), check=check, forks=forks,
            limit_s=RUN_LIMIT_S)
        upgrade = results.get('Upgrade the boards that need it', {})
        upgrades = [r for r in upgrade.values() if r.get('upgraded')]
        failed = sorted(h for h, s in stats.items() if s['failures'])
        rows.append({'run': what, 'forks': forks, 'hosts': len(stats), 'status': status,
                     'wall_s': round(seconds, 1), 'per_host_s': round(seconds / len(stats), 2),
                     'boards_upgraded': sum(len(r['upgraded']) for r in upgrades),
                     'orvixup_s': round(sum(r['seconds'] for r in upgrades), 1),
                     'failed_hosts': failed, 'load_before': before})
        print(json.dumps(rows[-1]), flush=True)

    started = time.monotonic()
    with Fleet(programs, hosts) as fleet:
        print('fleet of %d hosts ready in %.1f s (load %s)'
              % (len(hosts), time.monotonic() - started, load()), flush=True)
        inventory = fleet.inventory()
        measure('check mode, batches [1, 10%, 100%]', 10, {'orvix_rollout_serial': CANARY},
                check=True)
        measure('real run, batches [1, 10%%, 100%%], %d upgrades' % args.upgrades, 10,
                {'orvix_rollout_serial': CANARY})
        for forks in [int(f) for f in args.forks.split(',')]:
            measure('nothing to do, one batch', forks, {'orvix_rollout_serial': '100%'})

    print()
    print('| run | forks | hosts | wall time | per host | boards upgraded | orvixup runs together | load before |')
    print('|---|---|---|---|---|---|---|---|')
    for row in rows:
        print('| %s | %d | %d | %.1f s | %.2f s | %d | %.1f s | %s |'
              % (row['run'], row['forks'], row['hosts'], row['wall_s'], row['per_host_s'],
                 row['boards_upgraded'], row['orvixup_s'], row['load_before']))
    bad = [row for row in rows if row['status'] not in (0,) or row['failed_hosts']]
    for row in bad:
        print('run "%s" ended with status %d, failed hosts: %s'
              % (row['run'], row['status'], ', '.join(row['failed_hosts']) or '-'))
    sys.exit(1 if bad else 0)


if __name__ == '__main__':
    main()
