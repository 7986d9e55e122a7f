#include "platform/state_folder.h"

#include <windows.h>
#include <sddl.h>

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

namespace {

// The last folder's own security: administrators and SYSTEM may do
// everything, users may read (and so run orvixinfo); nothing is inherited
// from the parent, where every user may create folders.
constexpr const char* kFolderSecurity = "D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)";

}  // namespace

bool make_folders(const std::string& folder, bool /*private_folder*/, std::string& error) {
  SECURITY_ATTRIBUTES attributes{};
  attributes.nLength = sizeof attributes;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(
          kFolderSecurity, SDDL_REVISION_1, &attributes.lpSecurityDescriptor, nullptr)) {
    error = folder + ": Windows error " + std::to_string(GetLastError());
    return false;
  }
  // Every folder from the first one below the drive or share down.
  for (std::size_t at = 1; at <= folder.size(); ++at) {
    if (at < folder.size() && folder[at] != '\\' && folder[at] != '/') continue;
    const std::string part = folder.substr(0, at);
    if (part.back() == ':' || part.find_first_not_of("\\/") == std::string::npos) continue;
    const bool last = at == folder.size();
    if (!CreateDirectoryA(part.c_str(), last ? &attributes : nullptr) &&
        GetLastError() != ERROR_ALREADY_EXISTS) {
      const DWORD code = GetLastError();
      const DWORD there = GetFileAttributesA(part.c_str());
      // A folder that exists but may not be created (a share's root) is fine.
      if (there != INVALID_FILE_ATTRIBUTES && (there & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
      error = part + ": Windows error " + std::to_string(code);
      LocalFree(attributes.lpSecurityDescriptor);
      return false;
    }
  }
  LocalFree(attributes.lpSecurityDescriptor);
  const DWORD kind = GetFileAttributesA(folder.c_str());
  if (kind == INVALID_FILE_ATTRIBUTES || (kind & FILE_ATTRIBUTE_DIRECTORY) == 0) {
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
