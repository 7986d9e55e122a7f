// Windows: an auto-reset event named after the object. A wake-up that came
// when nobody slept any more only makes the next sleeper look once more.
#include "platform/word_wake.h"

#include <windows.h>

#include "platform/object_names.h"
#include "platform/win32/native.h"

namespace platform {
namespace {

constexpr const char* kKind = "wake";

}  // namespace

std::unique_ptr<WordWake> WordWake::create(std::string_view name) {
  HANDLE event = CreateEventA(static_cast<SECURITY_ATTRIBUTES*>(win32::owner_only_attributes()),
                              FALSE, FALSE, shared_object_path(kKind, name).c_str());
  if (event == nullptr) {
    win32::keep_system_error();
    return nullptr;
  }
  return std::unique_ptr<WordWake>(new WordWake(event));
}

std::unique_ptr<WordWake> WordWake::open(std::string_view name) {
  HANDLE event =
      OpenEventA(EVENT_MODIFY_STATE | SYNCHRONIZE, FALSE, shared_object_path(kKind, name).c_str());
  if (event == nullptr) {
    win32::keep_system_error();
    return nullptr;
  }
  return std::unique_ptr<WordWake>(new WordWake(event));
}

WordWake::~WordWake() { CloseHandle(static_cast<HANDLE>(handle_)); }

void WordWake::sleep(std::atomic<std::uint32_t>* word, std::uint32_t expected, int timeout_ms) {
  if (word->load(std::memory_order_seq_cst) != expected) return;
  WaitForSingleObject(static_cast<HANDLE>(handle_),
                      timeout_ms < 0 ? INFINITE : static_cast<DWORD>(timeout_ms));
}

void WordWake::wake(std::atomic<std::uint32_t>*) { SetEvent(static_cast<HANDLE>(handle_)); }

}  // namespace platform
