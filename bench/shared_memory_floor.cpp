/*
 * Measures the cost of one round trip between two processes through atomic words in an anonymous
 * shared mapping. The parent stores a rising counter in ping and spins until the forked child has
 * copied it to pong. The child repeats this until the parent raises stop, and the parent then
 * reaps the child and unmaps the channel.
 */
#include "shared_memory_floor.h"

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <new>

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

// Each word sits on its own 64-byte line, so the two processes' stores to ping and pong do not
// contend for one cache line.
struct alignas(64) Line {
  std::atomic<std::uint64_t> value{0};
};

struct FloorChannel {
  Line ping;
  Line pong;
  Line stop;
};

inline void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// The parent's counter starts at 1, so the initial seen of 0 never matches a real ping.
[[noreturn]] void echo_until_stopped(FloorChannel* channel) {
  std::uint64_t seen = 0;
  while (channel->stop.value.load(std::memory_order_acquire) == 0) {
    const std::uint64_t ping = channel->ping.value.load(std::memory_order_acquire);
    if (ping != seen) {
      seen = ping;
      channel->pong.value.store(ping, std::memory_order_release);
    } else {
      cpu_relax();
    }
  }
  _exit(0);
}

}  // namespace

std::vector<double> shared_memory_floor_rounds(long requests, int rounds) {
  std::vector<double> result;
  void* memory = mmap(nullptr, sizeof(FloorChannel), PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  // On a failed mapping the result is empty and no child is forked.
  if (memory == MAP_FAILED) return result;
  auto* channel = new (memory) FloorChannel();
  const pid_t partner = fork();
  if (partner == 0) echo_until_stopped(channel);

  std::uint64_t next = 0;
  // Round -1 is timed like the others, but its figure is dropped.
  for (int round = -1; round < rounds; ++round) {  // round -1 warms up
    const auto start = Clock::now();
    for (long i = 0; i < requests; ++i) {
      channel->ping.value.store(++next, std::memory_order_release);
      while (channel->pong.value.load(std::memory_order_acquire) != next) cpu_relax();
    }
    const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    if (round >= 0) result.push_back(ns / static_cast<double>(requests));
  }
  channel->stop.value.store(1, std::memory_order_release);
  waitpid(partner, nullptr, 0);
  munmap(memory, sizeof(FloorChannel));
  return result;
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // For an even count this takes the upper middle value: for {1, 2, 3, 4}, index 2 gives 3.
  return values[values.size() / 2];
}

}  // namespace bench
