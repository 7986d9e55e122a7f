// A process-local manual-reset event: an atomic state word and a futex.
// set() and reset() make no system call while nobody sleeps on the event; a
// wait spins briefly (giving up quickly when the setter is not running), then
// sleeps. Spurious wake-ups are absorbed: a wait returns signaled only when it
// saw the event set.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/wait_result.h"

namespace platform {

class Event {
 public:
  explicit Event(bool initially_set = false);
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  // Sets the event and wakes every waiter. Never blocks.
  void set();
  // Clears the event. Never blocks.
  void reset();
  // Never blocks.
  bool is_set() const;
  // Blocks until the event is set (signaled) or timeout_ms ran out (timeout).
  // timeout_ms 0 only tests; kWaitForever waits without a limit.
  WaitResult wait(int timeout_ms);

 private:
  std::atomic<std::uint32_t> state_;  // 0 reset, 1 set, 2 reset with sleepers
};

}  // namespace platform
