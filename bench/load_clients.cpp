// Many clients at once against one orvixsim, for a set time: client
// processes (one handle each) with several threads on their handle send flash
// word reads (and now and then a serial number query), and every reply is
// checked against the value only its own request can have. Prints requests
// per second and every kind of failure.
//
//   load_clients [simulator|device] [processes] [threads] [seconds]
//
// The shared-memory simulator serves one board to every process; the device
// front serves one board per process. orvixsim is taken from ORVIXSIM_PATH,
// else from the build tree.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "load_clients.h"
#include "support/sim_process.h"

int main(int argc, char** argv) {
  const bool device_front = argc > 1 && std::strcmp(argv[1], "device") == 0;
  const int processes = argc > 2 ? std::atoi(argv[2]) : 4;
  const int threads = argc > 3 ? std::atoi(argv[3]) : 2;
  const double seconds = argc > 4 ? std::atof(argv[4]) : 10.0;
  if ((argc > 1 && !device_front && std::strcmp(argv[1], "simulator") != 0) || processes <= 0 ||
      threads <= 0 || seconds <= 0 || (device_front && processes > 8)) {
    std::fprintf(
        stderr,
        "usage: load_clients [simulator|device] [processes (device: 1-8)] [threads] [seconds]\n");
    return 2;
  }
  setenv("ORVIXSIM_PATH", ORVIXSIM_BUILD_PATH, 0);

  const int boards = device_front ? processes : 1;
  kxtest::SimOptions sim_options;
  sim_options.device_front = device_front;
  for (int k = 0; k < boards; ++k)
    sim_options.boards.push_back("serial=" + std::to_string(1000 + k));
  kxtest::SimProcess sim(sim_options);
  if (!sim.ready()) {
    std::fprintf(stderr, "load_clients: orvixsim did not start\n");
    return 1;
  }
  for (int k = 0; k < boards; ++k) {
    const int result = kxtest::program_pattern(k);
    if (result != 0) {
      std::fprintf(stderr, "load_clients: programming the pattern of board %d failed with %d\n", k,
                   result);
      return 1;
    }
  }

  kxtest::LoadOptions options;
  options.device_front = device_front;
  options.boards = boards;
  options.processes = processes;
  options.threads = threads;
  options.duration_ms = static_cast<int>(seconds * 1000.0);
  options.process_limit_ms = 120000;
  const kxtest::LoadTotals totals = kxtest::run_load(options);

  const double rate = static_cast<double>(totals.requests) / seconds;
  std::printf("front: %s, clients: %d processes x %d threads, %.1f s\n",
              device_front ? "device front" : "shared-memory simulator", processes, threads,
              seconds);
  std::printf("requests: %lld (%.0f requests/s)\n", static_cast<long long>(totals.requests), rate);
  std::printf("correct replies: %lld, wrong replies: %lld, errors: %lld, failed processes: %d\n",
              static_cast<long long>(totals.correct), static_cast<long long>(totals.wrong),
              static_cast<long long>(totals.errors), totals.failed_processes);
  if (!totals.first_problem.empty())
    std::printf("first problem: %s\n", totals.first_problem.c_str());
  const bool clean = totals.wrong == 0 && totals.errors == 0 && totals.failed_processes == 0 &&
                     totals.correct == totals.requests;
  return clean ? 0 : 1;
}
