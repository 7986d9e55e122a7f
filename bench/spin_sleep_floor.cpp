/*
 * For each of five spin budgets, forks an echo child over a fresh shared channel and times round
 * trips. On each trip both sides wait by spinning for up to the budget, then sleeping on a futex.
 * The median round per budget is kept, along with the lowest. post and await_change hand off
 * through the sleeping flag: the waiter sets the flag before rechecking the value, and the poster
 * stores the value before reading the flag. With sequentially consistent order, one of them sees
 * the other's write, so no wake-up is lost. The child exits when ping carries kStop.
 */
#include "spin_sleep_floor.h"

#include <linux/futex.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <new>
#include <vector>

#include "shared_memory_floor.h"

namespace bench {
namespace {

// The value and its sleeping flag share one line, and each Word takes a line of its own.
struct alignas(64) Word {
  std::atomic<std::uint32_t> value{0};
  std::atomic<std::uint32_t> sleeping{0};
};

struct Channel {
  Word ping;
  Word pong;
  // Set by the parent before the fork, so the child sees the same budget.
  alignas(64) std::uint64_t spin_ns = 0;
};

std::uint64_t now_ns() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::uint64_t>(t.tv_sec) * 1000000000ULL +
         static_cast<std::uint64_t>(t.tv_nsec);
}

void post(Word& word, std::uint32_t value) {
  word.value.store(value, std::memory_order_seq_cst);
  if (word.sleeping.load(std::memory_order_seq_cst) != 0) {
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word.value), FUTEX_WAKE, 1, nullptr,
            nullptr, 0);
  }
}

// Waits until the word no longer holds `old` and answers what it holds:
// spins for spin_ns, then sleeps.
std::uint32_t await_change(Word& word, std::uint32_t old, std::uint64_t spin_ns) {
  if (spin_ns > 0) {
    const std::uint64_t start = now_ns();
    do {
      // The clock is read only once per 32 loads, which keeps clock calls off the tight spin.
      for (int i = 0; i < 32; ++i) {
        const std::uint32_t seen = word.value.load(std::memory_order_acquire);
        if (seen != old) return seen;
        __builtin_ia32_pause();
      }
    } while (now_ns() - start < spin_ns);
  }
  for (;;) {
    word.sleeping.store(1, std::memory_order_seq_cst);
    const std::uint32_t seen = word.value.load(std::memory_order_seq_cst);
    if (seen != old) {
      word.sleeping.store(0, std::memory_order_relaxed);
      return seen;
    }
    // FUTEX_WAIT returns at once when the word no longer holds old, so a post landing between the
    // check and the sleep is not slept through.
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word.value), FUTEX_WAIT, old, nullptr,
            nullptr, 0);
  }
}

constexpr std::uint32_t kStop = 0xffffffffu;

[[noreturn]] void echo(Channel* channel) {
  std::uint32_t seen = 0;
  for (;;) {
    seen = await_change(channel->ping, seen, channel->spin_ns);
    if (seen == kStop) _exit(0);
    post(channel->pong, seen);
  }
}

}  // namespace

SpinSleepFloor spin_then_sleep_floor(long requests, int rounds) {
  SpinSleepFloor best;
  for (const std::uint64_t spin_ns : {0ULL, 2000ULL, 4000ULL, 10000ULL, 50000ULL}) {
    void* memory =
        mmap(nullptr, sizeof(Channel), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return best;
    auto* channel = new (memory) Channel();
    channel->spin_ns = spin_ns;
    const pid_t partner = fork();
    if (partner == 0) echo(channel);
    std::uint32_t next = 0;
    std::vector<double> per_trip;
    for (int round = -1; round < rounds; ++round) {  // round -1 warms up
      const auto start = std::chrono::steady_clock::now();
      for (long i = 0; i < requests; ++i) {
        post(channel->ping, ++next);
        // The child echoes next, so waiting for pong to leave next - 1 ends on exactly that echo.
        await_change(channel->pong, next - 1, spin_ns);
      }
      const double ns =
          std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start)
              .count();
      if (round >= 0) per_trip.push_back(ns / static_cast<double>(requests));
    }
    // Passing kStop through post also wakes the child if it is asleep on ping.
    post(channel->ping, kStop);
    waitpid(partner, nullptr, 0);
    munmap(memory, sizeof(Channel));
    const double ns = median(per_trip);
    best.budgets.push_back(SpinBudgetFigure{spin_ns, ns});
    // A ns of 0 marks that no budget has been recorded yet.
    if (best.ns == 0 || ns < best.ns) {
      best.ns = ns;
      best.spin_ns = spin_ns;
    }
  }
  return best;
}

}  // namespace bench
