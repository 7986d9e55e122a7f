// orvixup against a board that takes as long as a real one over the slow
// requests: 35 s to program each region, 35 s to refresh its flash
// information (both longer than the ordinary 30 s answer limit). The two
// fronts run side by side: the waits cost no processor.
#include <gtest/gtest.h>

#include <future>
#include <regex>
#include <string>
#include <vector>

#include "orvixup_log.h"
#include "support/sim_process.h"

namespace {

using namespace orvixup_log;

constexpr int kSlowRunMs = 1700000;

// The environment that reaches the simulator of `sim` (and only it).
std::vector<std::string> env_of(const SimProcess& sim) {
  return {"KX_SIM_NAMESPACE=" + sim.sim_namespace(), "KX_DEVICE_DIR=" + sim.device_dir()};
}

// orvixup on board 0 of `sim`, standard error on a terminal or redirected.
std::future<RunResult> start_orvixup(const SimProcess& sim, const std::string& input,
                                     bool terminal) {
  return std::async(std::launch::async, [&sim, input, terminal] {
    return kxtest::run_program({orvixup(), "PCI,card:0"}, input, env_of(sim), kSlowRunMs, terminal);
  });
}

TEST(OrvixupSlowBoard, WholeUpgradeWhoseRegionsTake35sEachEndsNormally) {
  SimProcess simulator(kxtest::front_options(false, {"programtime=35000"}));
  SimProcess device(kxtest::front_options(true, {"programtime=35000"}));
  ASSERT_TRUE(simulator.ready());
  ASSERT_TRUE(device.ready());
  auto on_terminal = start_orvixup(simulator, "y\n", true);
  auto redirected = start_orvixup(device, "y\n", false);
  const RunResult t = on_terminal.get();
  const RunResult r = redirected.get();

  for (const RunResult* run : {&t, &r}) {
    EXPECT_FALSE(run->timed_out);
    EXPECT_EQ(mask_times(run->out), kBanner + whole_upgrade(0));
    EXPECT_EQ(run->exit_code, 0);
  }
  // On a terminal each write shows how long it has been waited for; a
  // redirected log gets nothing.
  int step = 0;
  for (const RegionLine& region : kRegions) {
    ++step;
    const std::string waiting =
        format("Region %d of 5 \\(flash region %d\\): writing, 0:3\\d", step, region.region);
    EXPECT_TRUE(std::regex_search(t.err, std::regex(waiting))) << "region " << region.region;
  }
  EXPECT_EQ(r.err, "");
}

TEST(OrvixupSlowBoard, RefreshOf35sGivesTheNormalReport) {
  SimProcess simulator(kxtest::front_options(false, {"refreshtime=35000"}));
  SimProcess device(kxtest::front_options(true, {"refreshtime=35000"}));
  ASSERT_TRUE(simulator.ready());
  ASSERT_TRUE(device.ready());
  auto on_terminal = start_orvixup(simulator, "n\n", true);
  auto redirected = start_orvixup(device, "n\n", false);
  const RunResult t = on_terminal.get();
  const RunResult r = redirected.get();
  for (const RunResult* run : {&t, &r}) {
    EXPECT_FALSE(run->timed_out);
    EXPECT_EQ(mask_times(run->out), kBanner + up_to_question(0) + kAborted);
    EXPECT_EQ(run->exit_code, 0);
  }
  EXPECT_TRUE(std::regex_search(t.err, std::regex("\rReading the flash information, 0:3\\d")));
  ASSERT_GE(t.err.size(), 4u);
  EXPECT_EQ(t.err.substr(t.err.size() - 4), "\r\033[K")
      << "the line is erased before the log goes on";
  EXPECT_EQ(r.err, "");
}

}  // namespace
