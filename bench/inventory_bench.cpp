// orvixinfo's inventory of 8 Orvix boards served by orvixsim's device front,
// from the program's start to its end, as a table and as JSON; and of the one
// board of the shared-memory simulator. Target: the 8-board inventory well
// under a second. Prints the median and the slowest of the runs, and the load
// average at the time; the last line says whether the 8-board table's median
// met the target (exit status 0) or not (exit status 2).
//
//   inventory_bench [runs]
//
// orvixsim and orvixinfo are taken from ORVIXSIM_PATH / ORVIXINFO_PATH, else
// from the build tree.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/sim_process.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kUpgradeNeeded = 1;
// The 8-board inventory as a table, median wall time.
constexpr double kEightBoardsTargetMs =
    1000.0;  // orvixinfo's status for boards with the old image set

std::string load_average() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

// Runs orvixinfo `runs` times with `args`; prints the median and the slowest
// wall time. Gives the median in milliseconds, or -1 when a run did not end
// with the expected status.
double measure(const char* name, const std::vector<std::string>& args, int runs) {
  std::vector<double> ms;
  std::vector<std::string> argv{kxtest::program_path("ORVIXINFO_PATH")};
  argv.insert(argv.end(), args.begin(), args.end());
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    const kxtest::RunResult r = kxtest::run_program(argv, "", {}, 60000);
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    if (r.exit_code != kUpgradeNeeded) {
      std::fprintf(stderr, "inventory_bench: %s: status %d\n%s", name, r.exit_code, r.err.c_str());
      return -1;
    }
  }
  std::sort(ms.begin(), ms.end());
  std::printf("%-40s median %7.1f ms, slowest %7.1f ms (%d runs)\n", name, ms[ms.size() / 2],
              ms.back(), runs);
  return ms[ms.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 21;
  if (runs <= 0) {
    std::fprintf(stderr, "usage: inventory_bench [runs]\n");
    return 2;
  }
  setenv("ORVIXSIM_PATH", ORVIXSIM_BUILD_PATH, 0);
  setenv("ORVIXINFO_PATH", ORVIXINFO_BUILD_PATH, 0);
  std::printf("load average before: %s\n", load_average().c_str());

  bool ok = true;
  double eight_boards_ms = -1;
  {
    kxtest::SimOptions options;
    options.device_front = true;
    for (int k = 0; k < 8; ++k) options.boards.push_back("serial=" + std::to_string(1001 + k));
    kxtest::SimProcess sim(options);
    if (!sim.ready()) {
      std::fprintf(stderr, "inventory_bench: orvixsim did not get ready\n");
      return 1;
    }
    eight_boards_ms = measure("8 boards, device front, table", {}, runs);
    ok = eight_boards_ms >= 0 && ok;
    ok = measure("8 boards, device front, --json", {"--json"}, runs) >= 0 && ok;
  }
  {
    kxtest::SimOptions options;
    options.device_front = false;
    kxtest::SimProcess sim(options);
    if (!sim.ready()) {
      std::fprintf(stderr, "inventory_bench: orvixsim did not get ready\n");
      return 1;
    }
    ok = measure("1 board, shared-memory simulator, table", {}, runs) >= 0 && ok;
  }
  std::printf("load average after: %s\n", load_average().c_str());
  if (!ok) return 1;
  const bool met = eight_boards_ms < kEightBoardsTargetMs;
  std::printf("8-board table median %.1f ms (target < %.0f ms): %s\n", eight_boards_ms,
              kEightBoardsTargetMs, met ? "target met" : "target NOT met");
  return met ? 0 : 2;
}
