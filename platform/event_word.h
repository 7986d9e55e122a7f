// The state word behind both kinds of event (process-local and named).
// Internal to the platform layer.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/wait_result.h"

namespace platform::detail {

inline constexpr std::uint32_t kEventReset = 0;
inline constexpr std::uint32_t kEventSet = 1;
inline constexpr std::uint32_t kEventResetWithSleepers = 2;

// Sets the word; wakes the sleepers when any may sleep. No system call when
// nobody sleeps.
void event_set(std::atomic<std::uint32_t>* word, bool shared);
// Clears a set word (a word with sleepers is already clear).
void event_reset(std::atomic<std::uint32_t>* word);
// Takes the set state: for a manual-reset event just sees it; for an
// auto-reset one, clears it in the same step. True when it was set.
bool event_take(std::atomic<std::uint32_t>* word, bool manual_reset);
// Where the waiters of an event and the thread that will set it run, for
// the wait policy (wait_policy.h): `mine` receives the waiting thread's
// processor; `peer` is where the setter last waited. Either may be nullptr.
struct ProcessorNotes {
  std::atomic<std::int32_t>* mine = nullptr;
  const std::atomic<std::int32_t>* peer = nullptr;
};

// Waits until the word is set, up to timeout_ms (kWaitForever: no limit).
// manual_reset false: the wait that sees it set clears it again, so one set
// lets one wait through.
WaitResult event_wait(std::atomic<std::uint32_t>* word, int timeout_ms, bool shared,
                      bool manual_reset, ProcessorNotes notes = {});

}  // namespace platform::detail
