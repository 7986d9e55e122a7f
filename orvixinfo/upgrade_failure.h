// The verdict "upgrade failed": a board whose last upgrade (by serial
// number, in the upgrade history) had a region that failed its programming
// or its read-back, or was started and never finished, with no successful
// upgrade after it; with --verify also a board whose flash reads back other
// than the image its label names. Labels alone cannot show either: a failed
// or cut-off upgrade may well have written them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "history/history_file.h"
#include "orvixinfo/inventory.h"

namespace orvixinfo {

struct UpgradeFailure {
  std::vector<int> regions;  // the regions concerned (none known for an upgrade cut off)
  std::string reason;        // what was found, and where (the record's time, or the read-back)
};

// What the history says of the board with serial number `serial`; nothing
// when its last upgrade succeeded or none was recorded.
std::optional<UpgradeFailure> failure_in_history(const history::History& history, int serial);

// What the read-back found: the regions that differ; nothing when none does.
std::optional<UpgradeFailure> failure_in_read_back(const BoardVerify& verify);

// Turns the verdict of every Orvix board that the history (when given) or
// its read-back shows failed into "upgrade failed". A board refused by a
// check stays refused: the upgrade could not repair it.
void judge_upgrades(std::vector<BoardInfo>& boards, const history::History* history);

}  // namespace orvixinfo
