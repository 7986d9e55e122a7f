// Where the upgrade history lives, appending a record to it, and reading it
// back.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "history/record_reader.h"

namespace history {

inline constexpr const char* kHistoryVariable = "ORVIX_HISTORY";
inline constexpr const char* kHistoryOff = "off";
inline constexpr const char* kHistoryFileName = "history.jsonl";

struct Location {
  bool off = false;         // ORVIX_HISTORY=off
  std::string path;         // the file; empty when off or when no place is known
  std::string error;        // why no place is known
  bool is_default = false;  // the system's place, not one that ORVIX_HISTORY named
  bool per_user = false;    // the default place is the user's own
};

// ORVIX_HISTORY when set ("off" switches the history off), else the
// system's state folder (platform::state_folder) and history.jsonl.
Location history_location();

// Appends one record line to the history at `location`, creating the
// system's folder when it is missing. The system's folder must be the
// user's alone (owned by the user, writable by nobody else); the file must
// be a regular file. False with a reason in `error`.
bool append_record(const Location& location, const std::string& line, std::string& error);

struct History {
  bool missing = false;                         // no file yet: no record
  std::vector<nlohmann::ordered_json> records;  // what a reader kept, in file order
  std::vector<std::string>
      notes;  // lines skipped, and why (at most kMaxNotes and one that counts the rest)
};

// Keeps of a history, in bounded memory, what the board verdicts and the
// metrics read: for each serial number the last record, the last "upgraded"
// record, and a "started" record that no "upgraded" one followed; records
// without a serial number are dropped. Hand sink() to read_history, then
// take() the kept records, in file order, into History::records.
class BoardSummary {
 public:
  RecordSink sink();
  void take(History& into);

 private:
  struct Kept {
    long long order = 0;
    nlohmann::ordered_json record;
  };
  struct Board {
    Kept last, end, start;  // order 0: none
  };
  std::map<long long, Board> boards_;
  long long order_ = 0;
};

// Reads the file at `path` record by record, in bounded memory, handing each
// record in file order to `each`; the caller keeps what it needs. A last
// line without a line end (a writer that died mid-record), lines that are
// not a JSON object, objects whose known keys hold values of other kinds,
// and overlong lines are skipped, each with a note. False with a reason in
// `error` when the file exists but cannot be read, or is not a regular file
// (a link, a folder, a FIFO, a device: refused before it is opened for
// reading), or when it lies in the system's folder and that folder is not
// the user's alone.
bool read_history(const Location& location, const RecordSink& each, History& into,
                  std::string& error);

}  // namespace history
