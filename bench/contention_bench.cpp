// Both fronts on a quiet or busy machine, against the floor measured in the
// same run under the same load:
//   - with 0 busy processes: the shared-memory floor (both sides spinning);
//   - with 1 or more: the spin-then-sleep floor (spin_sleep_floor.h), since
//     two spinning sides and a busy process do not fit on two processors.
// With busy processes it prints every spin budget of that floor too, and
// the whole upgrade against the budget of no spin: that is the exchange the
// scheduler gives two processes that wake each other beside a busy one (it
// keeps them on one processor, each using half of it), where the long
// budgets win only while the two run on different processors.
// Then, through the shared-memory simulator and the device front: kx_query
// with 1 and 4 threads on one handle (in alternating rounds, medians), and a
// whole upgrade (5,242,800 requests). Prints one line per figure and whether
// the targets are met: whole upgrade within 1.2x the floor quiet and within
// 2x busy; 4 threads at least half the requests/s of one.
//
//   contention_bench [busy-processes (0-2)] [--no-upgrade] [--query-seconds S]
//
// The busy processes are started (and killed) by the benchmark itself.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "busy_load.h"
#include "front_runs.h"
#include "shared_memory_floor.h"
#include "spin_sleep_floor.h"
#include "support/sim_process.h"

namespace {

constexpr double kRequestsPerUpgrade = 5242800.0;
constexpr double kQuietTarget = 1.2;
constexpr double kBusyTarget = 2.0;
constexpr double kThreadsTarget = 0.5;

struct FrontFigures {
  double query_1 = 0;  // requests/s
  double query_4 = 0;
  double upgrade_s = 0;  // seconds; negative: failed; 0: not run
};

FrontFigures measure_front(bool device_front, bool upgrade, double query_seconds) {
  FrontFigures figures;
  kxtest::SimOptions options;
  options.device_front = device_front;
  kxtest::SimProcess sim(options);
  if (!sim.ready()) {
    std::fprintf(stderr, "contention_bench: orvixsim did not start\n");
    std::exit(1);
  }
  // One and four threads take turns, so that a change of load during the run
  // falls on both; each figure is the median of its rounds.
  constexpr int kRounds = 3;
  std::vector<double> one;
  std::vector<double> four;
  for (int round = 0; round < kRounds; ++round) {
    one.push_back(bench::query_rate(1, query_seconds / kRounds));
    four.push_back(bench::query_rate(4, query_seconds / kRounds));
  }
  figures.query_1 = bench::median(one);
  figures.query_4 = bench::median(four);
  if (upgrade) figures.upgrade_s = bench::timed_upgrade();
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  int busy = 0;
  bool upgrade = true;
  double query_seconds = 3;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--no-upgrade") == 0) {
      upgrade = false;
    } else if (std::strcmp(argv[i], "--query-seconds") == 0 && i + 1 < argc) {
      query_seconds = std::atof(argv[++i]);
    } else {
      busy = std::atoi(argv[i]);
    }
  }
  if (busy < 0 || busy > 8 || query_seconds <= 0) {
    std::fprintf(stderr,
                 "usage: contention_bench [busy-processes] [--no-upgrade] [--query-seconds S]\n");
    return 2;
  }
  setenv("ORVIXSIM_PATH", ORVIXSIM_BUILD_PATH, 0);
  setenv("ORVIXUP_PATH", ORVIXUP_BUILD_PATH, 0);

  bench::BusyLoad load(busy);
  double floor_ns = 0;
  double sleep_at_once_ns = 0;  // the exchange that sleeps without spinning
  if (busy == 0) {
    floor_ns = bench::median(bench::shared_memory_floor_rounds(20000, 25));
    std::printf("busy processes: 0; floor (shared memory, both spinning): %.0f ns per round trip\n",
                floor_ns);
  } else {
    const bench::SpinSleepFloor contended = bench::spin_then_sleep_floor(20000, 5);
    floor_ns = contended.ns;
    std::printf(
        "busy processes: %d; floor (spin then sleep, best spin %llu us): %.0f ns per round trip\n",
        busy, static_cast<unsigned long long>(contended.spin_ns / 1000), floor_ns);
    for (const bench::SpinBudgetFigure& budget : contended.budgets) {
      std::printf("  spin %2llu us, then sleep: %.0f ns per round trip\n",
                  static_cast<unsigned long long>(budget.spin_ns / 1000), budget.ns);
      if (budget.spin_ns == 0) sleep_at_once_ns = budget.ns;
    }
  }
  const double target = busy == 0 ? kQuietTarget : kBusyTarget;
  bool met = true;
  for (const bool device_front : {false, true}) {
    const FrontFigures f = measure_front(device_front, upgrade, query_seconds);
    const char* name = device_front ? "device front" : "simulator   ";
    const double threads_ratio = f.query_1 > 0 ? f.query_4 / f.query_1 : 0;
    std::printf(
        "%s kx_query: 1 thread %.0f/s (%.0f ns), 4 threads %.0f/s total (%.2f x one thread)\n",
        name, f.query_1, f.query_1 > 0 ? 1e9 / f.query_1 : 0, f.query_4, threads_ratio);
    met = met && f.query_1 > 0 && threads_ratio >= kThreadsTarget;
    if (upgrade) {
      const double per_request = f.upgrade_s * 1e9 / kRequestsPerUpgrade;
      const double ratio = per_request / floor_ns;
      std::printf("%s whole upgrade: %.2f s, %.0f ns per request = %.2f x floor (target <= %.1f)",
                  name, f.upgrade_s, per_request, ratio, target);
      if (sleep_at_once_ns > 0)
        std::printf(", %.2f x the exchange without spin", per_request / sleep_at_once_ns);
      std::printf("\n");
      met = met && f.upgrade_s > 0 && ratio <= target;
    }
  }
  std::printf("%s\n", met ? "targets met" : "targets NOT met");
  return met ? 0 : 2;
}
