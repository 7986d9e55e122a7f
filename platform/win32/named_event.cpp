// A named event is the system's own event object: any process that knows
// the name opens it with OpenEventA and waits on it, sets and resets it with
// the system's calls, whether or not it uses this layer.
#include "platform/named_event.h"

#include <windows.h>

#include "platform/last_error.h"
#include "platform/object_names.h"
#include "platform/win32/native.h"

namespace platform {

struct NamedEventState {
  HANDLE handle = nullptr;
  ~NamedEventState() {
    if (handle != nullptr) CloseHandle(handle);
  }
};

namespace {

constexpr const char* kKind = "event";

WaitResult wait_result(DWORD seen) {
  switch (seen) {
    case WAIT_OBJECT_0:
      return WaitResult::signaled;
    case WAIT_TIMEOUT:
      return WaitResult::timeout;
    default:
      win32::keep_system_error();
      return WaitResult::failed;
  }
}

}  // namespace

NamedEvent::NamedEvent(NamedEventState* state, std::string path, bool owner, std::uint64_t inode)
    : state_(state), path_(std::move(path)), owner_(owner), inode_(inode) {}

std::unique_ptr<NamedEvent> NamedEvent::create(std::string_view name, bool manual_reset,
                                               bool initially_set) {
  std::string native = shared_object_path(kKind, name);
  auto state = std::make_unique<NamedEventState>();
  state->handle =
      CreateEventA(static_cast<SECURITY_ATTRIBUTES*>(win32::owner_only_attributes()),
                   manual_reset ? TRUE : FALSE, initially_set ? TRUE : FALSE, native.c_str());
  if (state->handle == nullptr) {
    win32::keep_system_error();
    return nullptr;
  }
  // A leftover that a client of an earlier creator kept open starts anew.
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    if (initially_set) {
      SetEvent(state->handle);
    } else {
      ResetEvent(state->handle);
    }
  }
  return std::unique_ptr<NamedEvent>(new NamedEvent(state.release(), std::move(native), true, 0));
}

std::unique_ptr<NamedEvent> NamedEvent::open(std::string_view name) {
  std::string native = shared_object_path(kKind, name);
  auto state = std::make_unique<NamedEventState>();
  state->handle = OpenEventA(EVENT_ALL_ACCESS, FALSE, native.c_str());
  if (state->handle == nullptr) {
    win32::keep_system_error();
    return nullptr;
  }
  return std::unique_ptr<NamedEvent>(new NamedEvent(state.release(), std::move(native), false, 0));
}

NamedEvent::~NamedEvent() { delete state_; }

void NamedEvent::set() { SetEvent(state_->handle); }

void NamedEvent::reset() { ResetEvent(state_->handle); }

WaitResult NamedEvent::wait(int timeout_ms) {
  return wait_result(WaitForSingleObject(
      state_->handle, timeout_ms < 0 ? INFINITE : static_cast<DWORD>(timeout_ms)));
}

// The system schedules the waiter; where the setter runs changes nothing.
WaitResult NamedEvent::wait(int timeout_ms, const NamedEvent&) { return wait(timeout_ms); }

}  // namespace platform
