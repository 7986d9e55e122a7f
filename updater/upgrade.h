// The upgrade of one Orvix board: the checks of driver, board and images, the
// flash report before, the operator's confirmation, the five regions, and the
// flash report after.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "dedoda.h"
#include "history/upgrade_record.h"
#include "updater/board_checks.h"
#include "updater/flash_contents.h"

namespace orvixup {

// How the upgrade of a board ended, for the history.
enum class UpgradeEnd {
  failed,    // a library call failed before the question (error_code)
  refused,   // a check refused the board (refusal)
  aborted,   // the operator did not answer 'y'
  upgraded,  // every planned region was handed to the driver
  started,   // the operator said yes; no region has been written yet
};

// One planned region after its programming call.
struct RegionOutcome {
  int region = 0;
  int code = KX_OK;       // program_flash_region's result
  int program_code = -1;  // the programming request's own code (-1: not sent)
};

struct UpgradeResult {
  int status = -1;             // 0 when the programming step was reached, else -1
  bool region_failed = false;  // a region failed to program or verify
  UpgradeEnd end = UpgradeEnd::failed;
  int error_code = KX_OK;                 // failed: the failing call's code
  std::optional<Refusal> refusal;         // refused: the check and its text
  std::optional<int> driver_version;      // once read (driver form)
  std::optional<FlashContents> before;    // the flash contents before the question
  std::optional<FlashContents> after;     // the flash contents after the upgrade
  std::vector<RegionOutcome> regions;     // upgraded: in programming order
  std::optional<history::Reach> reached;  // what answered for the board, once known
};

// Called once the operator said yes, before the first region is written,
// with the result so far (end UpgradeEnd::started).
using ProgrammingStart = std::function<void(const UpgradeResult&)>;

// Upgrades the board behind `kx` (left open for the caller to close).
// `verify` turns the read-back of every region on.
UpgradeResult upgrade_board(kx_handle* kx, bool verify, const ProgrammingStart& on_start = {});

}  // namespace orvixup
