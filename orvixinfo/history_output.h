// orvixup's upgrade history as orvixinfo shows it: a table for people, or
// the records as one JSON document.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "history/history_file.h"

namespace orvixinfo {

inline constexpr int kHistorySchema = 1;

// What was read: the place (or that the history is off), the notes, and the
// records that are shown (the selected board's alone when one is selected).
struct HistoryView {
  history::Location location;
  history::History history;
  std::vector<nlohmann::ordered_json> records;
};

// Whether `record` belongs to board `board` (every record when it is unset).
bool selected(const nlohmann::ordered_json& record, std::optional<int> board);

// The records of board `board` alone when it is set.
std::string history_table(const HistoryView& view, std::optional<int> board);
std::string history_json(const HistoryView& view, std::optional<int> board);

}  // namespace orvixinfo
