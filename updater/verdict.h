// Whether a board needs this release's upgrade, decided with the upgrade's
// own checks in the upgrade's order, without writing anything.
#pragma once

#include <optional>
#include <vector>

#include "updater/board_checks.h"
#include "updater/flash_contents.h"
#include "updater/image_set.h"

namespace orvixup {

// What the upgrade reads from a board before it asks the operator.
struct BoardFacts {
  int driver_version = 0;  // KX_QUERY_VERSION_DRIVER, driver form
  int chip_pair = 0;       // KX_QUERY_HW_EPLDTYPE
  int flash_size = 0;      // KX_QUERY_HW_FLASHSIZE
  int card_options = 0;    // KX_QUERY_HW_CARDOPTIONS
};

enum class VerdictKind { up_to_date, upgrade_available, refused };

// "up to date", "upgrade available", "refused"
const char* verdict_name(VerdictKind kind);

struct Verdict {
  VerdictKind kind = VerdictKind::refused;
  std::optional<Refusal> refusal;  // set when refused
  std::vector<int> regions;        // planned regions whose contents differ from the image set
};

// A planned region holds the image set when the driver reports its module
// ("pciflash<region>") with the package version and the label that the
// upgrade writes. `contents` must come from a complete walk.
Verdict judge_board(const BoardFacts& facts, const ImageSet& set, const FlashContents& contents);

}  // namespace orvixup
