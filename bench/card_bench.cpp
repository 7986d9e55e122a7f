// Every board costs the same: an 8-board device front where card k is the
// only Orvix board, so orvixup's board loop opens, queries and closes cards
// 0..k-1 (and skips them) before it upgrades card k. Prints the whole run
// for each k and its ratio to card 0's (target: each within 1.2x). A fresh
// orvixsim serves each run.
//
//   card_bench [busy-processes] [cards (1-8)]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "busy_load.h"
#include "front_runs.h"
#include "support/sim_process.h"

namespace {

constexpr int kBoards = 8;
constexpr double kTarget = 1.2;

}  // namespace

int main(int argc, char** argv) {
  const int busy = argc > 1 ? std::atoi(argv[1]) : 0;
  const int cards = argc > 2 ? std::atoi(argv[2]) : kBoards;
  if (busy < 0 || cards < 1 || cards > kBoards) {
    std::fprintf(stderr, "usage: card_bench [busy-processes] [cards (1-8)]\n");
    return 2;
  }
  setenv("ORVIXSIM_PATH", ORVIXSIM_BUILD_PATH, 0);
  setenv("ORVIXUP_PATH", ORVIXUP_BUILD_PATH, 0);
  bench::BusyLoad load(busy);

  std::printf("busy processes: %d\n", busy);
  double first = 0;
  bool met = true;
  for (int k = 0; k < cards; ++k) {
    kxtest::SimOptions options;
    options.device_front = true;
    for (int j = 0; j < kBoards; ++j) {
      options.boards.push_back("serial=" + std::to_string(100 + j) + (j == k ? "" : ",devtype=22"));
    }
    kxtest::SimProcess sim(options);
    if (!sim.ready()) {
      std::fprintf(stderr, "card_bench: orvixsim did not start\n");
      return 1;
    }
    const double seconds = bench::timed_upgrade();
    if (k == 0) first = seconds;
    const double ratio = first > 0 ? seconds / first : 0;
    std::printf("card %d: whole upgrade %.2f s = %.2f x card 0 (target <= %.1f)\n", k, seconds,
                ratio, kTarget);
    std::fflush(stdout);
    met = met && seconds > 0 && ratio <= kTarget;
  }
  std::printf("%s\n", met ? "targets met" : "targets NOT met");
  return met ? 0 : 2;
}
