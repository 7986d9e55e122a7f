// Whether a board needs this release's upgrade, decided with the upgrade's
// own checks in the upgrade's order, without writing anything.
#pragma once

#include <optional>
#include <string>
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

// upgrade_failed is never given by judge_board: orvixinfo gives it from the
// upgrade history or from reading the flash back.
enum class VerdictKind { up_to_date, upgrade_available, refused, upgrade_failed };

// "up to date", "upgrade available", "refused", "upgrade failed"
const char* verdict_name(VerdictKind kind);

struct Verdict {
  VerdictKind kind = VerdictKind::refused;
  std::optional<Refusal> refusal;  // set when refused
  std::vector<int> regions;        // planned regions whose contents differ from the image set
  std::string finding;             // upgrade failed: what was found, and where
};

// True when planned region `k` (a row of kRegionPlan) holds its image: the
// driver reports its module ("pciflash<region>") with the package version
// and the label that the upgrade writes.
bool region_holds_image(const FlashContents& contents, const ImageSet& set, int k);

// The upgrade's checks in the upgrade's order, then every planned region
// compared with the image set (region_holds_image). Each refusal is the one
// orvixup would print. `contents` must come from a complete walk.
Verdict judge_board(const BoardFacts& facts, const ImageSet& set, const FlashContents& contents);

}  // namespace orvixup
