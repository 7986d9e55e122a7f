// Where the upgrade history lives, appending a record to it, and reading it
// back.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace history {

inline constexpr const char* kHistoryVariable = "ORVIX_HISTORY";
inline constexpr const char* kHistoryOff = "off";
inline constexpr const char* kHistoryFileName = "history.jsonl";

struct Location {
  bool off = false;    // ORVIX_HISTORY=off
  std::string path;    // the file; empty when off or when no place is known
  std::string error;   // why no place is known
  bool is_default = false;  // the system's place, not one that ORVIX_HISTORY named
  bool per_user = false;    // the default place is the user's own
};

// ORVIX_HISTORY when set ("off" switches the history off), else the
// system's state folder (platform::state_folder) and history.jsonl.
Location history_location();

// Appends one record line to the history at `location`, creating the
// system's folder when it is missing. False with a reason in `error`.
bool append_record(const Location& location, const std::string& line, std::string& error);

struct History {
  bool missing = false;             // no file yet: no record
  std::vector<nlohmann::ordered_json> records;  // in file order
  std::vector<std::string> notes;   // lines skipped, and why
};

// Reads every record of the file at `path`. A last line without a line end
// (a writer that died mid-record) and lines that are not a JSON object are
// skipped, each with a note. False with a reason in `error` when the file
// exists but cannot be read.
bool read_history(const std::string& path, History& into, std::string& error);

}  // namespace history
