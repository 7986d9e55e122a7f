#include "platform/instance_lock.h"

#include <windows.h>

#include "platform/object_names.h"
#include "platform/win32/native.h"

namespace platform {

// A named mutex that the first process creates and keeps: the name lives as
// long as a handle to it does, so the claim ends with its holder's process.
std::unique_ptr<InstanceLock> InstanceLock::acquire(std::string_view name, bool& held_elsewhere,
                                                    std::string& error) {
  held_elsewhere = false;
  if (!namespace_fits(error)) return nullptr;
  std::string native = shared_object_path("lock", name);
  HANDLE claim = CreateMutexA(static_cast<SECURITY_ATTRIBUTES*>(win32::owner_only_attributes()),
                              FALSE, native.c_str());
  if (claim == nullptr) {
    const DWORD why = GetLastError();
    // A name held by another user's object cannot be opened.
    error = why == ERROR_ACCESS_DENIED
                ? "another user holds the simulator's name " + native
                : "cannot create " + native + " (Windows error " + std::to_string(why) + ")";
    return nullptr;
  }
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(claim);
    held_elsewhere = true;
    return nullptr;
  }
  return std::unique_ptr<InstanceLock>(
      new InstanceLock(std::move(native), reinterpret_cast<std::intptr_t>(claim)));
}

InstanceLock::~InstanceLock() { CloseHandle(reinterpret_cast<HANDLE>(native_)); }

}  // namespace platform
