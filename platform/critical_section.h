// A process-local lock that the owning thread may enter again (each enter
// needs its leave). The uncontended enter and leave make no system call; a
// contended enter spins briefly, then sleeps on a futex.
#pragma once

#include <atomic>
#include <cstdint>

namespace platform {

class CriticalSection {
 public:
  CriticalSection() = default;
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;

  // Blocks until the calling thread owns the lock (at once when it already
  // does). No time limit: the holder is a thread of this process.
  void enter();
  // Never blocks: true when the calling thread now owns the lock.
  bool try_enter();
  // Gives up one level of ownership; the last leave lets another thread in.
  // Leaving a lock the thread does not own does nothing.
  void leave();
  // True when the calling thread owns the lock. Never blocks.
  bool owned_by_caller() const;

 private:
  void lock_word();
  std::atomic<std::uint32_t> word_{0};   // 0 free, 1 held, 2 held with sleepers
  std::atomic<std::uint32_t> owner_{0};  // thread id of the owner, 0 when free
  std::uint32_t depth_ = 0;              // touched by the owner only
};

// Enters on construction, leaves on destruction.
class CriticalSectionGuard {
 public:
  explicit CriticalSectionGuard(CriticalSection& section) : section_(section) { section_.enter(); }
  ~CriticalSectionGuard() { section_.leave(); }
  CriticalSectionGuard(const CriticalSectionGuard&) = delete;
  CriticalSectionGuard& operator=(const CriticalSectionGuard&) = delete;

 private:
  CriticalSection& section_;
};

}  // namespace platform
