#!/usr/bin/python
# The documentation of orvix.boards.upgrade. The module runs as an action
# plugin (plugins/action/upgrade.py), which runs orvixinfo and orvixup
# through the host's own command module; nothing of this file runs on the
# host.

from __future__ import annotations

DOCUMENTATION = r'''
---
module: upgrade
short_description: Upgrade the configuration flash of the Orvix boards of a host that need it
description:
  - Reads the host's boards with C(orvixinfo --json) first. When every Orvix
    board is up to date it reports C(ok), C(changed=false), and runs nothing else.
  - Otherwise it runs C(orvixup --yes PCI,card:N) for every Orvix board whose
    verdict is C(upgrade available) or C(upgrade failed) (its last upgrade
    failed or was cut off, or its contents differ), one board after the other,
    so a board that is up to date is never rewritten and one whose upgrade
    failed is repaired by the next run. C(--yes) answers C(orvixup)'s question
    and never waits for Enter. Then it reads the boards again and returns each
    board's verdict and region versions before and after, with C(orvixup)'s log.
  - With I(verify), it then reads each written board back with
    C(orvixinfo --verify --board N) and fails when a region differs or could
    not be read, whatever C(orvixup) said.
  - In check mode it reads the boards only, reports C(changed) when a board
    needs the upgrade, names the boards (and says that each would be read
    back), and writes nothing; a board that would be refused fails the
    prediction as it would fail the upgrade.
  - It fails when C(orvixup) exits with status 1 (a flash region failed to
    program or to verify; the message names the regions, from the log), when
    an upgraded board is still not up to date afterwards, when C(orvixup) ends
    otherwise with an error, when a board is refused (with I(refused=fail)),
    when no Orvix board is found, and when C(orvixinfo) fails or cannot be run.
    With I(refused=fail), the other boards of the host are still upgraded
    before the task fails.
  - The new images take effect only after the host has been switched off and on.
  - The programs run with the task's environment, so C(environment) can give a
    host its own C(MORVANTEX), C(KX_DEVICE_DIR) or C(PATH).
  - Works on POSIX hosts (through C(ansible.builtin.command)) and on Windows
    hosts reached over WinRM or over SSH with PowerShell (through
    C(ansible.windows.win_command), so the collection C(ansible.windows) must be
    installed on the controller for them).
version_added: 1.0.0
author:
  - The dedoda developers
options:
  orvixinfo:
    description:
      - Path of C(orvixinfo) on the host, or a name to look up on the host's C(PATH).
    type: str
    default: orvixinfo
  orvixup:
    description:
      - Path of C(orvixup) on the host, or a name to look up on the host's C(PATH).
    type: str
    default: orvixup
  board:
    description:
      - Upgrade only this board index (0 to 7), or the boards of a list of indices.
      - A whole number or its decimal text; anything else (C(1.9), C(true))
        fails the task and runs nothing.
      - Without it, every Orvix board of the host that needs the upgrade.
    type: raw
  verify:
    description:
      - Read each written board back (C(orvixinfo --verify)) after the upgrade;
        a board that does not hold its image fails the task.
    type: bool
    default: false
  history:
    description:
      - After the upgrade, read the host's upgrade history; each written
        board's entry gains C(last_upgrade), the record that C(orvixup) wrote.
    type: bool
    default: false
  refused:
    description:
      - What a board that C(orvixup)'s checks refuse (old driver, Vexa variant,
        other chip pair, old CPLD) does to the task.
      - C(fail) fails the task with C(orvixup)'s reason.
      - C(skip) leaves the board as it is and lists it in the result only.
    type: str
    choices: [fail, skip]
    default: fail
attributes:
  check_mode:
    support: full
    description: Reads the boards and predicts the change; writes nothing.
  diff_mode:
    support: none
    description: Shows no differences.
  platform:
    support: full
    platforms: posix, windows
    description: Runs the programs through the host's own command module.
notes:
  - A whole upgrade of one board sends over five million requests to the board
    (every region is read back word by word); on a real board the flash
    information refresh before and after takes about 30 s each.
  - Use the role C(orvix.boards.rollout) and the playbook
    C(orvix.boards.rollout) to roll the upgrade out in batches.
seealso:
  - module: orvix.boards.board_info
'''

EXAMPLES = r'''
- name: Upgrade every Orvix board of the host that needs it
  orvix.boards.upgrade:
  register: orvix_upgrade

- name: Show which boards were upgraded and how long each took
  ansible.builtin.debug:
    msg: "board {{ item.index }}: {{ item.verdict_before }} -> {{ item.verdict_after }} in {{ item.seconds }} s"
  loop: "{{ orvix_upgrade.boards | selectattr('upgraded') }}"
  loop_control:
    label: "{{ item.index }}"

- name: Say what would be upgraded, writing nothing
  orvix.boards.upgrade:
  check_mode: true

- name: Upgrade boards 0 and 1, and read each back
  orvix.boards.upgrade:
    board: [0, 1]
    verify: true

- name: Upgrade board 2 only, leaving refused boards alone
  orvix.boards.upgrade:
    board: 2
    refused: skip
    orvixinfo: /opt/dedoda/bin/orvixinfo
    orvixup: /opt/dedoda/bin/orvixup
  environment:
    KX_DEVICE_DIR: /run/orvix-devices

- name: Upgrade the boards of a Windows host
  orvix.boards.upgrade:
    orvixinfo: C:\Program Files\Orvix\bin\orvixinfo.exe
    orvixup: C:\Program Files\Orvix\bin\orvixup.exe
'''

RETURN = r'''
msg:
  description: What was done, would be done (check mode), or why the task failed.
  returned: always
  type: str
  sample: "board 1 (s/n 1002): flash region 1 (KX_ERROR_FLASH_VERIFY. Verify of the flash after programming failed.) failed"
image_set:
  description: The image set that this C(orvixup) writes.
  returned: when orvixinfo ran
  type: str
  sample: 20140825 1.0.32.29-4.5.0-4.11.0-1.16.1
upgraded:
  description: The indices of the boards that C(orvixup) was run for.
  returned: always
  type: list
  elements: int
  sample: [1]
seconds:
  description: The time that the C(orvixup) runs took together, in seconds.
  returned: always
  type: float
  sample: 14.2
boards:
  description: One entry per Orvix board of the host (or of I(board)), in index order.
  returned: when orvixinfo ran
  type: list
  elements: dict
  contains:
    index:
      description: Board index.
      type: int
      returned: always
    serial_number:
      description: Serial number.
      type: int
      returned: always
    verdict_before:
      description: C(up to date), C(upgrade available), C(upgrade failed) or C(refused), before the upgrade.
      type: str
      returned: always
    verdict_after:
      description: The verdict read after the upgrade; C(null) when nothing ran.
      type: str
      returned: always
    regions_needed:
      description: The regions that differed before the upgrade.
      type: list
      elements: int
      returned: always
    reason:
      description: For a refused board, C(orvixup)'s reason on one line; else C(null).
      type: str
      returned: always
    regions_before:
      description: Every flash region as the driver reports it before, C(region), C(version) (text) and C(label).
      type: list
      elements: dict
      returned: always
      sample: [{region: 1, version: 1.0.30.27, label: fx 20130612 30.27}]
    regions_after:
      description: The same after the upgrade; C(null) when nothing ran.
      type: list
      elements: dict
      returned: always
    upgraded:
      description: Whether C(orvixup) was run for this board.
      type: bool
      returned: always
    rc:
      description: C(orvixup)'s exit status (0 upgraded, 1 a region failed); C(null) when it did not run.
      type: int
      returned: always
    seconds:
      description: How long C(orvixup) ran for this board, in seconds; C(null) when it did not run.
      type: float
      returned: always
    failed_regions:
      description: The regions that C(orvixup) reported as failed, with the library's error code and text.
      type: list
      elements: dict
      returned: always
      sample: [{region: 1, code: 70, error: "KX_ERROR_FLASH_VERIFY. Verify of the flash after programming failed."}]
    read_back:
      description:
        - With I(verify), what the read-back found after the upgrade (C(state)
          C(matches), C(differs) or C(incomplete), and per region C(result),
          C(differing_words), C(first_offset), C(error)); else C(null).
      type: dict
      returned: always
    last_upgrade:
      description: With I(history), the board's last history record after the upgrade (C(time), C(result), C(image_set), C(reached)).
      type: dict
      returned: when the board was upgraded with I(history)
    log:
      description: C(orvixup)'s log (its standard output); C(null) when it did not run.
      type: str
      returned: always
    errors:
      description: C(orvixup)'s standard error (the texts of failed library calls); C(null) when it did not run.
      type: str
      returned: always
rc:
  description: The exit status of C(orvixinfo) when it failed.
  returned: when orvixinfo failed
  type: int
'''

from ansible.module_utils.basic import AnsibleModule


def main():
    module = AnsibleModule(argument_spec={'orvixinfo': {'type': 'str', 'default': 'orvixinfo'},
                                          'orvixup': {'type': 'str', 'default': 'orvixup'},
                                          'board': {'type': 'raw'},
                                          'verify': {'type': 'bool', 'default': False},
                                          'history': {'type': 'bool', 'default': False},
                                          'refused': {'type': 'str', 'default': 'fail',
                                                      'choices': ['fail', 'skip']}},
                           supports_check_mode=True)
    module.fail_json(msg='orvix.boards.upgrade runs as an action plugin; '
                         'call it by its full name from a playbook')


if __name__ == '__main__':
    main()
