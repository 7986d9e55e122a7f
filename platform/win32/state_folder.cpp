#include "platform/state_folder.h"

#include <windows.h>

#include <cstdlib>

namespace platform {

std::string state_folder(std::string& error, bool& per_user) {
  per_user = false;
  const char* data = std::getenv("ProgramData");
  if (data == nullptr || *data == '\0') {
    error = "ProgramData names no folder";
    return {};
  }
  std::string folder = data;
  if (folder.back() == '\\' || folder.back() == '/') folder.pop_back();
  return folder + "\\Orvix";
}

char path_separator() { return '\\'; }

bool make_folders(const std::string& folder, bool /*private_folder*/, std::string& error) {
  // Every folder from the first one below the drive or share down; the
  // folder's own security is inherited from ProgramData (readable by all
  // users, writable by administrators).
  for (std::size_t at = 1; at <= folder.size(); ++at) {
    if (at < folder.size() && folder[at] != '\\' && folder[at] != '/') continue;
    const std::string part = folder.substr(0, at);
    if (part.back() == ':' || part.find_first_not_of("\\/") == std::string::npos) continue;
    if (!CreateDirectoryA(part.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
      const DWORD code = GetLastError();
      const DWORD attributes = GetFileAttributesA(part.c_str());
      // A folder that exists but may not be created (a share's root) is fine.
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
      error = part + ": Windows error " + std::to_string(code);
      return false;
    }
  }
  const DWORD attributes = GetFileAttributesA(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    error = folder + ": not a folder";
    return false;
  }
  return true;
}

std::string host_name() {
  char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = sizeof name;
  if (!GetComputerNameA(name, &size) || size == 0) return "unknown";
  return std::string(name, size);
}

}  // namespace platform
