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
// memory costs 0.1-0.4 us, a sleep and wake-up 3-40 us. But spinning only
// pays while the other side runs. On a machine with more runnable threads
// than processors (2 cores here, with builds or a busy loop beside us) the
// other side is often waiting for a processor, perhaps ours, and then every
// microsecond we spin is taken from it. So a wait goes through at most two
// steps:
//
//  1. Spin, kPureSpinNs (4 us) at most, looking at the condition between
//     pause instructions. An answer from a side that runs on another
//     processor arrives within it (0.1-0.4 us a round trip; the library's
//     own work between two requests of a verification loop is below that).
//     No spin at all when the other side last waited on our processor (it
//     publishes where it waits, see note_processor()): it cannot answer
//     while we hold the processor.
//  2. Sleep on a word (sleep_on_word), with the caller's limit. The other
//     side wakes us only when we announced the sleep (a flag or state bit
//     next to the word), so a busy exchange makes no system call at all.
//
// No yielding step: sched_yield() beside a CPU-bound process hands it the
// processor for the rest of its time slice (milliseconds), while a sleeper
// that is woken gets the processor back at once. Measured on this machine
// with one busy loop beside a whole upgrade (5,242,800 requests), the
// shared-memory simulator took 535 s with the earlier policy (4 us spin,
// then yields and spins for up to 40 us, and a 300 us yielding follow-up
// spin in the simulator), and 33 s with this one (device front: 32 s).
//
// Why 4 us and not longer: with the busy loop beside, a pure spin of 20 us
// made the same upgrade 43 s (simulator) / 36 s (device front), 50 us 45 s /
// 33 s: a spin that outlasts the other side's absence keeps a processor busy
// that the other side (moved over by the kernel once we sleep) could have
// used. With a machine busy with builds instead, the budgets made no clear
// difference (20-27 s for each of 4, 20 and 50 us).
//
// Locks that threads of one process take in turn (the simulator's
// host-to-device mutex shared by the threads of one handle) use the same
// budget: waiting there means waiting for another thread's whole exchange;
// spinning longer (40 us) cut four threads' total to a quarter of one
// thread's, beside one busy process.
//
// The figures of both fronts, quiet and busy, are in the README's
// performance section (bench/contention_bench, bench/card_bench).
#pragma once

#include <atomic>
#include <cstdint>

namespace platform::detail {

// ---- System backend (one implementation per system) ----

// Monotonic clock in nanoseconds. Cheap (no system call where the system
// allows it), never blocks.
std::uint64_t now_ns();
// Lets another runnable thread of this processor run; returns at once when
// none waits. (The policy itself does not yield, see above; backends
// provide it for waits that must let a thread of the same processor run.)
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

// The spin budget of the policy (see the file comment).
inline constexpr std::uint64_t kPureSpinNs = 4000;
// Looks at the condition between two looks at the clock.
inline constexpr int kSpinTurns = 32;

// Stores the caller's processor in `word` when it changed (so that the
// line stays shared while nothing moves). The other side passes the word to
// spin_until as its peer.
void note_processor(std::atomic<std::int32_t>* word);

// Spins until `ready()` is true or the budget is spent; answers whether it
// became true (false: the caller sleeps). `peer_processor()` names the
// processor the other side last waited on (-1: unknown); when it is ours,
// no spin at all.
template <typename Ready, typename PeerProcessor>
bool spin_until(Ready ready, PeerProcessor peer_processor, std::uint64_t budget_ns = kPureSpinNs) {
  if (ready()) return true;
  const int mine = current_processor();
  if (mine >= 0 && peer_processor() == mine) return false;
  const std::uint64_t start = now_ns();
  for (;;) {
    for (int i = 0; i < kSpinTurns; ++i) {
      cpu_relax();
      if (ready()) return true;
    }
    if (now_ns() - start > budget_ns) return false;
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
