// The inventory in Prometheus' text exposition format, for the textfile
// collectors of node_exporter and windows_exporter: the boards, their
// state, their flash regions, their last upgrade from the history, and how
// the inventory itself went.
#pragma once

#include <string>
#include <vector>

#include "history/history_file.h"
#include "orvixinfo/inventory.h"

namespace orvixinfo {

struct InventoryRun {
  bool success = true;  // no board stopped answering, no open failed
  double seconds = 0;   // how long the inventory took
};

std::string prometheus_document(const std::vector<BoardInfo>& boards,
                                const history::History& history, const InventoryRun& run);

// Writes `text` to a new file beside `path` and renames it over `path`, so a
// collector never reads half of it (platform::replace_file_contents: mode
// 0644, an unguessable name for the new file; a `path` that is not a regular
// file is refused and left as it is). False with a reason in `error`.
bool replace_with(const std::string& path, const std::string& text, std::string& error);

}  // namespace orvixinfo
