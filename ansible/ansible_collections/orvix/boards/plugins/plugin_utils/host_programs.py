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

# What both modules take.
COMMON_OPTIONS = {
    'orvixinfo': {'type': 'str', 'default': 'orvixinfo'},
    'board': {'type': 'int'},
}

# orvixinfo's exit statuses that are results; 3 (and anything else) is an error.
INVENTORY_STATUSES = (0, 1, 2)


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


def inventory_argv(orvixinfo, board):
    argv = [orvixinfo, '--json']
    if board is not None:
        argv += ['--board', str(board)]
    return argv


def read_inventory(action, task_vars, orvixinfo, board):
    """Runs orvixinfo --json; returns (document, run, error message)."""
    run = run_program(action, task_vars, inventory_argv(orvixinfo, board))
    if run.error:
        return None, run, '%s could not be run: %s' % (orvixinfo, run.error)
    if run.rc not in INVENTORY_STATUSES:
        return None, run, '%s failed (status %s): %s' % (orvixinfo, run.rc, run.message())
    try:
        document = json.loads(run.stdout)
    except ValueError:
        return None, run, '%s printed no JSON document: %s' % (orvixinfo, run.stdout[:200])
    return document, run, None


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

def orvix_boards(document):
    return [board for board in document.get('boards', []) if board.get('orvix')]


def verdict_state(board):
    verdict = board.get('verdict') or {}
    return verdict.get('state')


def region_versions(board):
    """[{'region': 1, 'version': '1.0.30.27', 'label': 'fx 20130612 30.27'}, ...]"""
    return [{'region': region.get('region'),
             'version': (region.get('version') or {}).get('text'),
             'label': region.get('label')}
            for region in board.get('regions') or []]


def describe_verdict(board):
    """One line: 'up to date', 'upgrade available (regions 1, 2)', 'refused (driver)'."""
    verdict = board.get('verdict')
    if not verdict:
        return '-'
    state = verdict.get('state')
    if state == 'upgrade available' and verdict.get('regions'):
        return '%s (regions %s)' % (state, ', '.join(str(r) for r in verdict['regions']))
    if state == 'refused' and verdict.get('check'):
        return '%s (%s)' % (state, verdict['check'])
    return state or '-'
