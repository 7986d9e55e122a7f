# Runs orvixinfo and orvixup on a managed host and reads what they print.
#
# The modules of this collection are action plugins: the controller runs the
# programs through the host's own command module (ansible.builtin.command on
# a POSIX host, ansible.windows.win_command on a Windows host reached over
# WinRM or over SSH with PowerShell), so the same module names work on both,
# and everything else (parsing, deciding, reporting) happens here.

from __future__ import annotations

import json
import re
import subprocess
import time

POSIX_COMMAND = 'ansible.builtin.command'
WINDOWS_COMMAND = 'ansible.windows.win_command'

# What both modules take. `board` is one index or a list of them
# (board_indices checks it: Ansible's int would turn 1.9 into 1).
COMMON_OPTIONS = {
    'orvixinfo': {'type': 'str', 'default': 'orvixinfo'},
    'board': {'type': 'raw'},
    'verify': {'type': 'bool', 'default': False},
}

# orvixinfo's exit statuses that are results; 3 (and anything else) is an error.
INVENTORY_STATUSES = (0, 1, 2)

BOARD_INDICES = range(0, 8)


class ProgramRun:
    """One run of a program on the host."""

    def __init__(self, argv, rc=None, stdout='', stderr='', seconds=0.0, error=None):
        self.argv = argv
        self.rc = rc
        self.stdout = stdout
        self.stderr = stderr
        self.seconds = seconds
        self.error = error  # why the program could not be run at all

    def message(self):
        """The program's own words: its standard error, else its output."""
        return (self.stderr or self.stdout).strip()


def host_is_windows(action):
    return getattr(action._connection._shell, 'SHELL_FAMILY', '') == 'powershell'


def command_module_call(windows, argv):
    """The command module and its arguments that run argv on the host."""
    if windows:
        # win_command takes one command line, split again by the Windows rules.
        return WINDOWS_COMMAND, {'_raw_params': subprocess.list2cmdline(argv)}
    return POSIX_COMMAND, {'argv': list(argv)}


def run_program(action, task_vars, argv):
    """Runs argv on the host (also in check mode: the callers decide what
    may run then) and returns a ProgramRun."""
    module, module_args = command_module_call(host_is_windows(action), argv)
    check_mode = action._task.check_mode
    action._task.check_mode = False
    started = time.monotonic()
    try:
        result = action._execute_module(module_name=module, module_args=module_args,
                                        task_vars=task_vars)
    finally:
        action._task.check_mode = check_mode
    seconds = round(time.monotonic() - started, 3)
    if result.get('unreachable'):
        return ProgramRun(argv, seconds=seconds, error=result.get('msg', 'host unreachable'))
    stdout = result.get('stdout', '')
    stderr = result.get('stderr', '')
    # The command modules fail on any non-zero status with this message; any
    # other failure means the program was not run (not found, not executable).
    if 'rc' not in result or (result.get('failed') and result.get('msg') != 'non-zero return code'):
        return ProgramRun(argv, result.get('rc'), stdout, stderr, seconds,
                          error=result.get('msg') or stderr or 'could not be run')
    return ProgramRun(argv, result['rc'], stdout, stderr, seconds)


def inventory_argv(orvixinfo, board, verify=False):
    argv = [orvixinfo, '--json']
    if verify:
        argv.append('--verify')
    if board is not None:
        argv += ['--board', str(board)]
    return argv


def read_inventory(action, task_vars, orvixinfo, board, verify=False):
    """Runs orvixinfo --json (for one board index or None: every board);
    returns (document, run, error message). A document whose shape is not
    what the modules read is an error, never a traceback."""
    run = run_program(action, task_vars, inventory_argv(orvixinfo, board, verify))
    if run.error:
        return None, run, '%s could not be run: %s' % (orvixinfo, run.error)
    if run.rc not in INVENTORY_STATUSES:
        return None, run, '%s failed (status %s): %s' % (orvixinfo, run.rc, run.message())
    try:
        document = json.loads(run.stdout)
    except ValueError:
        return None, run, '%s printed no JSON document: %s' % (orvixinfo, run.stdout[:200])
    problem = document_problem(document, verify)
    if problem:
        return None, run, '%s printed a document of an unexpected shape: %s' % (orvixinfo, problem)
    return document, run, None


def read_boards(action, task_vars, orvixinfo, boards, verify=False):
    """read_inventory for `boards` (None: every board; else a list of
    indices, one orvixinfo run each, merged into one document)."""
    if boards is None or len(boards) == 1:
        return read_inventory(action, task_vars, orvixinfo, boards[0] if boards else None, verify)
    documents = []
    for index in boards:
        document, run, error = read_inventory(action, task_vars, orvixinfo, index, verify)
        if error:
            return None, run, error
        documents.append(document)
    return merge_documents(documents), run, None


def merge_documents(documents):
    """One document from the documents of single boards: their boards in
    turn, and the status that orvixinfo gives a run over all of them."""
    merged = dict(documents[0])
    merged['boards'] = [board for document in documents for board in document['boards']]
    codes = [document['status']['code'] for document in documents]
    # A board that needs the upgrade, else an Orvix board, else none at all.
    for code in (1, 0, 2):
        if code in codes:
            merged['status'] = documents[codes.index(code)]['status']
            break
    return merged


def board_indices(value):
    """The `board` option as a sorted list of indices without repeats, or
    None for every board. Raises ValueError with the reason for anything
    but an index 0 to 7 (a whole number or its decimal text) or a list of
    them: 1.9, True or '1.0' name no board, and must never become board 1."""
    if value is None:
        return None
    values = value if isinstance(value, (list, tuple)) else [value]
    if not values:
        raise ValueError('board is an empty list; leave it out for every board')
    indices = set()
    for item in values:
        index = None
        if isinstance(item, int) and not isinstance(item, bool):
            index = item
        elif isinstance(item, str) and item.strip().isdigit() and item.strip().isascii():
            index = int(item.strip())
        if index is None or index not in BOARD_INDICES:
            raise ValueError('board must be an index 0 to 7 or a list of them, not %r' % (item,))
        indices.add(index)
    return sorted(indices)


# ---- the document's shape ----

def is_whole_number(value):
    return isinstance(value, int) and not isinstance(value, bool)


def is_text_or_none(value):
    return value is None or isinstance(value, str)


def list_of(value, check):
    return isinstance(value, list) and all(check(item) for item in value)


def document_problem(document, verify=False):
    """What is wrong with the shape of an orvixinfo document, as far as the
    modules read it, or None. Only the keys that the modules use are checked;
    keys added later are left alone."""
    if not isinstance(document, dict):
        return 'the document is not an object'
    status = document.get('status')
    if not isinstance(status, dict) or not is_whole_number(status.get('code')):
        return 'status.code is not a whole number'
    image_set = document.get('image_set')
    if image_set is not None and not (isinstance(image_set, dict)
                                      and is_text_or_none(image_set.get('text'))):
        return 'image_set is not an object with a text'
    boards = document.get('boards')
    if not isinstance(boards, list):
        return 'boards is %s, not a list' % json.dumps(boards)
    for position, board in enumerate(boards):
        problem = board_problem(board, verify)
        if problem:
            return 'boards[%d]: %s' % (position, problem)
    return None


def board_problem(board, verify):
    if not isinstance(board, dict):
        return 'not an object'
    index = board.get('index')
    if not is_whole_number(index) or index not in BOARD_INDICES:
        return 'index is %s, not a board index 0 to 7' % json.dumps(index)
    serial = board.get('serial_number')
    if serial is not None and not is_whole_number(serial):
        return 'serial_number is %s, not a whole number' % json.dumps(serial)
    if not isinstance(board.get('orvix'), bool):
        return 'orvix is not true or false'
    regions = board.get('regions')
    if regions is not None:
        if not list_of(regions, lambda region: isinstance(region, dict)):
            return 'regions is not a list of objects'
        for region in regions:
            version = region.get('version')
            if not (version is None or isinstance(version, str)
                    or (isinstance(version, dict) and is_text_or_none(version.get('text')))):
                return 'a region\'s version is neither a text nor an object with a text'
            if not is_text_or_none(region.get('label')):
                return 'a region\'s label is not a text'
    if board['orvix'] and board.get('error') is None:
        verdict = board.get('verdict')
        if not isinstance(verdict, dict):
            return 'verdict is %s, not an object' % json.dumps(verdict)
        if not isinstance(verdict.get('state'), str):
            return 'verdict.state is not a text'
        if verdict.get('regions') is not None and not list_of(verdict['regions'], is_whole_number):
            return 'verdict.regions is not a list of whole numbers'
        if not is_text_or_none(verdict.get('reason')) or not is_text_or_none(verdict.get('check')):
            return 'verdict.reason or verdict.check is not a text'
        if verify:
            return verify_problem(board)
    return None


def verify_problem(board):
    """The read-back's shape: the board's `verify` object, or per region a
    `contents` object (the two forms that orvixinfo --verify may give)."""
    check = board.get('verify')
    if isinstance(check, dict):
        if not isinstance(check.get('state'), str):
            return 'verify.state is not a text'
        if not list_of(check.get('regions'), lambda region: isinstance(region, dict)):
            return 'verify.regions is not a list of objects'
        return None
    if check is None and any(isinstance((region or {}).get('contents'), dict)
                             for region in board.get('regions') or []):
        return None
    return 'the board was not read back (no verify object): is this orvixinfo older than --verify?'


# ---- orvixup's log ----

PROGRAMMING_LINE = re.compile(r"^Programming \d+ (\d+) ")
FAILED_LINE = re.compile(r"^program: res=(-?\d+) '(.*)', press 'Enter' to continue\.$")


def failed_regions(log):
    """The regions that orvixup reports as failed, in log order:
    [{'region': 1, 'code': 70, 'error': 'KX_ERROR_FLASH_VERIFY. ...'}]."""
    failed = []
    region = None
    for line in log.splitlines():
        programming = PROGRAMMING_LINE.match(line)
        if programming:
            region = int(programming.group(1))
            continue
        failure = FAILED_LINE.match(line)
        if failure:
            failed.append({'region': region, 'code': int(failure.group(1)),
                           'error': failure.group(2)})
    return failed


# ---- boards ----

UP_TO_DATE = 'up to date'
AVAILABLE = 'upgrade available'
UPGRADE_FAILED = 'upgrade failed'
REFUSED = 'refused'
# The verdicts of a board that orvixup must write: one that needs the
# upgrade, and one whose earlier upgrade failed, was cut off, or whose
# contents differ from its image.
NEEDS_UPGRADE = (AVAILABLE, UPGRADE_FAILED)


def orvix_boards(document):
    return [board for board in document.get('boards') or [] if board.get('orvix')]


def verdict_state(board):
    verdict = board.get('verdict') or {}
    return verdict.get('state')


def version_text(version):
    return version.get('text') if isinstance(version, dict) else version


def region_versions(board):
    """[{'region': 1, 'version': '1.0.30.27', 'label': 'fx 20130612 30.27'}, ...]"""
    return [{'region': region.get('region'),
             'version': version_text(region.get('version')),
             'label': region.get('label')}
            for region in board.get('regions') or []]


def describe_verdict(board):
    """One line: 'up to date', 'upgrade available (regions 1, 2)', 'refused (driver)',
    'upgrade failed (reason)'."""
    verdict = board.get('verdict')
    if not verdict:
        return '-'
    state = verdict.get('state')
    if state == AVAILABLE and verdict.get('regions'):
        return '%s (regions %s)' % (state, ', '.join(str(r) for r in verdict['regions']))
    if state == REFUSED and verdict.get('check'):
        return '%s (%s)' % (state, verdict['check'])
    if state == UPGRADE_FAILED and verdict.get('reason'):
        return '%s (%s)' % (state, verdict['reason'])
    return state or '-'


# ---- the read-back ----

def read_back(board):
    """The read-back of a board read with --verify: {'state': 'matches' |
    'differs' | 'incomplete', 'regions': [...]}; None when it was not read back."""
    check = board.get('verify')
    if isinstance(check, dict):
        return check
    regions = [dict(region.get('contents'), region=region.get('region'), label=region.get('label'))
               for region in board.get('regions') or [] if isinstance(region.get('contents'), dict)]
    if not regions:
        return None
    results = [region.get('state') or region.get('result') for region in regions]
    state = ('differs' if 'differs' in results else
             'incomplete' if 'unread' in results else 'matches')
    return {'state': state, 'regions': [dict(region, result=result)
                                        for region, result in zip(regions, results)]}


def describe_read_back(check):
    """What differs, in a few words: 'region 1 differs (3 words, the first at 0x100)'."""
    if check is None:
        return 'not read back'
    if check.get('state') == 'matches':
        return 'every region matches'
    parts = []
    for region in check.get('regions') or []:
        result = region.get('result')
        if result == 'differs':
            words, offset = region.get('differing_words'), region.get('first_offset')
            detail = []
            if is_whole_number(words):
                detail.append('%d word%s' % (words, '' if words == 1 else 's'))
            if is_whole_number(offset):
                detail.append('the first at 0x%x' % offset)
            parts.append('region %s differs%s' % (region.get('region'),
                                                  ' (%s)' % ', '.join(detail) if detail else ''))
        elif result == 'unread':
            error = region.get('error') or {}
            parts.append('region %s unread (%s)' % (region.get('region'),
                                                    error.get('text') or error.get('code') or '?'))
    return ', '.join(parts) or str(check.get('state'))


# ---- the upgrade history ----

def history_argv(orvixinfo):
    return [orvixinfo, '--history', '--json']


def read_history(action, task_vars, orvixinfo):
    """Runs orvixinfo --history --json; returns (records, error message)."""
    run = run_program(action, task_vars, history_argv(orvixinfo))
    if run.error:
        return None, '%s could not be run: %s' % (orvixinfo, run.error)
    if run.rc != 0:
        return None, '%s --history failed (status %s): %s' % (orvixinfo, run.rc, run.message())
    try:
        document = json.loads(run.stdout)
    except ValueError:
        return None, '%s --history printed no JSON document' % orvixinfo
    records = document.get('records') if isinstance(document, dict) else None
    if not list_of(records, lambda record: isinstance(record, dict)):
        return None, '%s --history printed a document of an unexpected shape' % orvixinfo
    return records, None


def last_upgrade(records, board):
    """The last history record of the board (by serial number when the
    board has one, else by index), in a few keys; None when there is none."""
    serial = board.get('serial_number')
    if serial is not None:
        mine = [r for r in records if r.get('serial') == serial and not isinstance(r.get('serial'), bool)]
    else:
        mine = [r for r in records if r.get('board') == board.get('index')]
    if not mine:
        return None
    record = mine[-1]
    return {'time': record.get('time'), 'result': record_result(record),
            'image_set': record.get('image_set'), 'reached': record.get('reached')}


def record_result(record):
    """A history record's outcome: 'upgraded', 'region 1 verification failed',
    'refused (driver)', 'failed (KX_ERROR_...)', 'aborted', or the answer as it stands."""
    answer = record.get('answer')
    if answer == 'upgraded':
        regions = record.get('regions') if isinstance(record.get('regions'), list) else []
        failed = ['region %s %s' % (r.get('region'), r.get('result')) for r in regions
                  if isinstance(r, dict) and r.get('result') != 'programmed']
        return ', '.join(failed) if failed else 'upgraded'
    if answer == 'refused' and isinstance(record.get('check'), str):
        return 'refused (%s)' % record['check']
    if answer == 'failed' and isinstance(record.get('error'), dict):
        return 'failed (%s)' % record['error'].get('text')
    return answer if isinstance(answer, str) else 'unknown'
