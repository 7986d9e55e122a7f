// The report of what the board's flash holds, with the version rules that
// stop an upgrade: too old a driver, a driver release unfit for programming,
// and a board logic (cpld) version below 2.
#pragma once

#include "dedoda.h"
#include "updater/flash_contents.h"

namespace orvixup {

// Walks every module of every device through `version_status` and prints one
// line per flash image ("pciflash..." modules). Returns true when the walk
// ended normally, false when a rule stopped it or a call failed (the reason
// is printed). Prints to standard output only.
bool report_flash_contents(kx_handle* kx, VersionStatusFn version_status = kx_version_status);

// Prints the report of a walk that ended at its first broken rule
// (read_flash_contents with WalkEnd::at_first_rule); the same result.
bool print_flash_report(const FlashContents& contents);

}  // namespace orvixup
