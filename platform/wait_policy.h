// How every wait of this project decides between spinning, yielding and
// sleeping: the simulator's events and mutexes (library and orvixsim side),
// the device channel's client waits and the device server's loop all call
// spin_until() below before they sleep. Internal to the platform layer.
//
// This header includes no system header. The few system-specific pieces it
// needs are the functions declared under "System backend" below; each system
// implements them in its own backend file (Linux: wait_system.cpp with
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
// other side is often waiting for a processor, perhaps ours, and then every
// microsecond we spin is taken from it. So:
//
//  1. Same processor: when the other side last ran on our processor (it
//     publishes where it waits, see note_processor()), it cannot answer while
//     we spin. Yield once (it may be runnable right behind us), look, and
//     sleep. No spin at all.
//  2. Pure spin, kPureSpinNs: the uncontended answer from another processor
//     arrives within it (measured: 0.1-0.4 us a round trip, and the library's
//     own work between two requests of a verification loop is below 1 us).
//  3. Yielding spin up to kSpinBudgetNs: a short spin and a yield in turn. It
//     catches an answer that is a little late (the other side was preempted
//     for a moment) and, when the other side waits for our very processor,
//     hands it over.
//  4. Sleep on a word, with the caller's limit. The other side wakes us only
//     when we announced the sleep (a flag or state bit next to the word), so
//     a busy exchange makes no system call on either side.
//
// Why not longer: with one CPU-bound process beside a client and its server
// on 2 cores, a spin that outlasts the other side's absence keeps a
// processor busy that the other side (or the busy process, which the kernel
// would then move over) could have used. Sleeping early lets the kernel put
// the waker and the sleeper on one processor and switch between them
// directly, which is what a plain spin-then-sleep exchange achieves
// (measured on this machine beside one busy process: 3-5 us a round trip,
// against 0.3 us quiet). Spinning longer (300 us, as the simulator front did)
// made the shared-memory simulator 3-3.4x slower than that under load.
//
// Why not shorter: on a quiet machine a client's next request can come a few
// microseconds after the last answer (its own work in between); a wait that
// slept every time would turn a 0.3 us exchange into a 5-40 us one.
//
// The figures behind the budgets are in the README's performance section.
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
void sleep_on_word(std::atomic<std::uint32_t>* word, std::uint32_t expected, int timeout_ms, bool shared);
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
// Turns of cpu_relax between two looks at the clock (and at the yield).
inline constexpr int kSpinTurns = 32;

// Stores the caller's processor in `word` when it changed (so that the
// line stays shared while nothing moves). The other side passes the word to
// spin_until as its peer.
void note_processor(std::atomic<std::int32_t>* word);

// Spins until `ready()` is true or the budget is spent; answers whether it
// became true (false: the caller sleeps). `peer_processor()` names the
// processor the other side last ran on (-1: unknown).
template <typename Ready, typename PeerProcessor>
bool spin_until(Ready ready, PeerProcessor peer_processor) {
  if (ready()) return true;
  const int mine = current_processor();
  const bool share_processor = mine >= 0 && peer_processor() == mine;
  const std::uint64_t start = now_ns();
  for (;;) {
    if (share_processor) {
      yield_processor();
      if (ready()) return true;
    }
    for (int i = 0; i < kSpinTurns; ++i) {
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
