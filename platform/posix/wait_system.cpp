// The system backend of wait_policy.h for Linux: the monotonic clock from the
// vDSO, sched_yield, sched_getcpu (no system call with rseq / vDSO) and
// futexes.
#include "platform/wait_policy.h"

#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace platform::detail {

std::uint64_t now_ns() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::uint64_t>(t.tv_sec) * 1000000000ULL +
         static_cast<std::uint64_t>(t.tv_nsec);
}

void yield_processor() { sched_yield(); }

int current_processor() { return sched_getcpu(); }

void sleep_on_word(std::atomic<std::uint32_t>* word, std::uint32_t expected, int timeout_ms,
                   bool shared) {
  timespec limit{};
  timespec* limit_ptr = nullptr;
  if (timeout_ms >= 0) {
    limit.tv_sec = timeout_ms / 1000;
    limit.tv_nsec = static_cast<long>(timeout_ms % 1000) * 1000000L;
    limit_ptr = &limit;
  }
  const int op = shared ? FUTEX_WAIT : (FUTEX_WAIT | FUTEX_PRIVATE_FLAG);
  syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(word), op, expected, limit_ptr, nullptr, 0);
}

void wake_word(std::atomic<std::uint32_t>* word, int count, bool shared) {
  const int op = shared ? FUTEX_WAKE : (FUTEX_WAKE | FUTEX_PRIVATE_FLAG);
  syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(word), op, count, nullptr, nullptr, 0);
}

}  // namespace platform::detail
