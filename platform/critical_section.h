// A process-local lock that the owning thread may enter again (each enter
// needs its leave). The uncontended enter and leave make no system call. Of
// the threads that wait, one spins for the section and the others sleep, so a
// section handed between busy threads costs no system call either.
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
  void unlock_word();
  bool take_if_free(std::uint32_t& seen, bool spinner);
  bool take_token();
  bool sleep_for_token(int limit_ms);
  std::atomic<std::uint32_t> word_{0};           // held bit, spinner bit, sleepers
  std::atomic<std::uint32_t> wakeups_{0};        // wake-up tokens not yet taken
  std::atomic<std::uint64_t> last_leave_ns_{0};  // the last leave that found sleepers
  std::atomic<std::uint64_t> last_wake_ns_{0};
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
