/*
 * Builds, once per process, security attributes that grant the current user all access and no one
 * else any, turns object names into system names, and creates or opens paging-file sections mapped
 * whole for read and write. create_block and open_block return a SharedBlock holding the section
 * handle, the view and the view's size in whole pages; close_block undoes both and accepts empty
 * blocks. Each system failure is copied into last_error() at the point it happens.
 */
#include "platform/win32/native.h"

#include <windows.h>

#include <cstdint>

#include "platform/last_error.h"
#include "platform/object_names.h"

namespace platform::win32 {
namespace {

// The descriptor and the access list it points at, built once.
struct OwnerOnly {
  SECURITY_ATTRIBUTES attributes{};
  SECURITY_DESCRIPTOR descriptor{};
  // Room for the list: an 8-byte header plus one allow entry of 8 bytes and a SID of at most 68
  // bytes comes to 84, well under 256.
  alignas(8) unsigned char acl[256]{};
  alignas(8) unsigned char user[SECURITY_MAX_SID_SIZE]{};
  bool ready = false;
};

// The calling process's user (copied into `into`); false when unreadable.
bool read_user(unsigned char* into, DWORD room) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  // Sized for TOKEN_USER plus the largest SID, so one GetTokenInformation call is enough; the SID
  // lies inside this buffer and is copied out before the buffer goes away.
  alignas(8) unsigned char buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
  DWORD length = 0;
  const BOOL read = GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &length);
  CloseHandle(token);
  if (!read) return false;
  return CopySid(room, into, reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid) != FALSE;
}

// A step that fails returns the object with ready still false, so owner_only_attributes() answers
// nullptr; the object is held by a static for the life of the process.
OwnerOnly* build_owner_only() {
  auto* made = new OwnerOnly;
  auto* acl = reinterpret_cast<ACL*>(made->acl);
  // One entry: the user may do everything. A protected list inherits
  // nothing, so no other entry comes in from a container.
  if (!read_user(made->user, sizeof made->user) ||
      !InitializeAcl(acl, sizeof made->acl, ACL_REVISION) ||
      !AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_ALL, made->user) ||
      !InitializeSecurityDescriptor(&made->descriptor, SECURITY_DESCRIPTOR_REVISION) ||
      !SetSecurityDescriptorDacl(&made->descriptor, TRUE, acl, FALSE) ||
      !SetSecurityDescriptorControl(&made->descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED)) {
    return made;
  }
  made->attributes.nLength = sizeof made->attributes;
  made->attributes.lpSecurityDescriptor = &made->descriptor;
  made->attributes.bInheritHandle = FALSE;
  made->ready = true;
  return made;
}

// For a fresh view the region runs from its start over whole pages, so a 100-byte section on 4 KiB
// pages reports 4096; 0 when the query fails.
std::size_t view_size(void* view) {
  MEMORY_BASIC_INFORMATION info{};
  if (VirtualQuery(view, &info, sizeof info) < sizeof info) return 0;
  return info.RegionSize;
}

}  // namespace

void keep_system_error() { set_last_error(GetLastError()); }

void* owner_only_attributes() {
  // A function-local static, so the first call builds it once even when several threads call
  // together.
  static OwnerOnly* const owner_only = build_owner_only();
  return owner_only->ready ? &owner_only->attributes : nullptr;
}

std::string object_name(std::string_view name) {
  std::string native = namespaced(name);
  for (char& c : native) {
    // Example: "a\b" becomes "a_b".
    if (c == '\\') c = '_';
  }
  return native;
}

// Maps the whole section of `handle`; on failure closes the handle.
static SharedBlock map_whole(HANDLE handle) {
  // Offset 0 and length 0 map the section from its start to its end.
  void* view = MapViewOfFile(handle, FILE_MAP_WRITE, 0, 0, 0);
  if (view == nullptr) {
    keep_system_error();
    CloseHandle(handle);
    return {};
  }
  return SharedBlock{handle, view, view_size(view)};
}

SharedBlock create_block(const std::string& name, std::size_t size, bool* existed) {
  // The size is split into high and low words: 0x100000000 gives high 1 and low 0.
  const auto wide = static_cast<unsigned long long>(size);
  HANDLE handle = CreateFileMappingA(
      INVALID_HANDLE_VALUE, static_cast<SECURITY_ATTRIBUTES*>(owner_only_attributes()),
      PAGE_READWRITE, static_cast<DWORD>(wide >> 32), static_cast<DWORD>(wide), name.c_str());
  if (handle == nullptr) {
    keep_system_error();
    return {};
  }
  *existed = GetLastError() == ERROR_ALREADY_EXISTS;
  // `existed` was taken from the error word before map_whole could change it.
  SharedBlock block = map_whole(handle);
  // An older section of the same name keeps its size; since the view is counted in whole pages, a
  // 4096-byte leftover fails a request for 5000 bytes but passes one for 4000.
  if (block.view != nullptr && block.size < size) {
    close_block(block);
    set_last_error(ERROR_INVALID_HANDLE);
    return {};
  }
  return block;
}

SharedBlock open_block(const std::string& name) {
  // No size is given; the view of the whole section tells it.
  HANDLE handle = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name.c_str());
  if (handle == nullptr) {
    keep_system_error();
    return {};
  }
  return map_whole(handle);
}

void close_block(const SharedBlock& block) {
  if (block.view != nullptr) UnmapViewOfFile(block.view);
  if (block.handle != nullptr) CloseHandle(block.handle);
}

}  // namespace platform::win32
