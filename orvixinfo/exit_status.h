// orvixinfo's exit statuses, which scripts tell apart without reading text.
#pragma once

#include <vector>

#include "orvixinfo/inventory.h"

namespace orvixinfo {

enum ExitStatus : int {
  kAllUpToDate = 0,  // every Orvix board found is up to date
  kUpgradeNeeded =
      1,  // at least one Orvix board is not (upgrade available, refused or upgrade failed)
  kNoOrvixBoard = 2,  // no Orvix board (boards of other types alone count as none)
  kError = 3,         // bad argument, a board that stopped answering, output failure
};

// The status of an inventory; an error wins over every other status.
ExitStatus inventory_status(const std::vector<BoardInfo>& boards);

// "up to date", "upgrade needed", "no Orvix board", "error"
const char* status_name(ExitStatus status);

}  // namespace orvixinfo
