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

// Lets another runnable thread of this processor run (a system call).
void yield_processor();

// The processor the calling thread runs on (no system call), -1 if unknown.
int current_processor();

// Spins until `ready()` is true or the spin budget is spent; returns whether
// it became true. First a pure spin of a few microseconds: the uncontended
// answer from another processor arrives within it, without a system call.
// Then the spinner yields its processor between short spins, for when the
// other side waits for this very processor (more runnable threads than
// cores), and gives up after a few tens of microseconds so that the caller
// can sleep. `peer_processor()` names the processor the other side last ran
// on (-1: unknown); when it is ours, spinning cannot help and the spinner
// yields at once. Budgets are measured in time; the clock is read every few
// dozen turns.
template <typename Ready, typename PeerProcessor>
bool spin_until(Ready ready, PeerProcessor peer_processor) {
  constexpr std::uint64_t kPureSpinNs = 4000;
  constexpr std::uint64_t kSpinBudgetNs = 40000;
  if (ready()) return true;
  const int mine = current_processor();
  const bool share_processor = mine >= 0 && peer_processor() == mine;
  const std::uint64_t start = now_ns();
  for (;;) {
    if (share_processor) {
      yield_processor();
      if (ready()) return true;
    }
    for (int i = 0; i < 32; ++i) {
      cpu_relax();
      if (ready()) return true;
    }
    const std::uint64_t spent = now_ns() - start;
    if (spent > kSpinBudgetNs) return false;
    if (spent > kPureSpinNs && !share_processor) {
      yield_processor();
      if (ready()) return true;
    }
  }
}

template <typename Ready>
bool spin_until(Ready ready) {
  return spin_until(ready, [] { return -1; });
}

// Milliseconds left until `deadline_ns` (0 when past); `forever` gives -1.
int remaining_ms(std::uint64_t deadline_ns, bool forever);
// Deadline for a wait of timeout_ms starting now (negative: none).
std::uint64_t deadline_after(int timeout_ms);

}  // namespace platform::detail
