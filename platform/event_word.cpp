/*
 * Runs the three-state event word: set stores 1 and wakes only when the word held 2, reset only
 * turns 1 into 0, and a wait spins, then marks itself by turning 0 into 2 before sleeping on 2. A
 * manual-reset take only looks at the word; an auto-reset take swaps 1 for 0, so one set passes
 * one waiter.
 */
#include "platform/event_word.h"

#include "platform/wait_policy.h"

namespace platform::detail {

bool event_take(std::atomic<std::uint32_t>* word, bool manual_reset) {
  if (manual_reset) return word->load(std::memory_order_acquire) == kEventSet;
  std::uint32_t expected = kEventSet;
  return word->compare_exchange_strong(expected, kEventReset, std::memory_order_acquire);
}

void event_set(std::atomic<std::uint32_t>* word, bool shared) {
  if (word->load(std::memory_order_relaxed) == kEventSet) return;
  // Only state 2 means a waiter may sleep; going from 0 needs no wake.
  if (word->exchange(kEventSet, std::memory_order_release) == kEventResetWithSleepers) {
    wake_word(word, kWakeAll, shared);
  }
}

void event_reset(std::atomic<std::uint32_t>* word) {
  std::uint32_t expected = kEventSet;
  // A word in state 2 is left alone so its sleeper mark survives; it already reads as reset.
  word->compare_exchange_strong(expected, kEventReset, std::memory_order_relaxed);
}

WaitResult event_wait(std::atomic<std::uint32_t>* word, int timeout_ms, bool shared,
                      bool manual_reset, ProcessorNotes notes) {
  if (event_take(word, manual_reset)) return WaitResult::signaled;
  if (timeout_ms == 0) return WaitResult::timeout;
  // The spin catches a set that arrives soon without a system call; without a peer note the
  // setter's processor counts as unknown (-1).
  if (spin_until(
          [&] { return event_take(word, manual_reset); },
          [&] { return notes.peer != nullptr ? notes.peer->load(std::memory_order_relaxed) : -1; },
          notes.mine)) {
    return WaitResult::signaled;
  }

  const bool forever = timeout_ms < 0;
  const std::uint64_t deadline = deadline_after(timeout_ms);
  for (;;) {
    // Announce a sleeper, unless the event got set meanwhile.
    std::uint32_t seen = word->load(std::memory_order_acquire);
    if (seen == kEventSet) {
      if (event_take(word, manual_reset)) return WaitResult::signaled;
      // An auto-reset take can lose to another waiter that cleared the word first; the loop then
      // starts over.
      continue;
    }
    if (seen == kEventReset &&
        !word->compare_exchange_strong(seen, kEventResetWithSleepers, std::memory_order_acquire)) {
      continue;
    }
    const int left = remaining_ms(deadline, forever);
    // The deadline is checked only after the sleeper mark is in place, so a timeout leaves state 2
    // behind.
    if (left == 0) return WaitResult::timeout;
    sleep_on_word(word, kEventResetWithSleepers, left, shared);
    // A spurious wake or a sleep that ran out loops back, and remaining_ms decides.
    if (event_take(word, manual_reset)) return WaitResult::signaled;
  }
}

}  // namespace platform::detail
