/*
 * Guards file access against folders, links and devices standing where a plain file is expected.
 * FileReader::open checks the path by name, opens it without following a reparse point, then
 * checks the open handle again, and tells a missing file apart from other failures.
 * replace_file_contents writes a new, randomly named file beside the target, flushes it and moves
 * it over the target, so the target is replaced only by a file written whole. folder_is_ours
 * accepts a folder only when its owner and every allowing entry that can write are accounts
 * is_trusted accepts or the calling user. Failures come back as text naming the path and the
 * Windows error code.
 */
#include "platform/safe_files.h"

#include <windows.h>
#include <aclapi.h>

#include <cstdlib>
#include <random>

namespace platform {
namespace {

HANDLE handle_of(std::intptr_t native) { return reinterpret_cast<HANDLE>(native); }

std::string reason(DWORD code) { return "Windows error " + std::to_string(code); }

// What stands at `path` when it is no plain file: "a folder", "a reparse
// point (a link)", "a device"; empty for a plain file or nothing at all.
std::string not_plain_file(const std::string& path) {
  // Attributes are read by name without opening anything; when they cannot be read, the open below
  // decides, and a path that cannot be opened counts as plain.
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return "a reparse point (a link)";
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return "a folder";
  }
  // Access 0 opens without reading, the reparse flag opens a link itself instead of its target,
  // and backup semantics lets a folder open too.
  HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING,
                            FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  const DWORD type = GetFileType(file);
  CloseHandle(file);
  // Character devices and pipes, such as a console or a serial port, are not disk files.
  return type == FILE_TYPE_DISK ? std::string() : std::string("a device");
}

// A name beside `path` that nobody can guess.
std::string random_name_beside(const std::string& path) {
  static std::random_device source;
  char suffix[24];
  // Two 32-bit random values as 8 hex digits each make a 17-character suffix, which with its
  // terminator fits the 24 bytes.
  wsprintfA(suffix, ".%08lx%08lx", static_cast<unsigned long>(source()),
            static_cast<unsigned long>(source()));
  return path + suffix;
}

// The accounts that may own and write the system's folders.
bool is_trusted(PSID sid) {
  const WELL_KNOWN_SID_TYPE trusted[] = {WinBuiltinAdministratorsSid, WinLocalSystemSid,
                                         WinCreatorOwnerSid};
  for (const WELL_KNOWN_SID_TYPE type : trusted)
    if (IsWellKnownSid(sid, type)) return true;
  return false;
}

// True when `sid` is the calling process's user.
bool is_current_user(PSID sid) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  // Room for TOKEN_USER plus the largest SID, aligned for the cast below.
  alignas(8) unsigned char buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
  DWORD length = 0;
  const BOOL read = GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &length);
  CloseHandle(token);
  return read && EqualSid(sid, reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid);
}

// True when an entry of `dacl` lets someone else than the trusted accounts
// and the current user create, change or remove what the folder holds, or
// change its security.
bool others_may_write(ACL* dacl) {
  constexpr ACCESS_MASK kWriting = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD |
                                   WRITE_DAC | WRITE_OWNER | DELETE | GENERIC_WRITE | GENERIC_ALL;
  for (DWORD index = 0; index < dacl->AceCount; ++index) {
    void* entry = nullptr;
    // An entry that cannot be read is skipped.
    if (!GetAce(dacl, index, &entry)) continue;
    const auto* header = static_cast<ACE_HEADER*>(entry);
    // Deny entries and other entry types are not looked at; inherit-only entries apply to
    // children, not to the folder itself.
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE) != 0)
      continue;
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
    const PSID sid = reinterpret_cast<PSID>(&allowed->SidStart);
    if ((allowed->Mask & kWriting) != 0 && !is_trusted(sid) && !is_current_user(sid)) return true;
  }
  return false;
}

}  // namespace

std::unique_ptr<FileReader> FileReader::open(const std::string& path, bool& missing,
                                             std::string& error) {
  // Cleared first so that every failure path below leaves it meaningful.
  missing = false;
  const std::string kind = not_plain_file(path);
  if (!kind.empty()) {
    error = path + ": " + kind + ", not a regular file";
    return nullptr;
  }
  HANDLE file = CreateFileA(
      path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    // Only the not-found codes count as missing, so a caller can tell an absent file from one it
    // may not open.
    missing = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
    error = path + ": " + reason(code);
    return nullptr;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  // Checked again on the handle, since the path may have changed between the name check and the
  // open.
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
    CloseHandle(file);
    error = path + ": not a regular file";
    return nullptr;
  }
  return std::unique_ptr<FileReader>(new FileReader(reinterpret_cast<std::intptr_t>(file)));
}

FileReader::~FileReader() { CloseHandle(handle_of(native_)); }

long long FileReader::read(void* data, std::size_t count, std::string& error) {
  DWORD got = 0;
  // ReadFile takes a DWORD count, so one call reads at most 0x10000000 bytes; the caller loops,
  // with 0 returned at the end of the file and -1 on an error.
  const DWORD chunk = count > 0x10000000 ? 0x10000000 : static_cast<DWORD>(count);
  if (!ReadFile(handle_of(native_), data, chunk, &got, nullptr)) {
    error = reason(GetLastError());
    return -1;
  }
  return got;
}

bool replace_file_contents(const std::string& path, const std::string& text, std::string& error) {
  // A folder, link or device at the path is refused and left as it is, never replaced.
  const std::string kind = not_plain_file(path);
  if (!kind.empty()) {
    error = path + ": " + kind + ", not a regular file; left as it is";
    return false;
  }
  // CREATE_NEW never opens what is there already, a planted link included;
  // the new file takes the folder's inherited security (readable by all).
  std::string temporary;
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 8 && file == INVALID_HANDLE_VALUE; ++attempt) {
    temporary = random_name_beside(path);
    file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    // Only a name collision retries, up to 8 times; any other failure stops at once.
    if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (file == INVALID_HANDLE_VALUE) {
    // GetLastError still holds the error of the last CreateFileA.
    error = path + ": cannot create a file beside it: " + reason(GetLastError());
    return false;
  }
  DWORD written = 0;
  const bool whole =
      WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
      written == text.size() && FlushFileBuffers(file);
  // Kept before CloseHandle, which may change the last error.
  const DWORD code = GetLastError();
  CloseHandle(file);
  if (!whole || !MoveFileExA(temporary.c_str(), path.c_str(),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    // Reports the write's error when writing failed, else the move's error.
    const DWORD why = whole ? GetLastError() : code;
    // The temporary file is removed on every failure, leaving the target untouched.
    DeleteFileA(temporary.c_str());
    error = path + ": " + reason(why);
    return false;
  }
  return true;
}

bool folder_is_ours(const std::string& folder, std::string& error) {
  const DWORD attributes = GetFileAttributesA(folder.c_str());
  // A reparse point is refused even when it leads to a folder.
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    error = folder + ": not a folder (or a link to one)";
    return false;
  }
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  PSID owner = nullptr;
  ACL* dacl = nullptr;
  const DWORD read = GetNamedSecurityInfoA(folder.c_str(), SE_FILE_OBJECT,
                                           OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                           &owner, nullptr, &dacl, nullptr, &descriptor);
  if (read != ERROR_SUCCESS) {
    error = folder + ": its security cannot be read (" + reason(read) + ")";
    return false;
  }
  std::string problem;
  // A null owner skips the owner test; a null access list grants every access to everyone, so it
  // is refused.
  if (owner != nullptr && !is_trusted(owner) && !is_current_user(owner))
    problem = "owned by another user";
  else if (dacl == nullptr)
    problem = "writable by everyone (no access list)";
  else if (others_may_write(dacl))
    problem = "writable by other users than the administrators";
  // Owner and access list point into this descriptor, so the problem is worked out before it is
  // freed.
  LocalFree(descriptor);
  if (!problem.empty()) {
    error = folder + ": " + problem + "; refused";
    return false;
  }
  return true;
}

void report_file_size_limit_as_error() {}

}  // namespace platform
