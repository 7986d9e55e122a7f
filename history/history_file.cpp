#include "history/history_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/append_file.h"
#include "platform/state_folder.h"

namespace history {

Location history_location() {
  Location location;
  const char* named = std::getenv(kHistoryVariable);
  if (named != nullptr && *named != '\0') {
    location.off = std::strcmp(named, kHistoryOff) == 0;
    if (!location.off) location.path = named;
    return location;
  }
  const std::string folder = platform::state_folder(location.error, location.per_user);
  if (folder.empty()) return location;
  location.path = folder + platform::path_separator() + kHistoryFileName;
  location.is_default = true;
  return location;
}

bool append_record(const Location& location, const std::string& line, std::string& error) {
  if (location.path.empty()) {
    error = location.error;
    return false;
  }
  if (location.is_default) {
    const std::string folder = location.path.substr(0, location.path.rfind(platform::path_separator()));
    // Per-user state stays the user's; the system's folder is readable by all.
    if (!platform::make_folders(folder, location.per_user, error)) return false;
  }
  return platform::append_line(location.path, line, error);
}

bool read_history(const std::string& path, History& into, std::string& error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    const int code = errno;
    if (code == ENOENT) {
      into.missing = true;
      return true;
    }
    error = path + ": " + std::strerror(code);
    return false;
  }
  std::stringstream text;
  text << file.rdbuf();
  if (file.bad()) {
    error = path + ": cannot be read";
    return false;
  }
  const std::string all = text.str();
  std::size_t start = 0;
  int number = 0;
  while (start < all.size()) {
    ++number;
    const std::size_t end = all.find('\n', start);
    if (end == std::string::npos) {
      into.notes.push_back("line " + std::to_string(number) +
                           " is torn (the last line has no line end); skipped");
      break;
    }
    std::string line = all.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    nlohmann::ordered_json record = nlohmann::ordered_json::parse(line, nullptr, false);
    if (record.is_discarded() || !record.is_object()) {
      into.notes.push_back("line " + std::to_string(number) + " is not a record; skipped");
      continue;
    }
    into.records.push_back(std::move(record));
  }
  return true;
}

}  // namespace history
