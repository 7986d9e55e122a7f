// The floor of an exchange between two processes on a busy machine: a round
// trip through two words in shared memory where each side spins for a while
// and then sleeps on the word (futex), and the poster wakes the other side
// only when it announced its sleep. The simplest exchange that neither burns
// a processor the other side needs nor sleeps while the answer is on its way.
//
// The spin before the sleep is not fixed: the floor is the best of several
// budgets (no spin at all, a few microseconds, tens of microseconds), each
// measured under the same load, so the figure is what a well-tuned simple
// exchange achieves on the machine as it is. Every budget's figure is kept:
// on two processors beside a busy process the long spins win only while the
// two sides run on different processors, so that one of them shares its
// processor with the busy one; the scheduler, left alone, puts two processes
// that wake each other on the same processor, where the exchange costs what
// the budget of no spin costs.
#pragma once

#include <cstdint>
#include <vector>

namespace bench {

struct SpinBudgetFigure {
  std::uint64_t spin_ns = 0;  // the budget
  double ns = 0;              // per round trip, median round
};

struct SpinSleepFloor {
  double ns = 0;                          // per round trip, the best budget's median round
  std::uint64_t spin_ns = 0;              // that budget
  std::vector<SpinBudgetFigure> budgets;  // every budget, in the order measured
};

// `requests` round trips per round, `rounds` rounds per budget.
SpinSleepFloor spin_then_sleep_floor(long requests, int rounds);

}  // namespace bench
