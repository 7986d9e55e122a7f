// A named mutex is the system's own mutex object: any process opens it with
// OpenMutexA, and a holder that ended leaves it abandoned (WAIT_ABANDONED
// for the next waiter, which then owns it).
#include "platform/named_mutex.h"

#include <windows.h>

#include "platform/last_error.h"
#include "platform/object_names.h"
#include "platform/win32/native.h"

namespace platform {

// Owns the system handle; NamedMutex deletes it in its destructor, which closes the handle.
struct NamedMutexState {
  HANDLE handle = nullptr;
  ~NamedMutexState() {
    if (handle != nullptr) CloseHandle(handle);
  }
};

namespace {

constexpr const char* kKind = "mutex";

}  // namespace

// `owner` is true only for create; `inode` is 0 on every path of this file.
NamedMutex::NamedMutex(NamedMutexState* state, std::string path, bool owner, std::uint64_t inode)
    : state_(state), path_(std::move(path)), owner_(owner), inode_(inode) {}

// CreateMutexA also opens an object that already has this name, so success alone does not mean a
// new mutex.
std::unique_ptr<NamedMutex> NamedMutex::create(std::string_view name, bool initially_owned) {
  std::string native = shared_object_path(kKind, name);
  auto state = std::make_unique<NamedMutexState>();
  state->handle = CreateMutexA(static_cast<SECURITY_ATTRIBUTES*>(win32::owner_only_attributes()),
                               initially_owned ? TRUE : FALSE, native.c_str());
  if (state->handle == nullptr) {
    win32::keep_system_error();
    return nullptr;
  }
  // Read at once, before anything else can overwrite the thread's system error.
  const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
  // When the name already existed the system ignores the requested initial ownership, so wait(0)
  // tries to take it; it succeeds only if no one holds it at that moment.
  auto mutex =
      std::unique_ptr<NamedMutex>(new NamedMutex(state.release(), std::move(native), true, 0));
  // A leftover kept open elsewhere does not grant the initial ownership.
  if (existed && initially_owned) mutex->wait(0);
  return mutex;
}

// Only opens an existing mutex; a missing name or refused access fails with the system's error
// kept in last_error().
std::unique_ptr<NamedMutex> NamedMutex::open(std::string_view name) {
  std::string native = shared_object_path(kKind, name);
  auto state = std::make_unique<NamedMutexState>();
  state->handle = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, native.c_str());
  if (state->handle == nullptr) {
    win32::keep_system_error();
    return nullptr;
  }
  return std::unique_ptr<NamedMutex>(new NamedMutex(state.release(), std::move(native), false, 0));
}

NamedMutex::~NamedMutex() { delete state_; }

// A negative timeout waits without limit; 0 only tests. On WAIT_ABANDONED the caller now owns the
// mutex, but whatever it guards may have been left half changed by the holder that ended.
WaitResult NamedMutex::wait(int timeout_ms) {
  switch (WaitForSingleObject(state_->handle,
                              timeout_ms < 0 ? INFINITE : static_cast<DWORD>(timeout_ms))) {
    case WAIT_OBJECT_0:
      return WaitResult::signaled;
    case WAIT_ABANDONED:
      return WaitResult::abandoned;
    case WAIT_TIMEOUT:
      return WaitResult::timeout;
    default:
      win32::keep_system_error();
      return WaitResult::failed;
  }
}

// ReleaseMutex fails when the calling thread does not own the mutex; that error is kept.
bool NamedMutex::release() {
  if (ReleaseMutex(state_->handle)) return true;
  win32::keep_system_error();
  return false;
}

}  // namespace platform
