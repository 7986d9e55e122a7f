// What the driver reports about the board's modules (driver, board logic,
// flash regions), read through the version walk of kx_version_status, with
// the version rules of the upgrade applied on the way.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "dedoda.h"
#include "updater/board_checks.h"
#include "updater/version_fields.h"

namespace orvixup {

// The call that delivers one version record (kx_version_status, or a
// stand-in in tests).
using VersionStatusFn = int (*)(kx_handle* kx, kx_version* record, int versionsize, int deviceid,
                                int moduleid, int spare);

// One module record of the walk.
struct FlashModule {
  int device = 0;
  int module = 0;
  std::string name;
  std::string comment;  // for a flash region: the label written with its image
  VersionFields version;
  int flags = 0;  // bit 0: beta
  int beta = 0;
  int date = 0;  // BCD: year in bits 0-15, month 16-23, day 24-31
  int time = 0;  // BCD: hours in bits 8-15, minutes 16-23
  bool is_flash_region() const;
  // The region number of a "pciflash<n>" module; -1 when the name carries none.
  int region() const;
};

enum class WalkEnd {
  at_first_rule,  // as the upgrade does: a broken rule ends the walk
  whole,          // every record is read; the first broken rule is kept
};

struct FlashContents {
  std::vector<FlashModule> modules;  // every record read, in walk order
  std::optional<Refusal> refusal;    // the first version rule broken
  int status = KX_OK;                // the last call's code
  // True when the walk ended normally: KX_ERROR_PARAMETER from
  // kx_version_status counts as the end of the modules.
  bool walk_complete() const { return status == KX_OK || status == KX_ERROR_PARAMETER; }
};

// Walks every module of every device. The device count comes from the first
// record, the module count of each device from its module 0 record.
FlashContents read_flash_contents(kx_handle* kx, WalkEnd end,
                                  VersionStatusFn version_status = kx_version_status);

}  // namespace orvixup
