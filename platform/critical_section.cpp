#include "platform/critical_section.h"

#include "platform/wait_policy.h"
#include "platform/process.h"

namespace platform {

// The lock word follows the classic three-state futex mutex: 0 free, 1 held,
// 2 held and somebody may sleep on it (so leave() must wake one).
void CriticalSection::lock_word() {
  std::uint32_t expected = 0;
  if (word_.compare_exchange_strong(expected, 1, std::memory_order_acquire)) return;
  const bool got = detail::spin_until([&] {
    std::uint32_t free_word = 0;
    return word_.load(std::memory_order_relaxed) == 0 &&
           word_.compare_exchange_strong(free_word, 1, std::memory_order_acquire);
  });
  if (got) return;
  while (word_.exchange(2, std::memory_order_acquire) != 0) {
    detail::sleep_on_word(&word_, 2, -1, false);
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
  std::uint32_t expected = 0;
  if (!word_.compare_exchange_strong(expected, 1, std::memory_order_acquire)) return false;
  owner_.store(me, std::memory_order_relaxed);
  depth_ = 1;
  return true;
}

void CriticalSection::leave() {
  if (owner_.load(std::memory_order_relaxed) != thread_id()) return;
  if (--depth_ > 0) return;
  owner_.store(0, std::memory_order_relaxed);
  if (word_.exchange(0, std::memory_order_release) == 2) detail::wake_word(&word_, 1, false);
}

bool CriticalSection::owned_by_caller() const { return owner_.load(std::memory_order_relaxed) == thread_id(); }

}  // namespace platform
