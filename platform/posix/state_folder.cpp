/*
 * Chooses and creates the folder for state that outlives a run. Root gets the fixed system folder;
 * any other user gets a folder under XDG_STATE_HOME or HOME, each taken only when absolute.
 * make_folders creates each prefix of the path in turn, then checks the result.
 */
#include "platform/state_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

constexpr const char* kSystemStateFolder = "/var/lib/orvix";
constexpr const char* kToolFolder = "/orvix";

bool absolute(const char* path) { return path != nullptr && path[0] == '/'; }

}  // namespace

std::string state_folder(std::string& error, bool& per_user) {
  per_user = ::geteuid() != 0;
  if (!per_user) return kSystemStateFolder;
  const char* xdg = std::getenv("XDG_STATE_HOME");
  if (absolute(xdg)) return std::string(xdg) + kToolFolder;
  const char* home = std::getenv("HOME");
  if (absolute(home)) return std::string(home) + "/.local/state" + kToolFolder;
  error = "neither XDG_STATE_HOME nor HOME names a folder";
  return {};
}

char path_separator() { return '/'; }

bool make_folders(const std::string& folder, bool private_folder, std::string& error) {
  // Each '/' after the first character ends a prefix, and the end of the string ends the last one:
  // for "/a/b" the loop makes "/a" then "/a/b", and an existing one (EEXIST) is passed over.
  for (std::size_t at = 1; at <= folder.size(); ++at) {
    if (at < folder.size() && folder[at] != '/') continue;
    const std::string part = folder.substr(0, at);
    const bool last = at == folder.size();
    const mode_t mode = last && private_folder ? 0700 : 0755;
    if (::mkdir(part.c_str(), mode) != 0 && errno != EEXIST) {
      error = part + ": " + std::strerror(errno);
      return false;
    }
  }
  struct stat info {};
  // EEXIST also comes from a file of that name, which this stat catches.
  if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    error = folder + ": not a folder";
    return false;
  }
  return true;
}

std::string host_name() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "unknown";
  return name;
}

}  // namespace platform
