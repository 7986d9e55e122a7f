// The inventory in Prometheus' text exposition format, for the textfile
// collectors of node_exporter and windows_exporter: the boards, their
// state, their flash regions, their last upgrade from the history, and how
// the inventory itself went.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "history/history_file.h"
#include "orvixinfo/inventory.h"

namespace orvixinfo {

struct InventoryRun {
  bool success = true;     // no board stopped answering, no open failed
  double seconds = 0;      // how long the inventory took
};

// The last history record of each serial number that the boards carry.
using LastRecords = std::map<int, nlohmann::ordered_json>;

// Keeps, of the records handed to it, the last one of each serial number
// that `boards` carry, and nothing else: the history is read in bounded
// memory however long it is.
history::RecordSink keep_last_records(const std::vector<BoardInfo>& boards, LastRecords& into);

std::string prometheus_document(const std::vector<BoardInfo>& boards, const LastRecords& last_records,
                                const InventoryRun& run);

// Writes `text` to a new file beside `path` and renames it over `path`, so a
// collector never reads half of it (platform::replace_file_contents: mode
// 0644, an unguessable name for the new file; a `path` that is not a regular
// file is refused and left as it is). False with a reason in `error`.
bool replace_with(const std::string& path, const std::string& text, std::string& error);

}  // namespace orvixinfo
