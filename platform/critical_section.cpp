#include "platform/critical_section.h"

#include "platform/process.h"
#include "platform/wait_policy.h"

namespace platform {

// The lock word holds three things:
//   kLocked    the section is held;
//   kSpinning  a waiter is awake and spins for the section, so a leave need
//              not wake anybody: that waiter will take it;
//   the number of sleepers, from bit kSleeperShift up.
// Sleepers wait for a wake-up token (wakeups_). A leave that wakes one takes
// a sleeper off the word, marks it the spinner and gives out one token.
//
// Threads that take turns on a busy section mostly hand it over without a
// wake-up: each wake-up costs the leaving thread a system call and the
// woken one a trip through the scheduler, which on a loaded machine takes
// far longer than the section is held (the device and simulator clients hold
// their handle's section for one round trip, 1-2 us). So while the section
// is in quick use (left again within kQuickUseNs), a leave wakes a sleeper
// only once every kQuickUseNs; the sleepers of such a section sleep with a
// time limit of kShortSleepMs and look again, so none waits much longer than
// that even when the thread that kept taking the section stops. A section
// held for long (no leave during a sleep) lets its sleepers sleep longer,
// up to kLongSleepMs, and its next leave wakes one at once.
//
// Measured (kx_query on one handle beside one CPU-bound process, 2 cores):
// with a wake-up at every leave, 4 threads made 0.3-0.45 x the requests of
// one thread; with wake-ups once every 1 ms, 0.7-0.95 x, and every thread
// still got its share.
namespace {

constexpr std::uint32_t kLocked = 1;
constexpr std::uint32_t kSpinning = 2;
constexpr std::uint32_t kSleeperShift = 2;
constexpr std::uint32_t kOneSleeper = 1u << kSleeperShift;
constexpr std::uint64_t kQuickUseNs = 1000000;
constexpr int kShortSleepMs = 1;
constexpr int kLongSleepMs = 64;

std::uint32_t sleepers(std::uint32_t word) { return word >> kSleeperShift; }

}  // namespace

bool CriticalSection::take_if_free(std::uint32_t& seen, bool spinner) {
  if ((seen & kLocked) != 0) return false;
  const std::uint32_t taken = (spinner ? seen & ~kSpinning : seen) | kLocked;
  return word_.compare_exchange_weak(seen, taken, std::memory_order_acquire,
                                     std::memory_order_relaxed);
}

bool CriticalSection::take_token() {
  std::uint32_t tokens = wakeups_.load(std::memory_order_acquire);
  while (tokens != 0) {
    if (wakeups_.compare_exchange_weak(tokens, tokens - 1, std::memory_order_acquire)) return true;
  }
  return false;
}

// Sleeps as one of the counted sleepers until a leave gives out a token
// (answers true: we are the spinner now) or the time limit ran out and we
// took ourselves off the word again (false).
bool CriticalSection::sleep_for_token(int limit_ms) {
  if (take_token()) return true;
  detail::sleep_on_word(&wakeups_, 0, limit_ms, false);
  if (take_token()) return true;
  std::uint32_t seen = word_.load(std::memory_order_relaxed);
  while (sleepers(seen) != 0) {
    if (word_.compare_exchange_weak(seen, seen - kOneSleeper, std::memory_order_relaxed))
      return false;
  }
  // A leave already took a sleeper off the word for us: its token is on its
  // way.
  while (!take_token()) detail::sleep_on_word(&wakeups_, 0, -1, false);
  return true;
}

void CriticalSection::lock_word() {
  std::uint32_t seen = 0;
  if (word_.compare_exchange_strong(seen, kLocked, std::memory_order_acquire)) return;
  bool spinner = false;
  int sleep_ms = kShortSleepMs;
  for (;;) {
    seen = word_.load(std::memory_order_relaxed);
    if (take_if_free(seen, spinner)) return;
    if ((seen & kLocked) == 0) continue;
    if (!spinner && (seen & kSpinning) == 0) {
      spinner = word_.compare_exchange_weak(seen, seen | kSpinning, std::memory_order_relaxed);
      continue;
    }
    if (spinner) {
      const bool got = detail::spin_until([&] {
        std::uint32_t now_seen = word_.load(std::memory_order_relaxed);
        return take_if_free(now_seen, true);
      });
      if (got) return;
    }
    // Sleep: count ourselves in (and stop being the spinner) unless the
    // section came free meanwhile.
    seen = word_.load(std::memory_order_relaxed);
    if ((seen & kLocked) == 0) continue;
    const std::uint32_t sleeping = (spinner ? seen & ~kSpinning : seen) + kOneSleeper;
    if (!word_.compare_exchange_weak(seen, sleeping, std::memory_order_relaxed)) continue;
    const std::uint64_t leave_before = last_leave_ns_.load(std::memory_order_relaxed);
    spinner = sleep_for_token(sleep_ms);
    // A section left meanwhile is in quick use: look again soon. One held
    // all along: sleep longer, its leave wakes us.
    const bool left_meanwhile = last_leave_ns_.load(std::memory_order_relaxed) != leave_before;
    sleep_ms = left_meanwhile ? kShortSleepMs
                              : (sleep_ms * 2 < kLongSleepMs ? sleep_ms * 2 : kLongSleepMs);
  }
}

void CriticalSection::unlock_word() {
  std::uint32_t seen = word_.fetch_sub(kLocked, std::memory_order_release) - kLocked;
  if (sleepers(seen) == 0) return;  // the uncontended leave: nothing more
  // Only leaves with sleepers are timed: the sleepers are the ones who look
  // at the time.
  const std::uint64_t now = detail::now_ns();
  const std::uint64_t previous_leave = last_leave_ns_.exchange(now, std::memory_order_relaxed);
  const bool quick_use = now - previous_leave < kQuickUseNs;
  const bool woken_lately = now - last_wake_ns_.load(std::memory_order_relaxed) < kQuickUseNs;
  while (sleepers(seen) != 0 && (seen & kLocked) == 0) {
    if (woken_lately && (quick_use || (seen & kSpinning) != 0)) return;
    if (word_.compare_exchange_weak(seen, (seen - kOneSleeper) | kSpinning,
                                    std::memory_order_relaxed)) {
      last_wake_ns_.store(now, std::memory_order_relaxed);
      wakeups_.fetch_add(1, std::memory_order_release);
      detail::wake_word(&wakeups_, 1, false);
      return;
    }
  }
}

void CriticalSection::enter() {
  const std::uint32_t me = thread_id();
  if (owner_.load(std::memory_order_relaxed) == me) {
    ++depth_;
    return;
  }
  lock_word();
  owner_.store(me, std::memory_order_relaxed);
  depth_ = 1;
}

bool CriticalSection::try_enter() {
  const std::uint32_t me = thread_id();
  if (owner_.load(std::memory_order_relaxed) == me) {
    ++depth_;
    return true;
  }
  std::uint32_t seen = word_.load(std::memory_order_relaxed);
  do {
    if ((seen & kLocked) != 0) return false;
  } while (!word_.compare_exchange_weak(seen, seen | kLocked, std::memory_order_acquire,
                                        std::memory_order_relaxed));
  owner_.store(me, std::memory_order_relaxed);
  depth_ = 1;
  return true;
}

void CriticalSection::leave() {
  if (owner_.load(std::memory_order_relaxed) != thread_id()) return;
  if (--depth_ > 0) return;
  owner_.store(0, std::memory_order_relaxed);
  unlock_word();
}

bool CriticalSection::owned_by_caller() const {
  return owner_.load(std::memory_order_relaxed) == thread_id();
}

}  // namespace platform
