// Several client processes and threads at once against one simulator and
// against one device front, for a short bounded time: every reply answers
// its own request, none is lost, none is an error. (bench/load_clients runs
// the same clients for longer and prints requests per second.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "load_clients.h"
#include "support/sim_process.h"

namespace {

TEST(Load, EveryReplyBelongsToItsOwnRequest) {
  struct Case {
    bool device_front;
    int boards;
    int processes;
    int threads;
  };
  const Case cases[] = {
      {false, 1, 4, 3},  // the shared-memory simulator: every process on board 0
      {true, 3, 3, 3},   // the device front: one process per board (the open is exclusive)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device_front ? "device front" : "simulator");
    std::vector<std::string> boards;
    for (int k = 0; k < c.boards; ++k) boards.push_back("serial=" + std::to_string(1000 + k));
    kxtest::SimOptions sim_options;
    sim_options.device_front = c.device_front;
    sim_options.boards = boards;
    kxtest::SimProcess sim(sim_options);
    ASSERT_TRUE(sim.ready());
    for (int k = 0; k < c.boards; ++k) ASSERT_EQ(kxtest::program_pattern(k), 0) << "board " << k;

    kxtest::LoadOptions options;
    options.device_front = c.device_front;
    options.boards = c.boards;
    options.processes = c.processes;
    options.threads = c.threads;
    options.duration_ms = 1500;
    options.process_limit_ms = 120000;
    const kxtest::LoadTotals totals = kxtest::run_load(options);

    EXPECT_EQ(totals.failed_processes, 0) << totals.first_problem;
    EXPECT_GT(totals.requests, 0);
    EXPECT_EQ(totals.wrong, 0) << totals.first_problem;
    EXPECT_EQ(totals.errors, 0) << totals.first_problem;
    EXPECT_EQ(totals.correct, totals.requests) << totals.first_problem;
  }
}

}  // namespace
