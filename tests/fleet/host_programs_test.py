#!/usr/bin/env python3
# The controller-side pieces of orvix.boards that the fleet runs cannot
# reach from here: the command line that a Windows host's win_command gets,
# and the failed regions read from orvixup's log.
#   host_programs_test.py <checkout>/ansible

import sys
import unittest

sys.dont_write_bytecode = True  # nothing written beside the sources

sys.path.insert(0, sys.argv.pop(1))
from ansible_collections.orvix.boards.plugins.plugin_utils.host_programs import (  # noqa: E402
    command_module_call, failed_regions)


class CommandModuleCall(unittest.TestCase):
    def test_posix_hosts_get_the_arguments_as_a_list_windows_hosts_one_quoted_command_line(self):
        argv = [r'C:\Program Files\Orvix\orvixup.exe', '--yes', 'PCI,card:1']
        self.assertEqual(command_module_call(False, argv),
                         ('ansible.builtin.command', {'argv': argv}))
        cases = [
            (argv, r'"C:\Program Files\Orvix\orvixup.exe" --yes PCI,card:1'),
            ([r'C:\Orvix\orvixinfo.exe', '--json', '--board', '2'],
             r'C:\Orvix\orvixinfo.exe --json --board 2'),
            # A quote in a path; a backslash before the closing quote.
            ([r'C:\Odd "name"\bin\orvixinfo.exe', '--json'],
             r'"C:\Odd \"name\"\bin\orvixinfo.exe" --json'),
            (['orvixinfo.exe', 'C:\\a folder\\'], r'orvixinfo.exe "C:\a folder\\"'),
        ]
        for program_argv, line in cases:
            with self.subTest(line=line):
                self.assertEqual(command_module_call(True, program_argv),
                                 ('ansible.windows.win_command', {'_raw_params': line}))


class FailedRegions(unittest.TestCase):
    def test_each_failure_is_named_with_the_region_being_programmed(self):
        log = (
            "Programming 10 1 1.0.32.29 4194304 'fx 20110408 32.29'\n"
            "FAIL> map:1 0x00000100: 0x12345678 != 0xedcba987\n"
            "\n\nERROR: Programming of firmware failed. Please retry executing this program\n"
            "program: res=70 'KX_ERROR_FLASH_VERIFY. Verify of the flash after programming failed.', "
            "press 'Enter' to continue.\n"
            "Programming 10 2 1.0.32.29 4194304 's1 20140731 1.16.1'\n"
            "Programming 10 6 1.0.32.29 4194304 'sx 20120416 4.11'\n"
            "program: res=163 'KX_ERROR_FLASH_WRITE. Flash write failed.', press 'Enter' to continue.\n"
            "pciflash6      :  1.0.32.29 2012/04/16 10:00 sx 20120416 4.11\n")
        self.assertEqual(failed_regions(log), [
            {'region': 1, 'code': 70,
             'error': 'KX_ERROR_FLASH_VERIFY. Verify of the flash after programming failed.'},
            {'region': 6, 'code': 163, 'error': 'KX_ERROR_FLASH_WRITE. Flash write failed.'},
        ])
        self.assertEqual(failed_regions("Programming 10 1 1.0.32.29 4194304 'fx'\n"), [])


if __name__ == '__main__':
    unittest.main()
