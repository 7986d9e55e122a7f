// The upgrade of one Orvix board: the checks of driver, board and images, the
// flash report before, the operator's confirmation, the five regions, and the
// flash report after.
#pragma once

#include "dedoda.h"

namespace orvixup {

struct UpgradeResult {
  int status = -1;             // 0 when the programming step was reached, else -1
  bool region_failed = false;  // a region failed to program or verify
};

// Upgrades the board behind `kx` (left open for the caller to close).
// `verify` turns the read-back of every region on.
UpgradeResult upgrade_board(kx_handle* kx, bool verify);

}  // namespace orvixup
