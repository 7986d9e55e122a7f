// orvixinfo --verify: every region that orvixup writes, read back with the
// upgrade's own read-back (updater/region_readback.h) and compared with the
// built-in image that the region's label names. Only flash read requests are
// sent; nothing is written to the board.
#pragma once

#include <atomic>
#include <optional>

#include "dedoda.h"
#include "orvixinfo/inventory.h"
#include "updater/flash_contents.h"
#include "updater/image_set.h"

namespace orvixinfo {

// Reads back the regions of board `board` (its flash contents as the driver
// reported them give each region's label). A read request that fails makes
// its region unread and sets `error` (the first one); one left unanswered up
// to its limit makes every later region unread with the same code, and
// nothing more is sent. `stop`, once set, ends the read-back at its next
// progress point (BoardVerify::stopped).
BoardVerify verify_board(kx_handle* kx, int board, const orvixup::FlashContents& contents,
                         const orvixup::ImageSet& set, const std::atomic<bool>* stop,
                         std::optional<InventoryError>& error);

}  // namespace orvixinfo
