// The history record of one board that orvixup handed to the upgrade, and
// appending it to the upgrade history.
#pragma once

#include <cstdio>

#include "history/upgrade_record.h"
#include "updater/upgrade.h"

namespace orvixup {

// What answers for the board behind `kx`: a simulator (the shared-memory
// simulator, or a device endpoint of orvixsim standing in for the driver),
// or the board's driver.
history::Reach board_reach(const kx_handle* kx);

// The record of board `board` (serial number `serial`) after `result`;
// `exit_status` is the run's exit status as it stands after this board. The
// time and host are left for the caller.
history::UpgradeRecord make_record(int board, int serial, const UpgradeResult& result,
                                   int exit_status);

// Appends the record of the board to the history (ORVIX_HISTORY, or the
// system's place). A history that cannot be written costs one warning line
// on `warnings` for the whole run and changes nothing else.
void record_upgrade(int board, int serial, const UpgradeResult& result, int exit_status,
                    std::FILE* warnings = stderr);

}  // namespace orvixup
