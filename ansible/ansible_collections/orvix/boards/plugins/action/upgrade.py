# orvix.boards.upgrade: reads the host's boards with orvixinfo, runs
# orvixup --yes for every Orvix board that needs the upgrade or whose last
# upgrade failed (each board on its own, so a board that is up to date is
# never rewritten), reads the boards again (with verify, reads each written
# board back) and returns each board's verdict and region versions before
# and after, with orvixup's log.

from __future__ import annotations

from ansible.plugins.action import ActionBase

from ansible_collections.orvix.boards.plugins.plugin_utils.host_programs import (
    COMMON_OPTIONS, NEEDS_UPGRADE, REFUSED, UP_TO_DATE, board_indices, describe_read_back,
    describe_verdict, failed_regions, last_upgrade, orvix_boards, read_boards, read_history,
    read_inventory, read_back, region_versions, run_program, verdict_state)

ARGUMENT_SPEC = dict(COMMON_OPTIONS,
                     orvixup={'type': 'str', 'default': 'orvixup'},
                     history={'type': 'bool', 'default': False},
                     refused={'type': 'str', 'default': 'fail', 'choices': ['fail', 'skip']})

# orvixup's exit statuses.
UPGRADED = 0
REGION_FAILED = 1


def board_name(board):
    return 'board %s (s/n %s)' % (board.get('index'), board.get('serial_number'))


def board_entry(board):
    verdict = board.get('verdict') or {}
    return {
        'index': board.get('index'),
        'serial_number': board.get('serial_number'),
        'verdict_before': verdict_state(board),
        'verdict_after': None,
        'regions_needed': verdict.get('regions') or [],
        'reason': verdict.get('reason'),
        'regions_before': region_versions(board),
        'regions_after': None,
        'upgraded': False,
        'rc': None,
        'seconds': None,
        'failed_regions': [],
        'read_back': None,
        'log': None,
        'errors': None,
    }


class ActionModule(ActionBase):
    _supports_check_mode = True
    _supports_async = False

    def run(self, tmp=None, task_vars=None):
        result = super().run(tmp, task_vars)
        del tmp
        _, args = self.validate_argument_spec(argument_spec=ARGUMENT_SPEC)
        result.update(changed=False, boards=[], upgraded=[], seconds=0.0)
        try:
            indices = board_indices(args['board'])
        except ValueError as error:
            result.update(failed=True, msg=str(error))
            return result

        before, run, error = read_boards(self, task_vars, args['orvixinfo'], indices)
        if error:
            result.update(failed=True, msg=error, rc=run.rc)
            return result
        result['image_set'] = (before.get('image_set') or {}).get('text')
        boards = orvix_boards(before)
        if not boards:
            result.update(failed=True, msg='no Orvix board found')
            return result
        entries = [board_entry(board) for board in boards]
        result['boards'] = entries
        needing = [e for e in entries if e['verdict_before'] in NEEDS_UPGRADE]
        refused = [e for e in entries if e['verdict_before'] == REFUSED]

        problems = []
        if args['refused'] == 'fail':
            problems += ['%s refused: %s' % (board_name(e), e['reason']) for e in refused]

        if not needing:
            return self._finish(result, problems, 'every Orvix board is up to date'
                                if not refused else 'nothing to upgrade')
        if self._task.check_mode:
            result['changed'] = True
            return self._finish(result, problems, 'would upgrade %s%s' % (', '.join(
                '%s: %s' % (board_name(board), describe_verdict(board))
                for board in boards if verdict_state(board) in NEEDS_UPGRADE),
                ', and read each back' if args['verify'] else ''))

        for entry in needing:
            self._upgrade(task_vars, args['orvixup'], entry, problems)
            result['upgraded'].append(entry['index'])
            result['seconds'] = round(result['seconds'] + (entry['seconds'] or 0.0), 3)
        result['changed'] = True

        if args['verify']:
            self._read_back(task_vars, args['orvixinfo'], needing, problems)
        else:
            after, run, error = read_boards(self, task_vars, args['orvixinfo'], indices)
            if error:
                problems.append('reading the boards after the upgrade: ' + error)
            else:
                self._compare_after(entries, orvix_boards(after), problems)
        if args['history']:
            records, error = read_history(self, task_vars, args['orvixinfo'])
            if error:
                result['warnings'] = ['the upgrade history was not read: ' + error]
            else:
                for entry in needing:
                    entry['last_upgrade'] = last_upgrade(records, entry)
        return self._finish(result, problems, 'upgraded %s%s' % (', '.join(
            board_name(e) for e in needing), ', each read back' if args['verify'] else ''))

    def _upgrade(self, task_vars, orvixup, entry, problems):
        # entry['index'] is a whole number 0 to 7: the document's shape was checked.
        run = run_program(self, task_vars, [orvixup, '--yes', 'PCI,card:%d' % entry['index']])
        entry.update(upgraded=True, rc=run.rc, seconds=run.seconds, log=run.stdout,
                     errors=run.stderr)
        if run.error:
            problems.append('%s: %s could not be run: %s' % (board_name(entry), orvixup, run.error))
            return
        entry['failed_regions'] = failed_regions(run.stdout)
        if run.rc == REGION_FAILED:
            problems.append('%s: flash region %s failed' % (board_name(entry), ', '.join(
                '%s (%s)' % (f['region'], f['error']) for f in entry['failed_regions'])
                or '(not named in the log)'))
        elif run.rc != UPGRADED:
            last_line = (run.message().splitlines() or [''])[-1]
            problems.append('%s: %s ended with status %s: %s' % (
                board_name(entry), orvixup, run.rc, last_line))

    def _read_back(self, task_vars, orvixinfo, entries, problems):
        """Reads each written board back (orvixinfo --verify): a board whose
        flash does not hold its image fails, whatever orvixup said."""
        for entry in entries:
            document, _, error = read_inventory(self, task_vars, orvixinfo, entry['index'], True)
            if error:
                problems.append('%s: reading it back after the upgrade: %s' % (board_name(entry), error))
                continue
            self._compare_after([entry], orvix_boards(document), problems)
            board = next((b for b in orvix_boards(document) if b.get('index') == entry['index']), None)
            if board is None:
                continue
            entry['read_back'] = read_back(board)
            if (entry['read_back'] or {}).get('state') != 'matches':
                problems.append('%s does not hold its image after the upgrade: %s' % (
                    board_name(entry), describe_read_back(entry['read_back'])))

    @staticmethod
    def _compare_after(entries, boards_after, problems):
        by_index = {board.get('index'): board for board in boards_after}
        for entry in entries:
            board = by_index.get(entry['index'])
            if board is None:
                problems.append('%s is gone after the upgrade' % board_name(entry))
                continue
            entry['verdict_after'] = verdict_state(board)
            entry['regions_after'] = region_versions(board)
            if entry['upgraded'] and entry['verdict_after'] != UP_TO_DATE:
                problems.append('%s is still not up to date: %s' % (
                    board_name(entry), describe_verdict(board)))

    @staticmethod
    def _finish(result, problems, summary):
        if problems:
            result.update(failed=True, msg='; '.join(problems))
        else:
            result['msg'] = summary
        return result
