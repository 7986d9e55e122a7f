/*
 * Linux backing for the futex layer: raw futex wait and wake system calls, plus monotonic-clock
 * arithmetic that turns a millisecond limit into a deadline and back. The private futex flag is
 * used unless the word is shared between processes.
 */
#include "platform/futex.h"

#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <climits>

namespace platform::detail {

void futex_wait(std::atomic<std::uint32_t>* word, std::uint32_t expected, int timeout_ms, bool shared) {
  timespec limit{};
  timespec* limit_ptr = nullptr;
  // A negative timeout passes no timespec, which FUTEX_WAIT treats as no limit; the limit is
  // relative, e.g. 2500 ms becomes 2 s and 500000000 ns.
  if (timeout_ms >= 0) {
    limit.tv_sec = timeout_ms / 1000;
    limit.tv_nsec = static_cast<long>(timeout_ms % 1000) * 1000000L;
    limit_ptr = &limit;
  }
  const int op = shared ? FUTEX_WAIT : (FUTEX_WAIT | FUTEX_PRIVATE_FLAG);
  // The result is not examined; callers re-check their condition after every return.
  syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(word), op, expected, limit_ptr, nullptr, 0);
}

void futex_wake(std::atomic<std::uint32_t>* word, int count, bool shared) {
  const int op = shared ? FUTEX_WAKE : (FUTEX_WAKE | FUTEX_PRIVATE_FLAG);
  syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(word), op, count, nullptr, nullptr, 0);
}

void yield_processor() { sched_yield(); }

int current_processor() { return sched_getcpu(); }

std::uint64_t now_ns() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::uint64_t>(t.tv_sec) * 1000000000ULL + static_cast<std::uint64_t>(t.tv_nsec);
}

int remaining_ms(std::uint64_t deadline_ns, bool forever) {
  if (forever) return -1;
  const std::uint64_t now = now_ns();
  if (now >= deadline_ns) return 0;
  // Round up so a sleep does not end just before the deadline and spin.
  const std::uint64_t left = (deadline_ns - now + 999999ULL) / 1000000ULL;
  // A very distant deadline is clamped to INT_MAX so it still fits the int timeout.
  return left > static_cast<std::uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(left);
}

std::uint64_t deadline_after(int timeout_ms) {
  // UINT64_MAX stands for no deadline; waits pass `forever` to remaining_ms so it is never
  // compared.
  if (timeout_ms < 0) return UINT64_MAX;
  return now_ns() + static_cast<std::uint64_t>(timeout_ms) * 1000000ULL;
}

}  // namespace platform::detail
