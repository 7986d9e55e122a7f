// An event shared between processes by name (namespaced(name)). Manual-reset
// events stay set until reset; auto-reset events let exactly one wait through
// per set. On Windows it is the system's own named event, which processes
// that do not use this layer open too. On Linux it is a futex word in a 0600
// shared file (see shared_object_path): set()/reset() make no system call
// while nobody sleeps on the event, and a wait spins briefly, then sleeps.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/wait_result.h"

namespace platform {

struct NamedEventState;

class NamedEvent {
 public:
  // Creates the event under `name`, replacing a leftover of an earlier
  // creator that did not remove it. nullptr with last_error() on failure.
  // The creator's destructor removes the name (openers keep working).
  static std::unique_ptr<NamedEvent> create(std::string_view name, bool manual_reset,
                                            bool initially_set);
  // Opens an existing event; nullptr and last_error() 2 when it is missing.
  static std::unique_ptr<NamedEvent> open(std::string_view name);

  ~NamedEvent();
  NamedEvent(const NamedEvent&) = delete;
  NamedEvent& operator=(const NamedEvent&) = delete;

  // Sets the event, waking its waiters. Never blocks.
  void set();
  // Clears the event. Never blocks.
  void reset();
  // Blocks until the event is set (signaled; an auto-reset event is cleared
  // by this wait) or timeout_ms ran out (timeout). kWaitForever: no limit.
  WaitResult wait(int timeout_ms);
  // The same, for one side of a request / answer pair of events:
  // `setter_waits_on` is the event that the thread which will set this one
  // waits on between its turns (the pair's other event). The wait then knows
  // where that thread runs and does not spin while it shares our processor
  // (see wait_policy.h).
  WaitResult wait(int timeout_ms, const NamedEvent& setter_waits_on);

 private:
  NamedEvent(NamedEventState* state, std::string path, bool owner, std::uint64_t inode);
  NamedEventState* state_;
  std::string path_;
  bool owner_;
  std::uint64_t inode_;
};

}  // namespace platform
