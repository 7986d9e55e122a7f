/*
 * Reduces an inventory to one exit status and names each status for text output: inventory_status
 * walks the boards once, and status_name looks the status up in a small table.
 */
#include "orvixinfo/exit_status.h"

namespace orvixinfo {
namespace {

struct StatusName {
  ExitStatus status;
  const char* name;
};

constexpr StatusName kStatusNames[] = {
    {kAllUpToDate, "up to date"},
    {kUpgradeNeeded, "upgrade needed"},
    {kNoOrvixBoard, "no Orvix board"},
    {kError, "error"},
};

}  // namespace

ExitStatus inventory_status(const std::vector<BoardInfo>& boards) {
  bool orvix_found = false;
  bool upgrade_needed = false;
  for (const BoardInfo& board : boards) {
    // A board error returns at once, even when an earlier Orvix board already needs an upgrade.
    if (board.error) return kError;
    if (!board.is_orvix()) continue;
    orvix_found = true;
    if (!board.verdict || board.verdict->kind != orvixup::VerdictKind::up_to_date)
      upgrade_needed = true;
  }
  if (!orvix_found) return kNoOrvixBoard;
  return upgrade_needed ? kUpgradeNeeded : kAllUpToDate;
}

const char* status_name(ExitStatus status) {
  for (const StatusName& row : kStatusNames)
    if (row.status == status) return row.name;
  return "unknown";
}

}  // namespace orvixinfo
