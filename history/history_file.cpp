/*
 * Finds the upgrade history, appends one line to it and reads it back as records.
 * history_location() builds the Location that both append_record() and read_history() take; for
 * the default place, both check that the folder is the user's alone before they touch the file.
 * read_history() reads the file in chunks through a RecordReader, which hands each record to a
 * RecordSink. BoardSummary's sink() must be handed to read_history() before take() is called;
 * take() then moves the kept records, in the order they were read, into History::records and
 * empties the summary.
 */
#include "history/history_file.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/append_file.h"
#include "platform/safe_files.h"
#include "platform/state_folder.h"

namespace history {

Location history_location() {
  Location location;
  const char* named = std::getenv(kHistoryVariable);
  // An empty variable counts as unset and falls back to the default place. Only the exact text
  // "off" (strcmp, case-sensitive) switches the history off with an empty path. Any other text
  // becomes the path, with is_default false, so no folder checks apply to it.
  if (named != nullptr && *named != '\0') {
    location.off = std::strcmp(named, kHistoryOff) == 0;
    if (!location.off) location.path = named;
    return location;
  }
  const std::string folder = platform::state_folder(location.error, location.per_user);
  // When no state folder is found, its reason stays in location.error and the path stays empty,
  // which append_record and read_history then meet.
  if (folder.empty()) return location;
  location.path = folder + platform::path_separator() + kHistoryFileName;
  location.is_default = true;
  return location;
}

namespace {

// The folder of the system's place, which must be the user's alone: a
// folder that another user owns or can write lets them plant the file.
std::string system_folder(const Location& location) {
  // Everything before the last separator, e.g. "/a/b/history.jsonl" gives "/a/b"; the default path
  // is always built with a separator.
  return location.path.substr(0, location.path.rfind(platform::path_separator()));
}

}  // namespace

bool append_record(const Location& location, const std::string& line, std::string& error) {
  // Covers both "off" and "no place known"; the reason passed on is whatever history_location put
  // in location.error.
  if (location.path.empty()) {
    error = location.error;
    return false;
  }
  if (location.is_default) {
    const std::string folder = system_folder(location);
    // Per-user state stays the user's; the system's folder is readable by all.
    if (!platform::make_folders(folder, location.per_user, error)) return false;
    // Checked after make_folders, so a folder that already existed is held to the same rule as one
    // just made.
    if (!platform::folder_is_ours(folder, error)) return false;
  }
  return platform::append_line(location.path, line, error);
}

bool read_history(const Location& location, const RecordSink& each, History& into,
                  std::string& error) {
  const std::string& path = location.path;
  bool missing = false;
  const auto file = platform::FileReader::open(path, missing, error);
  // A missing file is a success: into.missing is set and error cleared, so callers show an empty
  // history rather than a failure.
  if (!file) {
    into.missing = missing;
    if (missing) error.clear();
    return missing;
  }
  if (location.is_default && !platform::folder_is_ours(system_folder(location), error))
    return false;
  RecordReader reader(each, into.notes);
  // Chunks need not match lines; RecordReader joins a line across chunk ends.
  std::vector<char> chunk(kMaxLineBytes);
  for (;;) {
    const long long got = file->read(chunk.data(), chunk.size(), error);
    if (got < 0) {
      error = path + ": " + error;
      return false;
    }
    if (got == 0) break;
    reader.feed(chunk.data(), static_cast<std::size_t>(got));
  }
  reader.finish();
  return true;
}

RecordSink BoardSummary::sink() {
  return [this](nlohmann::ordered_json&& record) {
    const auto serial = record.find("serial");
    // Records without an integer serial are dropped before order_ advances, so they take no place
    // in the ordering.
    if (serial == record.end() || !serial->is_number_integer()) return;
    Board& board = boards_[serial->get<long long>()];
    const auto answer = record.find("answer");
    const std::string said =
        answer != record.end() && answer->is_string() ? answer->get<std::string>() : "";
    // Orders start at 1, which leaves 0 to mean "none kept".
    const long long order = ++order_;
    if (said == "upgraded") {
      board.end = {order, record};
      // An "upgraded" record closes the attempt, so an earlier "started" record is forgotten; a
      // later "started" one sets start again.
      board.start = {};
    } else if (said == "started") {
      board.start = {order, record};
    }
    board.last = {order, std::move(record)};
  };
}

void BoardSummary::take(History& into) {
  std::vector<Kept> kept;
  for (auto& [serial, board] : boards_) {
    for (Kept* one : {&board.end, &board.start, &board.last}) {
      // The last record may be the end or the start itself: kept once.
      if (one->order == 0 || (one == &board.last && (board.last.order == board.end.order ||
                                                     board.last.order == board.start.order))) {
        continue;
      }
      kept.push_back(std::move(*one));
    }
  }
  boards_.clear();
  // The map iterates by serial; sorting on order restores file order across boards.
  std::sort(kept.begin(), kept.end(),
            [](const Kept& a, const Kept& b) { return a.order < b.order; });
  for (Kept& one : kept) into.records.push_back(std::move(one.record));
}

}  // namespace history
