# A fleet of simulated hosts on this machine for the tests of the Ansible
# collection orvix.boards: every host is its own inventory entry with its own
# orvixsim (its own KX_SIM_NAMESPACE and device folder, flash=FILE), one host
# is reached over SSH (an sshd that the fleet starts on 127.0.0.1 with keys it
# makes), the others over the local connection. Everything it starts ends
# with it (and with this process, through the parent-death signal), and its
# temporary folder is removed.

import ctypes
import getpass
import hashlib
import json
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
READY_LIMIT_S = 30
STOP_LIMIT_S = 10
PLAYBOOK_LIMIT_S = 900

PR_SET_PDEATHSIG = 1


def die_with_parent():
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def wait_for_line(path, text, process, limit_s=READY_LIMIT_S):
    """Waits until the log file `path` holds `text` (the process's own
    readiness line); fails when the process ends first or the limit passes."""
    deadline = time.monotonic() + limit_s
    while time.monotonic() < deadline:
        with open(path, encoding='utf-8', errors='replace') as log:
            if text in log.read():
                return
        if process.poll() is not None:
            break
        time.sleep(0.02)
    with open(path, encoding='utf-8', errors='replace') as log:
        raise RuntimeError('%s did not become ready (status %s):\n%s'
                           % (process.args[0], process.poll(), log.read()))


def stop(process):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(STOP_LIMIT_S)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def sha256(path):
    with open(path, 'rb') as data:
        return hashlib.sha256(data.read()).hexdigest()


class Host:
    """One inventory host: its simulator and the environment of its programs."""

    def __init__(self, name, boards, shared_memory=False, ssh=False, variables=None):
        self.name = name
        self.variables = variables or {}  # more inventory variables of the host
        # One orvixsim board setting per board; the word "current" in a
        # setting starts the board with this release's image set.
        self.boards = boards
        self.shared_memory = shared_memory
        self.ssh = ssh
        self.flash_files = []         # one per board, in board order
        self.environment = {}
        self.process = None


class Fleet:
    def __init__(self, programs, hosts):
        self.programs = programs      # orvixsim, orvixup, orvixinfo, current_flash, collections
        self.hosts = hosts
        self.root = tempfile.mkdtemp(prefix='orvix-fleet-')
        self.sshd = None
        self.made_privsep_dir = False
        self.ssh_port = None

    # ---- start and stop ----

    def __enter__(self):
        try:
            for host in self.hosts:
                self._start_host(host)
            if any(host.ssh for host in self.hosts):
                self._start_sshd()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        for host in self.hosts:
            if host.process:
                stop(host.process)
        if self.sshd:
            stop(self.sshd)
        if self.made_privsep_dir:
            try:
                os.rmdir('/run/sshd')
            except OSError:
                pass
        shutil.rmtree(self.root, ignore_errors=True)

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def _start_host(self, host):
        folder = self.path(host.name)
        devices = os.path.join(folder, 'devices')
        os.makedirs(devices, mode=0o700)
        for k, board in enumerate(host.boards):
            flash = os.path.join(folder, 'flash%d.bin' % k)
            if 'current' in board:
                # A board that already holds this release's image set.
                subprocess.run([self.programs['current_flash'], flash], check=True, timeout=60)
            host.flash_files.append(flash)
        namespace = 'fleet%d%s' % (os.getpid(), host.name)
        bin_dirs = [os.path.dirname(self.programs[name]) for name in ('orvixinfo', 'orvixup')]
        host.environment = {
            'KX_SIM_NAMESPACE': namespace,
            'KX_DEVICE_DIR': devices,
            'PATH': ':'.join(bin_dirs + ['/usr/bin', '/bin']),
            'ORVIX_HISTORY': os.path.join(folder, 'history.jsonl'),  # each host its own
        }
        self._start_simulator(host)

    def _start_simulator(self, host):
        if not host.boards:  # a host without boards has no simulator
            return
        settings = []
        for board, flash in zip(host.boards, host.flash_files):
            board = board.replace('current', '').strip(',')
            settings += ['--board', ','.join(filter(None, [board, 'flash=' + flash]))]
        environment = dict(os.environ, KX_SIM_NAMESPACE=host.environment['KX_SIM_NAMESPACE'],
                           KX_DEVICE_DIR=host.environment['KX_DEVICE_DIR'])
        front = [] if host.shared_memory else ['--device-dir', host.environment['KX_DEVICE_DIR']]
        log = self.path(host.name, 'orvixsim.log')
        with open(log, 'w') as output:
            host.process = subprocess.Popen([self.programs['orvixsim']] + front + settings,
                                            stdout=output, stderr=subprocess.STDOUT,
                                            stdin=subprocess.DEVNULL, env=environment,
                                            preexec_fn=die_with_parent)
        wait_for_line(log, 'orvixsim: ready', host.process)

    def restart(self, name, boards):
        """Stops the host's simulator and starts it again on the same flash
        files with other board settings, as after a power cycle."""
        host = self.host(name)
        stop(host.process)
        host.boards = boards
        self._start_simulator(host)

    def history(self, name):
        """The host's upgrade history records."""
        path = self.host(name).environment['ORVIX_HISTORY']
        if not os.path.exists(path):
            return []
        with open(path, encoding='utf-8') as records:
            return [json.loads(line) for line in records if line.strip()]

    def _start_sshd(self):
        folder = self.path('ssh')
        os.makedirs(folder, mode=0o700)
        for key in ('host_key', 'client_key'):
            subprocess.run(['ssh-keygen', '-q', '-t', 'ed25519', '-N', '', '-f',
                            os.path.join(folder, key)], check=True, timeout=60)
        shutil.copy(os.path.join(folder, 'client_key.pub'), os.path.join(folder, 'authorized_keys'))
        if os.geteuid() == 0 and not os.path.isdir('/run/sshd'):
            os.makedirs('/run/sshd', mode=0o755)  # sshd's privilege separation folder
            self.made_privsep_dir = True
        sshd = shutil.which('sshd') or '/usr/sbin/sshd'
        for _ in range(3):  # another program may take the free port first
            port = free_port()
            config = os.path.join(folder, 'sshd_config')
            with open(config, 'w') as out:
                out.write('\n'.join([
                    'Port %d' % port, 'ListenAddress 127.0.0.1',
                    'HostKey ' + os.path.join(folder, 'host_key'),
                    'PidFile ' + os.path.join(folder, 'sshd.pid'),
                    'AuthorizedKeysFile ' + os.path.join(folder, 'authorized_keys'),
                    'PasswordAuthentication no', 'KbdInteractiveAuthentication no',
                    'UsePAM no', 'StrictModes no', 'PermitRootLogin prohibit-password',
                    'Subsystem sftp internal-sftp', '']))
            log = os.path.join(folder, 'sshd.log')
            with open(log, 'w') as output:
                self.sshd = subprocess.Popen([sshd, '-D', '-e', '-f', config], stdout=output,
                                             stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                             preexec_fn=die_with_parent)
            try:
                wait_for_line(log, 'Server listening on 127.0.0.1 port %d' % port, self.sshd)
                self.ssh_port = port
                return
            except RuntimeError:
                stop(self.sshd)
        raise RuntimeError('sshd did not start')

    # ---- inventory and runs ----

    def inventory(self, order=None):
        """Writes an inventory of the hosts (in `order`, names) and returns its path."""
        hosts = {}
        for host in (self.host(name) for name in (order or [h.name for h in self.hosts])):
            entry = dict(host.variables, orvix_environment=host.environment)
            if host.ssh:
                entry.update({
                    'ansible_connection': 'ssh',
                    'ansible_host': '127.0.0.1',
                    'ansible_port': self.ssh_port,
                    'ansible_user': getpass.getuser(),
                    'ansible_ssh_private_key_file': self.path('ssh', 'client_key'),
                    'ansible_ssh_common_args': '-o UserKnownHostsFile=/dev/null '
                                               '-o StrictHostKeyChecking=no -o BatchMode=yes',
                    # This host names its programs; the others find them on the PATH.
                    'orvix_orvixinfo': self.programs['orvixinfo'],
                    'orvix_orvixup': self.programs['orvixup'],
                })
            else:
                entry['ansible_connection'] = 'local'
            hosts[host.name] = entry
        document = {'all': {'hosts': hosts, 'vars': {
            'ansible_python_interpreter': '/usr/bin/python3',
            'ansible_remote_tmp': self.path('remote-tmp'),
        }}}
        path = self.path('inventory-%d.yml' % len(os.listdir(self.root)))
        with open(path, 'w') as out:
            json.dump(document, out)  # JSON is YAML
        return path

    def host(self, name):
        return next(host for host in self.hosts if host.name == name)

    def flash_hashes(self):
        return {(host.name, k): sha256(path)
                for host in self.hosts for k, path in enumerate(host.flash_files)}

    def playbook(self, playbook, inventory, extra_vars=None, check=False, forks=5,
                 limit_s=PLAYBOOK_LIMIT_S):
        """Runs ansible-playbook with the JSON callback; returns
        (status, results, stats, seconds): results[task name][host] is the
        task's result on that host, over every batch (role tasks by their
        own name)."""
        environment = dict(os.environ,
                           ANSIBLE_COLLECTIONS_PATH=self.programs['collections'],
                           ANSIBLE_HOME=self.path('ansible-home'),
                           ANSIBLE_LOCAL_TEMP=self.path('ansible-local'),
                           ANSIBLE_STDOUT_CALLBACK='fleet_results',
                           ANSIBLE_CALLBACK_PLUGINS=os.path.join(HERE, 'callback_plugins'),
                           ANSIBLE_HOST_KEY_CHECKING='False',
                           ANSIBLE_SSH_ARGS='-o ControlMaster=no',
                           ANSIBLE_RETRY_FILES_ENABLED='False',
                           ANSIBLE_NOCOLOR='1',
                           ANSIBLE_FORKS=str(forks),
                           PYTHONDONTWRITEBYTECODE='1')
        command = ['ansible-playbook', '-i', inventory, playbook]
        if extra_vars:
            command += ['-e', json.dumps(extra_vars)]
        if check:
            command.append('--check')
        started = time.monotonic()
        # A group of its own: a run past its limit ends with its workers and
        # the programs they started.
        process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   text=True, env=environment, cwd=self.root,
                                   stdin=subprocess.DEVNULL, start_new_session=True,
                                   preexec_fn=die_with_parent)
        try:
            stdout, stderr = process.communicate(timeout=limit_s)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.communicate()
            raise
        run = subprocess.CompletedProcess(command, process.returncode, stdout, stderr)
        seconds = time.monotonic() - started
        try:
            document = json.loads(run.stdout)
        except ValueError:
            raise RuntimeError('ansible-playbook printed no JSON (status %d):\n%s\n%s'
                               % (run.returncode, run.stdout, run.stderr))
        return run.returncode, document['tasks'], document['stats'], seconds


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.bind(('127.0.0.1', 0))
        return probe.getsockname()[1]


def orvixinfo_document(fleet, host):
    """What orvixinfo --json prints for the host, run here directly."""
    environment = dict(os.environ, **host.environment)
    run = subprocess.run([fleet.programs['orvixinfo'], '--json'], capture_output=True, text=True,
                         env=environment, timeout=60, stdin=subprocess.DEVNULL)
    return run.returncode, json.loads(run.stdout)
