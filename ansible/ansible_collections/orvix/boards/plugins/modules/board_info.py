#!/usr/bin/python
# The documentation of orvix.boards.board_info. The module runs as an action
# plugin (plugins/action/board_info.py), which runs orvixinfo through the
# host's own command module; nothing of this file runs on the host.

from __future__ import annotations

DOCUMENTATION = r'''
---
module: board_info
short_description: Read what every Orvix board of a host holds, and whether it needs the upgrade
description:
  - Runs C(orvixinfo --json) on the host and returns its document, schema 1
    (C(boards), C(image_set), C(status)).
  - Only reads; it never writes to a board, so check mode changes nothing and
    the module reports C(changed=false) always.
  - The programs run with the task's environment, so
    C(environment) can give a host its own C(MORVANTEX), C(KX_DEVICE_DIR) or
    C(PATH).
  - An C(orvixinfo) error (exit status 3, for example a board that stopped
    answering or a bad I(board)), or an C(orvixinfo) that cannot be run, fails
    the task with the program's message. Exit statuses 1 (a board is not up to
    date) and 2 (no Orvix board) are results, in RV(status).
  - A document whose shape is not what the module reads (C(boards) not a
    list, a C(verdict) that is not an object, an C(index) that is not a whole
    number 0 to 7) fails the task with a message that names the key.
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
  board:
    description:
      - Read only this board index (0 to 7), as C(orvixinfo --board), or the
        boards of a list of indices (one C(orvixinfo) run each, merged).
      - A whole number or its decimal text; anything else (C(1.9), C(true))
        fails the task and runs nothing.
      - Without it, every index that the library can open.
    type: raw
  verify:
    description:
      - Read every region back (C(orvixinfo --verify)) and compare it with the
        image that its label names; each board gains C(verify) with the result.
      - Costs as many requests as the read-back of an upgrade, per board.
    type: bool
    default: false
  history:
    description:
      - Also read the host's upgrade history (C(orvixinfo --history --json));
        each board gains C(last_upgrade), its last record.
      - A history that cannot be read is a warning, and C(last_upgrade) stays C(null).
    type: bool
    default: false
attributes:
  check_mode:
    support: full
    description: Runs in check mode as it does otherwise; it only reads.
  diff_mode:
    support: none
    description: Shows no differences.
  platform:
    support: full
    platforms: posix, windows
    description: Runs the program through the host's own command module.
notes:
  - C(orvixinfo) does not ask the driver to refresh its flash information;
    C(orvixup) does so before and after every upgrade.
  - The manual page orvixinfo(1) describes the JSON document key by key.
seealso:
  - module: orvix.boards.upgrade
'''

EXAMPLES = r'''
- name: Read the boards of a host
  orvix.boards.board_info:
  register: orvix_boards

- name: Name the boards that need the upgrade
  ansible.builtin.debug:
    msg: "board {{ item.index }} (s/n {{ item.serial_number }}): {{ item.verdict.state }}"
  loop: "{{ orvix_boards.boards | selectattr('orvix') }}"
  loop_control:
    label: "{{ item.index }}"

- name: Read board 1 with a program outside the PATH and a device folder of its own
  orvix.boards.board_info:
    orvixinfo: /opt/dedoda/bin/orvixinfo
    board: 1
  environment:
    KX_DEVICE_DIR: /run/orvix-devices

- name: Read boards 0 and 2 back and compare them with their images
  orvix.boards.board_info:
    board: [0, 2]
    verify: true
    history: true
  register: orvix_checked

- name: Read the boards of a Windows host
  orvix.boards.board_info:
    orvixinfo: C:\Program Files\Orvix\bin\orvixinfo.exe
'''

RETURN = r'''
boards:
  description:
    - One object per board found, in index order, with every key of
      C(orvixinfo)'s JSON document; what does not apply is C(null).
    - Keys include C(index), C(device_type) (C(code), C(name)), C(serial_number),
      C(orvix), C(driver_version), C(cpld_version), C(chip_word), C(chip_pair),
      C(variant_bits), C(flash_size), C(regions), C(firmware), C(verdict) and C(error).
    - With I(verify), C(verify) (C(state) C(matches), C(differs) or
      C(incomplete), and per region C(result), C(differing_words),
      C(first_offset) and C(error)).
    - With I(history), C(last_upgrade) (C(time), C(result) such as
      C(upgraded) or C(region 1 verification failed), C(image_set),
      C(reached) (C(simulator) or C(driver))), or C(null) when none is recorded.
    - A version is C(text) (such as C(1.0.32.29)) and C(numbers) (such as C([1, 0, 32, 29])).
  returned: success
  type: list
  elements: dict
  sample:
    - index: 0
      device_type: {code: 21, name: Orvix}
      serial_number: 1001
      orvix: true
      driver_version: {text: 2.9.1.0, numbers: [2, 9, 1, 0]}
      chip_pair: fx100-sx55
      regions:
        - {region: 1, module: pciflash1, version: {text: 1.0.30.27, numbers: [1, 0, 30, 27]},
           beta: null, date: "2013-06-12T00:00", label: fx 20130612 30.27}
      verdict: {state: upgrade available, regions: [1, 2, 4, 6], check: null, reason: null}
      error: null
  contains:
    verdict:
      description:
        - C(state) is C(up to date), C(upgrade available), C(upgrade failed) or C(refused);
          C(regions) names the regions that differ; for C(refused), C(check)
          names the check and C(reason) is C(orvixup)'s message on one line.
        - C(null) for boards of other types.
      type: dict
      returned: success
image_set:
  description: The image set that this C(orvixup) writes (C(text), C(version), C(regions)).
  returned: success
  type: dict
  sample:
    text: 20140825 1.0.32.29-4.5.0-4.11.0-1.16.1
    version: {text: 1.0.32.29, numbers: [1, 0, 32, 29]}
    regions: [{region: 1, label: fx 20110408 32.29}]
status:
  description:
    - C(orvixinfo)'s exit status and its name. C(0) C(up to date), C(1)
      C(upgrade needed), C(2) C(no Orvix board).
  returned: success
  type: dict
  sample: {code: 1, name: upgrade needed}
program:
  description: Name and version of C(orvixinfo) and of the library it uses.
  returned: success
  type: dict
  sample: {name: orvixinfo, version: 4.4.0, library: 4.4.0.0}
schema:
  description: The document's schema number.
  returned: success
  type: int
  sample: 1
rc:
  description:
    - The exit status of C(orvixinfo) when it failed (3, or another error); on
      success its exit status is RV(status.code).
  returned: when orvixinfo failed
  type: int
  sample: 3
'''

from ansible.module_utils.basic import AnsibleModule


def main():
    module = AnsibleModule(argument_spec={'orvixinfo': {'type': 'str', 'default': 'orvixinfo'},
                                          'board': {'type': 'raw'},
                                          'verify': {'type': 'bool', 'default': False},
                                          'history': {'type': 'bool', 'default': False}},
                           supports_check_mode=True)
    module.fail_json(msg='orvix.boards.board_info runs as an action plugin; '
                         'call it by its full name from a playbook')


if __name__ == '__main__':
    main()
