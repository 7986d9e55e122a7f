// orvixsim.exe's flash=FILE: the flash that an upgrade wrote is still there
// when the simulator starts again with the same file, as after a power cycle,
// and orvixinfo.exe finds the board up to date.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "support/scoped_env.h"
#include "tests/windows/child_process.h"
#include "updater/orvixup_texts.h"

namespace {

using wintest::Child;

constexpr int kReadyLimitMs = 60000;
constexpr int kUpgradeLimitMs = 1200000;
constexpr int kRunLimitMs = 120000;

std::unique_ptr<Child> simulator_with_flash(const std::string& flash) {
  auto sim = Child::start(wintest::program_path("ORVIXSIM_PATH"), {"--board", "flash=" + flash});
  if (sim && !sim->wait_for_output("orvixsim: ready", kReadyLimitMs)) {
    ADD_FAILURE() << "orvixsim.exe did not get ready; it said:\n" << sim->out() << sim->err();
    sim.reset();
  }
  return sim;
}

TEST(FlashFileWine, AnUpgradedFlashSurvivesARestartOfTheSimulator) {
  kxtest::ScopedEnv space("KX_SIM_NAMESPACE", wintest::unique_namespace());
  kxtest::ScopedEnv info("ORVIXINFO_PATH", ORVIXINFO_BUILD_PATH);
  char folder[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, folder);
  const std::string flash =
      std::string(folder) + "kxflash" + std::to_string(GetCurrentProcessId()) + ".bin";
  DeleteFileA(flash.c_str());

  auto sim = simulator_with_flash(flash);
  ASSERT_TRUE(sim);
  auto up = Child::start(wintest::program_path("ORVIXUP_PATH"), {}, "y\n");
  ASSERT_TRUE(up);
  ASSERT_TRUE(up->wait(kUpgradeLimitMs)) << up->out();
  EXPECT_EQ(orvixup_log::mask_times(wintest::without_cr(up->out())),
            orvixup_log::kBanner + orvixup_log::whole_upgrade(0));
  EXPECT_EQ(up->exit_code(), 0);
  // Ended at once, as a power cut would end it.
  sim->kill();
  ASSERT_TRUE(sim->wait(kRunLimitMs));

  sim = simulator_with_flash(flash);
  ASSERT_TRUE(sim);
  auto run = Child::start(wintest::program_path("ORVIXINFO_PATH"), {"--json"});
  ASSERT_TRUE(run);
  ASSERT_TRUE(run->wait(kRunLimitMs));
  EXPECT_EQ(run->exit_code(), 0) << run->out() << run->err();
  const auto document = nlohmann::json::parse(wintest::without_cr(run->out()), nullptr, false);
  ASSERT_FALSE(document.is_discarded()) << run->out();
  EXPECT_EQ(document["boards"][0]["verdict"]["state"], "up to date");
  sim->kill();
  sim->wait(kRunLimitMs);
  DeleteFileA(flash.c_str());
}

}  // namespace
