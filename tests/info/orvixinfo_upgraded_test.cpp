// orvixinfo after a real upgrade: orvixup programs the board through the
// shared-memory simulator (over five million requests), then orvixinfo finds
// every region up to date, and reads every region back equal to its image.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "orvixinfo_run.h"
#include "support/sim_process.h"

namespace {

using namespace orvixinfo_run;

constexpr int kUpgradeRunMs = 1500000;

TEST(OrvixinfoUpgraded, EveryRegionHoldsTheImageSetAfterOrvixupRan) {
  kxtest::SimOptions options;
  options.device_front = false;
  kxtest::SimProcess sim(options);
  ASSERT_TRUE(sim.ready());
  EXPECT_EQ(run_json({}, kUpgradeNeeded)["boards"][0]["verdict"]["state"], "upgrade available");

  const RunResult upgrade =
      kxtest::run_program({kxtest::program_path("ORVIXUP_PATH")}, "y\n", {}, kUpgradeRunMs);
  ASSERT_EQ(upgrade.exit_code, 0) << upgrade.out;

  const Json document = run_json({}, kUpToDate);
  const Json& b = document["boards"][0];
  EXPECT_EQ(b["verdict"], (Json{{"state", "up to date"},
                                {"regions", Json::array()},
                                {"check", nullptr},
                                {"reason", nullptr}}));
  const Json& set = document["image_set"]["regions"];
  ASSERT_EQ(set.size(), 5u);
  for (const Json& planned : set) {
    SCOPED_TRACE(planned.dump());
    bool found = false;
    for (const Json& region : b["regions"]) {
      if (region["region"] != planned["region"]) continue;
      found = true;
      EXPECT_EQ(region["label"], planned["label"]);
      EXPECT_EQ(region["version"], version("1.0.32.29", {1, 0, 32, 29}));
    }
    EXPECT_TRUE(found);
  }

  // Reading every region back finds what the labels say.
  const Json verified = run_json({"--verify"}, kUpToDate);
  EXPECT_EQ(verified["boards"][0]["verify"]["state"], "matches");
  for (const Json& region : verified["boards"][0]["verify"]["regions"])
    EXPECT_EQ(region["result"], "matches") << region.dump();

  const RunResult table = run({});
  EXPECT_EQ(table.exit_code, kUpToDate);
  EXPECT_TRUE(std::regex_search(table.out, std::regex(R"(\n0 +Orvix +1001 .* up to date\n)")))
      << table.out;
  EXPECT_TRUE(std::regex_search(
      table.out, std::regex(R"(\n  6 +pciflash6 +1\.0\.32\.29 .* sx 20120416 4\.11 +same\n)")))
      << table.out;
}

}  // namespace
