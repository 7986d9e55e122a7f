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

#include "platform/event_word.h"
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
  alignas(64) std::atomic<std::uint32_t> word;  // detail::kEventSet or kEventReset
  std::atomic<std::uint32_t> sleepers;          // waiters that may sleep on the system event
  std::atomic<std::int32_t> waiter_processor;   // where the last wait spun, -1 unknown
};

constexpr const char* kKind = "event";

bool take(SharedEventWord* shared) { return detail::event_take(&shared->word, shared->manual_reset != 0); }

}  // namespace

struct NamedEventState {
  win32::WordObject object;
  SharedEventWord* shared = nullptr;

  ~NamedEventState() { win32::close_word_object(object); }
};

NamedEvent::NamedEvent(NamedEventState* state, std::string path, bool owner, std::uint64_t inode)
    : state_(state), path_(std::move(path)), owner_(owner), inode_(inode) {}

std::unique_ptr<NamedEvent> NamedEvent::create(std::string_view name, bool manual_reset, bool initially_set) {
  auto state = std::make_unique<NamedEventState>();
  if (!win32::create_word_object(kKind, name, sizeof(SharedEventWord), state->object)) return nullptr;
  // A section that a client of a crashed creator kept alive is set up anew.
  auto* shared = static_cast<SharedEventWord*>(state->object.block.view);
  shared->magic.store(0, std::memory_order_relaxed);
  shared->manual_reset = manual_reset ? 1 : 0;
  shared->word.store(initially_set ? detail::kEventSet : detail::kEventReset, std::memory_order_relaxed);
  shared->sleepers.store(0, std::memory_order_relaxed);
  shared->waiter_processor.store(-1, std::memory_order_relaxed);
  shared->magic.store(SharedEventWord::kMagic, std::memory_order_release);
  state->shared = shared;
  return std::unique_ptr<NamedEvent>(new NamedEvent(state.release(), shared_object_path(kKind, name), true, 0));
}

std::unique_ptr<NamedEvent> NamedEvent::open(std::string_view name) {
  auto state = std::make_unique<NamedEventState>();
  if (!win32::open_word_object(kKind, name, sizeof(SharedEventWord), SharedEventWord::kMagic, state->object)) return nullptr;
  state->shared = static_cast<SharedEventWord*>(state->object.block.view);
  return std::unique_ptr<NamedEvent>(new NamedEvent(state.release(), shared_object_path(kKind, name), false, 0));
}

NamedEvent::~NamedEvent() { delete state_; }

void NamedEvent::set() {
  SharedEventWord* shared = state_->shared;
  if (shared->word.load(std::memory_order_relaxed) == detail::kEventSet) return;
  shared->word.store(detail::kEventSet, std::memory_order_seq_cst);
  if (shared->sleepers.load(std::memory_order_seq_cst) != 0) SetEvent(state_->object.wake);
}

void NamedEvent::reset() { detail::event_reset(&state_->shared->word); }

namespace {

// How many times a waiter hands its processor to a setter that shares it
// before it sleeps.
constexpr int kYieldTurns = 16;

// Under Wine a sleep on the system event and its wake-up are two round trips
// to the Wine server (35-80 us), against 4 us for SwitchToThread when the
// setter waits for our very processor. So, where the wait policy gives up
// spinning because the setter shares our processor, hand the processor over
// a few times before sleeping. True when `ready` became true. (A longer
// spin before the sleep made the whole upgrade under Wine faster on a quiet
// machine, 14 s against 20 s, but twice as slow beside a busy process.)
template <typename Ready>
bool yield_to_setter(Ready ready, int peer_processor) {
  if (peer_processor < 0 || peer_processor != detail::current_processor()) return false;
  for (int turn = 0; turn < kYieldTurns; ++turn) {
    SwitchToThread();
    if (ready()) return true;
  }
  return false;
}

// `peer`: where the thread that will set the event last waited (nullptr:
// unknown). A wait that shares its processor with it does not spin.
WaitResult wait_event(NamedEventState* state, int timeout_ms, const std::atomic<std::int32_t>* peer) {
  SharedEventWord* shared = state->shared;
  if (take(shared)) return WaitResult::signaled;
  if (timeout_ms == 0) return WaitResult::timeout;
  auto peer_processor = [&] { return peer == nullptr ? -1 : peer->load(std::memory_order_relaxed); };
  if (detail::spin_until([&] { return take(shared); }, peer_processor, &shared->waiter_processor)) {
    return WaitResult::signaled;
  }
  if (yield_to_setter([&] { return take(shared); }, peer_processor())) return WaitResult::signaled;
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
    const DWORD woke = WaitForSingleObject(state->object.wake, left < 0 ? INFINITE : static_cast<DWORD>(left));
    const std::uint32_t others = shared->sleepers.fetch_sub(1, std::memory_order_seq_cst) - 1;
    if (woke == WAIT_FAILED) {
      win32::keep_system_error();
      return WaitResult::failed;
    }
    if (take(shared)) {
      // Every sleeper must see a manual-reset event set: pass it on.
      if (shared->manual_reset != 0 && others != 0) SetEvent(state->object.wake);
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
