// A named event whose state is a word in a shared section, with a system
// event beside it for the waiters that sleep.
//
// Setting, resetting and a wait that finds the event set touch only the word:
// no system call, and under Wine no round trip to its server. A wait that
// does not find it set spins briefly (yielding at once when the setter last
// ran on our processor), then sleeps on the system event with the
// flag-and-recheck protocol: the waiter counts itself in `sleepers` and looks
// at the word again before it sleeps; the setter stores the word and signals
// the system event only when it sees a sleeper. Both steps are sequentially
// consistent, so either the waiter sees the word set or the setter sees the
// waiter: no wake-up is lost. The system event is auto-reset; a woken waiter
// of a manual-reset event passes the wake-up on to the next sleeper, and a
// wake-up that nobody took only makes the next sleeper look once more.
#include "platform/named_event.h"

#include <windows.h>

#include <atomic>

#include "platform/last_error.h"
#include "platform/object_names.h"
#include "platform/wait_policy.h"
#include "platform/win32/native.h"

namespace platform {
namespace {

struct SharedEventWord {
  static constexpr std::uint32_t kMagic = 0x4B584557;  // "KXEW"
  std::atomic<std::uint32_t> magic;
  std::uint32_t manual_reset;
  alignas(64) std::atomic<std::uint32_t> word;  // 1 set, 0 reset
  std::atomic<std::uint32_t> sleepers;          // waiters that may sleep on the system event
  std::atomic<std::int32_t> waiter_processor;   // where the last wait spun, -1 unknown
};

constexpr const char* kKind = "event";

bool take(SharedEventWord* shared) {
  if (shared->manual_reset != 0) return shared->word.load(std::memory_order_acquire) == 1;
  std::uint32_t expected = 1;
  return shared->word.compare_exchange_strong(expected, 0, std::memory_order_acquire);
}

}  // namespace

struct NamedEventState {
  win32::WordObject object;
  SharedEventWord* shared = nullptr;
  HANDLE wake = nullptr;  // object.wake

  ~NamedEventState() { win32::close_word_object(object); }
};

NamedEvent::NamedEvent(NamedEventState* state, std::string path, bool owner, std::uint64_t inode)
    : state_(state), path_(std::move(path)), owner_(owner), inode_(inode) {}

std::unique_ptr<NamedEvent> NamedEvent::create(std::string_view name, bool manual_reset, bool initially_set) {
  auto state = std::make_unique<NamedEventState>();
  if (!win32::create_word_object(kKind, name, sizeof(SharedEventWord), state->object)) return nullptr;
  state->wake = state->object.wake;
  // A section that a client of a crashed creator kept alive is set up anew.
  auto* shared = static_cast<SharedEventWord*>(state->object.block.view);
  shared->magic.store(0, std::memory_order_relaxed);
  shared->manual_reset = manual_reset ? 1 : 0;
  shared->word.store(initially_set ? 1 : 0, std::memory_order_relaxed);
  shared->sleepers.store(0, std::memory_order_relaxed);
  shared->waiter_processor.store(-1, std::memory_order_relaxed);
  shared->magic.store(SharedEventWord::kMagic, std::memory_order_release);
  state->shared = shared;
  return std::unique_ptr<NamedEvent>(new NamedEvent(state.release(), shared_object_path(kKind, name), true, 0));
}

std::unique_ptr<NamedEvent> NamedEvent::open(std::string_view name) {
  auto state = std::make_unique<NamedEventState>();
  if (!win32::open_word_object(kKind, name, sizeof(SharedEventWord), SharedEventWord::kMagic, state->object)) return nullptr;
  state->wake = state->object.wake;
  state->shared = static_cast<SharedEventWord*>(state->object.block.view);
  return std::unique_ptr<NamedEvent>(new NamedEvent(state.release(), shared_object_path(kKind, name), false, 0));
}

NamedEvent::~NamedEvent() { delete state_; }

void NamedEvent::set() {
  SharedEventWord* shared = state_->shared;
  if (shared->word.load(std::memory_order_relaxed) == 1) return;
  shared->word.store(1, std::memory_order_seq_cst);
  if (shared->sleepers.load(std::memory_order_seq_cst) != 0) SetEvent(state_->wake);
}

void NamedEvent::reset() {
  std::uint32_t expected = 1;
  state_->shared->word.compare_exchange_strong(expected, 0, std::memory_order_relaxed);
}

namespace {

// `peer`: where the thread that will set the event last waited (nullptr:
// unknown). A wait that shares its processor with it does not spin.
WaitResult wait_event(NamedEventState* state, int timeout_ms, const std::atomic<std::int32_t>* peer) {
  SharedEventWord* shared = state->shared;
  if (take(shared)) return WaitResult::signaled;
  if (timeout_ms == 0) return WaitResult::timeout;
  detail::note_processor(&shared->waiter_processor);
  if (detail::spin_until([&] { return take(shared); },
                         [&] { return peer == nullptr ? -1 : peer->load(std::memory_order_relaxed); })) {
    return WaitResult::signaled;
  }
  const bool forever = timeout_ms < 0;
  const std::uint64_t deadline = detail::deadline_after(timeout_ms);
  for (;;) {
    shared->sleepers.fetch_add(1, std::memory_order_seq_cst);
    if (take(shared)) {
      shared->sleepers.fetch_sub(1, std::memory_order_seq_cst);
      return WaitResult::signaled;
    }
    const int left = detail::remaining_ms(deadline, forever);
    if (left == 0) {
      shared->sleepers.fetch_sub(1, std::memory_order_seq_cst);
      return WaitResult::timeout;
    }
    const DWORD woke = WaitForSingleObject(state->wake, left < 0 ? INFINITE : static_cast<DWORD>(left));
    const std::uint32_t others = shared->sleepers.fetch_sub(1, std::memory_order_seq_cst) - 1;
    if (woke == WAIT_FAILED) {
      win32::keep_system_error();
      return WaitResult::failed;
    }
    if (take(shared)) {
      // Every sleeper must see a manual-reset event set: pass it on.
      if (shared->manual_reset != 0 && others != 0) SetEvent(state->wake);
      return WaitResult::signaled;
    }
  }
}

}  // namespace

WaitResult NamedEvent::wait(int timeout_ms) { return wait_event(state_, timeout_ms, nullptr); }

WaitResult NamedEvent::wait(int timeout_ms, const NamedEvent& setter_waits_on) {
  return wait_event(state_, timeout_ms, &setter_waits_on.state_->shared->waiter_processor);
}

}  // namespace platform
