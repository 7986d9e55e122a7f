// Futex calls and the spin-then-sleep policy shared by the waits of this
// folder. Internal to the platform layer.
#pragma once

#include <atomic>
#include <cstdint>

namespace platform::detail {

// Sleeps while *word == expected, up to timeout_ms (negative: no limit).
// Returns when woken, on a time-out, on a signal, or at once when the word
// differs; the caller re-checks its condition. `shared`: the word lives in
// memory shared with other processes.
void futex_wait(std::atomic<std::uint32_t>* word, std::uint32_t expected, int timeout_ms, bool shared);
// Wakes up to `count` sleepers on the word.
void futex_wake(std::atomic<std::uint32_t>* word, int count, bool shared);

// Tells the processor we are spinning.
inline void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield" ::: "memory");
#endif
}

// Monotonic clock in nanoseconds (vDSO: no system call).
std::uint64_t now_ns();

// Spins until `ready()` is true or the spin budget is spent; returns whether
// it became true. The budget is a few tens of microseconds, measured in time,
// so a spinner gives up quickly when the other side is not running; the
// clock is read only every few dozen turns.
template <typename Ready>
bool spin_until(Ready ready) {
  constexpr std::uint64_t kSpinBudgetNs = 30000;
  if (ready()) return true;
  const std::uint64_t start = now_ns();
  for (;;) {
    for (int i = 0; i < 32; ++i) {
      cpu_relax();
      if (ready()) return true;
    }
    if (now_ns() - start > kSpinBudgetNs) return false;
  }
}

// Milliseconds left until `deadline_ns` (0 when past); `forever` gives -1.
int remaining_ms(std::uint64_t deadline_ns, bool forever);
// Deadline for a wait of timeout_ms starting now (negative: none).
std::uint64_t deadline_after(int timeout_ms);

}  // namespace platform::detail
