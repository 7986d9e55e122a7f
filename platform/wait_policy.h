// How every wait of this project decides between spinning, yielding and
// sleeping: the simulator's events and mutexes (library and orvixsim side),
// the device channel's client waits and the device server's loop all call
// spin_until() below before they sleep. Internal to the platform layer.
//
// This header includes no system header. The few system-specific pieces it
// needs are the functions declared under "System backend" below; each system
// implements them in its own backend file (Linux: posix/wait_system.cpp with
// clock_gettime, sched_yield, sched_getcpu and futexes). A backend for
// another system implements the same five functions and reuses the policy
// unchanged.
//
// The policy
// ----------
// A wait that the other side answers while both run on their own processors
// should never reach the kernel: a round trip through a word in shared
// memory costs 0.1-0.4 us, a sleep and wake-up 5-40 us. But spinning only
// pays while the other side runs. On a machine with more runnable threads
// than processors (2 cores here, with builds or a busy loop beside us) the
// other side is often waiting for a processor, perhaps ours. So a wait
// goes through these steps:
//
//  1. Pure spin, kPureSpinNs (4 us): looks at the condition between pause
//     instructions. The uncontended answer from another processor arrives
//     within it (0.1-0.4 us a round trip).
//  2. Yielding spin, up to kSpinBudgetNs (40 us): a short spin and a yield in
//     turn. It catches an answer that is a little late (the other side was
//     preempted for a moment, as happens all the time on a machine busy with
//     builds) without the 5-40 us of a sleep and wake-up on both sides, and
//     hands our processor to the other side when it waits for it. When the
//     other side last waited on our processor (it publishes where it waits,
//     see spin_until()), every turn yields, from the start.
//  3. Sleep on a word (sleep_on_word), with the caller's limit. The other
//     side wakes us only when we announced the sleep (a flag or state bit
//     next to the word), so a busy exchange makes no system call at all.
//
// Yielding is only cheap while no CPU-bound thread shares our processor:
// sched_yield() then hands it the processor for the rest of its time slice
// (milliseconds), where a sleeper that is woken gets the processor back at
// once. So every yield is timed: one that took longer than kCostlyYieldNs
// ends the spin (we sleep), and the thread leaves out step 2 (and does not
// spin at all when the other side shares its processor) for kNoYieldSpanNs;
// then it tries again. The machine decides, not a guess.
//
// How this policy was chosen, with the figures of the policies it replaced,
// is in docs/engineering.md ("How the wait policy was chosen").
//
// Threads that share one handle queue on a process-local section
// (critical_section.cpp) before their request. Its waiters use the steps
// above, with one rule of their own: while the section is in quick use, a
// leave wakes a sleeper at most once a millisecond and the sleepers look
// again on their own, because a wake-up per hand-over cost more than the
// request it let through.
//
// The current figures of both fronts are in docs/engineering.md
// ("Performance"; bench/contention_bench, bench/card_bench).
#pragma once

#include <atomic>
#include <cstdint>

namespace platform::detail {

// ---- System backend (one implementation per system) ----

// Monotonic clock in nanoseconds. Cheap (no system call where the system
// allows it), never blocks.
std::uint64_t now_ns();
// Lets another runnable thread of this processor run; returns at once when
// none waits.
void yield_processor();
// The processor the calling thread runs on (cheap), -1 if unknown.
int current_processor();
// Sleeps while *word == expected, up to timeout_ms (negative: no limit).
// Returns when woken, on a time-out, spuriously, or at once when the word
// differs; the caller re-checks its condition. `shared`: the word lives in
// memory shared with other processes.
void sleep_on_word(std::atomic<std::uint32_t>* word, std::uint32_t expected, int timeout_ms,
                   bool shared);
// Wakes up to `count` sleepers of sleep_on_word on the word (kWakeAll: all).
void wake_word(std::atomic<std::uint32_t>* word, int count, bool shared);
inline constexpr int kWakeAll = 0x7fffffff;

// ---- Portable part ----

// Tells the processor we are spinning (no system call).
inline void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield" ::: "memory");
#endif
}

// The budgets of the policy (see the file comment).
inline constexpr std::uint64_t kPureSpinNs = 4000;
inline constexpr std::uint64_t kSpinBudgetNs = 40000;
// A yield that takes longer than this handed the processor to a thread that
// kept it for a time slice: a CPU-bound process shares our processor.
inline constexpr std::uint64_t kCostlyYieldNs = 100000;
// After such a yield, the thread does not yield for this long.
inline constexpr std::uint64_t kNoYieldSpanNs = 50000000;
// Looks at the condition between two looks at the clock.
inline constexpr int kSpinTurns = 32;

// Until when (now_ns) the calling thread spins without yielding, because a
// recent yield handed its processor to a thread that kept it (see above).
inline thread_local std::uint64_t t_no_yield_until = 0;

// Yields; answers false when the yield took so long that another thread kept
// the processor for a time slice (then stops yielding for a while).
inline bool cheap_yield() {
  const std::uint64_t before = now_ns();
  yield_processor();
  const std::uint64_t after = now_ns();
  if (after - before <= kCostlyYieldNs) return true;
  t_no_yield_until = after + kNoYieldSpanNs;
  return false;
}

// Spins until `ready()` is true or the budget is spent; answers whether it
// became true (false: the caller sleeps). `peer_processor()` names the
// processor the other side last waited on (-1: unknown); when it is ours,
// no spin at all. `my_processor`, when given, receives the processor this
// wait runs on (stored only when it changed, so that the line stays shared
// while nothing moves): the other side's peer_processor() reads it.
template <typename Ready, typename PeerProcessor>
bool spin_until(Ready ready, PeerProcessor peer_processor,
                std::atomic<std::int32_t>* my_processor = nullptr) {
  if (ready()) return true;
  const int mine = current_processor();
  if (my_processor != nullptr && my_processor->load(std::memory_order_relaxed) != mine) {
    my_processor->store(mine, std::memory_order_relaxed);
  }
  const bool share_processor = mine >= 0 && peer_processor() == mine;
  const std::uint64_t start = now_ns();
  const bool may_yield = start >= t_no_yield_until;
  if (share_processor && !may_yield) return false;
  for (;;) {
    if (share_processor) {
      if (!cheap_yield()) return ready();
      if (ready()) return true;
    }
    for (int i = 0; i < kSpinTurns; ++i) {
      cpu_relax();
      if (ready()) return true;
    }
    const std::uint64_t spent = now_ns() - start;
    if (spent > (may_yield ? kSpinBudgetNs : kPureSpinNs)) return false;
    if (spent > kPureSpinNs && !share_processor) {
      if (!cheap_yield()) return ready();
      if (ready()) return true;
    }
  }
}

// The same without knowing where the other side runs.
template <typename Ready>
bool spin_until(Ready ready) {
  return spin_until(ready, [] { return -1; });
}

// Milliseconds left until `deadline_ns` (0 when past); `forever` gives -1.
int remaining_ms(std::uint64_t deadline_ns, bool forever);
// Deadline for a wait of timeout_ms starting now (negative: none).
std::uint64_t deadline_after(int timeout_ms);

}  // namespace platform::detail
