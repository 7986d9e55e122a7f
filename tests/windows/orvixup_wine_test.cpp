// orvixsim.exe and orvixup.exe as separate processes, the operator's answers
// given on orvixup's standard input: the whole upgrade through the
// shared-memory simulator, a corrupt word (and what orvixinfo.exe finds
// after it, from the history and from the read-back), a simulator killed in
// the middle, and no simulator at all. The logs are compared with the ones the Linux
// edition prints, line ends aside.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/windows/child_process.h"
#include "support/scoped_env.h"
#include "support/sim_answers.h"
#include "updater/orvixup_texts.h"

namespace {

using namespace orvixup_log;
using wintest::Child;

constexpr int kReadyLimitMs = 60000;
// A whole upgrade sends five million requests; a slow, busy machine may need
// minutes.
constexpr int kUpgradeLimitMs = 1200000;
constexpr int kQuickLimitMs = 120000;

// orvixsim.exe serving `board` in a namespace of its own, ready to take
// messages.
class Simulator {
 public:
  explicit Simulator(const std::string& board = "")
      : space_("KX_SIM_NAMESPACE", wintest::unique_namespace()) {
    std::vector<std::string> args;
    if (!board.empty()) args = {"--board", board};
    child_ = Child::start(wintest::program_path("ORVIXSIM_PATH"), args);
    if (child_ && !child_->wait_for_output("orvixsim: ready", kReadyLimitMs)) {
      ADD_FAILURE() << "orvixsim.exe did not get ready; it said:\n"
                    << child_->out() << child_->err();
      child_.reset();
    }
  }
  bool ready() const { return child_ != nullptr; }
  Child& child() { return *child_; }

 private:
  kxtest::ScopedEnv space_;
  std::unique_ptr<Child> child_;
};

struct RunOutcome {
  std::string out;
  std::string err;
  int status = -1;
};

RunOutcome run_orvixup(const std::string& input, int limit_ms) {
  RunOutcome run;
  auto up = Child::start(wintest::program_path("ORVIXUP_PATH"), {}, input);
  if (!up) return run;
  if (!up->wait(limit_ms)) {
    ADD_FAILURE() << "orvixup.exe did not finish; output so far:\n" << up->out();
    return run;
  }
  run.out = mask_times(wintest::without_cr(up->out()));
  run.err = wintest::without_cr(up->err());
  run.status = up->exit_code();
  return run;
}

TEST(OrvixupWine, WholeUpgradeThroughTheSharedMemorySimulator) {
  Simulator sim;
  ASSERT_TRUE(sim.ready());
  const RunOutcome r = run_orvixup("y\n", kUpgradeLimitMs);
  EXPECT_EQ(r.out, kBanner + whole_upgrade(0));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

// orvixinfo.exe with `args`; its output parsed when `json`.
RunOutcome run_orvixinfo(const std::vector<std::string>& args) {
  RunOutcome run;
  auto info = Child::start(wintest::program_path("ORVIXINFO_PATH"), args);
  if (!info) return run;
  if (!info->wait(kUpgradeLimitMs)) {
    ADD_FAILURE() << "orvixinfo.exe did not finish; output so far:\n" << info->out();
    return run;
  }
  run.out = wintest::without_cr(info->out());
  run.err = wintest::without_cr(info->err());
  run.status = info->exit_code();
  return run;
}

TEST(OrvixupWine, ACorruptWordFailsVerificationOfItsRegionOnly) {
  Simulator sim("corrupt=1:0x100");
  ASSERT_TRUE(sim.ready());
  kxtest::ScopedEnv info("ORVIXINFO_PATH", ORVIXINFO_BUILD_PATH);
  const char* temp = std::getenv("TEMP");
  ASSERT_NE(temp, nullptr);
  const std::string history =
      std::string(temp) + "\\orvix-corrupt-" + wintest::unique_namespace() + ".jsonl";
  std::remove(history.c_str());
  kxtest::ScopedEnv history_env("ORVIX_HISTORY", history);
  const std::uint32_t wanted = image_word(orvix::images::kFx100Image, 0x100);
  const std::string region1 = region1_verify_failure(0x100, wanted);
  std::string rest;
  for (std::size_t i = 1; i < std::size(kRegions); ++i) rest += programming(kRegions[i]);
  const RunOutcome r = run_orvixup("y\n\n", kUpgradeLimitMs);
  EXPECT_EQ(r.out, kBanner + up_to_question(0) + region1 + rest + kAfter + kReportAfter);
  EXPECT_EQ(r.status, kRegionFailedStatus);

  // The labels were all rewritten; the history says the upgrade failed, and
  // the metrics agree.
  RunOutcome found = run_orvixinfo({"--json"});
  EXPECT_EQ(found.status, 1) << found.err;
  auto document = nlohmann::json::parse(found.out, nullptr, false);
  ASSERT_FALSE(document.is_discarded()) << found.out;
  EXPECT_EQ(document["boards"][0]["verdict"]["state"], "upgrade failed");
  const RunOutcome metrics = run_orvixinfo({"--prometheus"});
  EXPECT_NE(metrics.out.find(
                R"(orvix_board_state{index="0",serial="1001",state="upgrade_failed",check=""} 1)"),
            std::string::npos)
      << metrics.out;
  std::remove(history.c_str());

  // Without the history, reading the flash back finds the word.
  kxtest::ScopedEnv off("ORVIX_HISTORY", "off");
  found = run_orvixinfo({"--verify", "--json"});
  EXPECT_EQ(found.status, 1) << found.err;
  document = nlohmann::json::parse(found.out, nullptr, false);
  ASSERT_FALSE(document.is_discarded()) << found.out;
  const auto& region1_found = document["boards"][0]["verify"]["regions"][0];
  EXPECT_EQ(region1_found["result"], "differs") << region1_found.dump();
  EXPECT_EQ(region1_found["first_offset"], 0x100);
  EXPECT_EQ(document["boards"][0]["verify"]["regions"][1]["result"], "matches");
  EXPECT_EQ(document["boards"][0]["verdict"]["state"], "upgrade failed");
}

TEST(OrvixupWine, ASimulatorKilledMidUpgradeEndsTheRunWithAnError) {
  Simulator sim;
  ASSERT_TRUE(sim.ready());
  auto up = Child::start(wintest::program_path("ORVIXUP_PATH"), {}, "y\n");
  ASSERT_TRUE(up);
  // Region 1 is written (the board logs it on its standard error, which is
  // not buffered, before it answers); a thousand answers later its read-back
  // is under way.
  ASSERT_TRUE(sim.child().wait_for_output("programmed region 1", kUpgradeLimitMs, true))
      << sim.child().err();
  ASSERT_TRUE(kxtest::wait_for_more_answers(1000, kQuickLimitMs));
  sim.child().kill();
  const auto killed = std::chrono::steady_clock::now();
  ASSERT_TRUE(up->wait(kQuickLimitMs)) << "orvixup.exe hangs after the simulator died:\n"
                                       << up->out();
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - killed);
  const std::string out = wintest::without_cr(up->out());
  EXPECT_EQ(up->exit_code(), kRegionFailedStatus) << out;
  EXPECT_NE(out.find("MVX_DEBUG_R_FLASH failed"), std::string::npos) << out;
  // The death is noticed within about a second; the rest of the run fails
  // at once. The bound leaves room for a busy machine.
  EXPECT_LT(took.count(), 30000);
  std::printf("orvixup.exe ended %lld ms after the simulator was killed\n",
              static_cast<long long>(took.count()));
}

TEST(OrvixupWine, NoSimulatorAndNoDriverPrintsTheClosingBlock) {
  kxtest::ScopedEnv space("KX_SIM_NAMESPACE", wintest::unique_namespace());
  const RunOutcome r = run_orvixup("", kQuickLimitMs);
  EXPECT_EQ(r.out, kBanner + kNoBoardBlock);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, kNoBoardStatus);
}

}  // namespace
