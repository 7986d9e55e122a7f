// What orvixinfo says after upgrades that went wrong, on both fronts: a word
// that reads back wrong (from the history, and from the read-back with the
// history switched off), an upgrade killed while it wrote the last region
// and a power cycle after it, and a simulator or device front that stops
// answering in the middle of the read-back.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "orvixinfo_run.h"
#include "reliability/fault_support.h"
#include "support/scoped_env.h"
#include "support/sim_answers.h"
#include "support/sim_process.h"
#include "support/temp_dir.h"
#include "protocol/driver_records.h"

namespace {

using namespace orvixinfo_run;
using kxtest::SimProcess;

constexpr int kUpgradeRunMs = 1500000;
const char* const kHistoryOff = "ORVIX_HISTORY=off";

// orvixup --yes over every board of the running simulator.
RunResult upgrade(const std::string& history_env) {
  return kxtest::run_program({kxtest::program_path("ORVIXUP_PATH"), "--yes"}, "", {history_env},
                             kUpgradeRunMs);
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(UpgradeFailed, ACorruptWordIsFoundInTheHistoryAndByTheReadBack) {
  for (const bool device : {false, true}) {
    SCOPED_TRACE(kxtest::front_name(device));
    // The device front carries a healthy board beside the corrupt one.
    std::vector<std::string> boards{"serial=1002,corrupt=1:0x100"};
    if (device) boards.insert(boards.begin(), "serial=1001");
    const int bad = device ? 1 : 0;
    SimProcess sim(kxtest::front_options(device, boards));
    ASSERT_TRUE(sim.ready());
    kxtest::TempDir dir;
    const std::string history = "ORVIX_HISTORY=" + dir.path() + "/history.jsonl";
    const RunResult upgraded = upgrade(history);
    ASSERT_EQ(upgraded.exit_code, 1) << upgraded.out << upgraded.err;

    // The labels were all rewritten; the history says the upgrade failed.
    Json document = run_json({}, kUpgradeNeeded, {history});
    const Json& verdict = document["boards"][bad]["verdict"];
    EXPECT_EQ(verdict["state"], "upgrade failed");
    EXPECT_EQ(verdict["regions"], Json::array({1}));
    const std::string reason =
        verdict["reason"].is_string() ? verdict["reason"].get<std::string>() : "";
    EXPECT_TRUE(contains(reason, "region 1 verification failed in the upgrade of 20")) << reason;
    EXPECT_TRUE(contains(reason, "(upgrade history)")) << reason;
    if (device) {
      EXPECT_EQ(document["boards"][0]["verdict"]["state"], "up to date");
    }
    EXPECT_EQ(document["boards"][bad]["verify"], nullptr);

    const std::string index = std::to_string(bad);
    const RunResult metrics = run({"--prometheus"}, {history});
    EXPECT_TRUE(
        contains(metrics.out, "orvix_board_state{index=\"" + index +
                                  "\",serial=\"1002\",state=\"upgrade_failed\",check=\"\"} 1"))
        << metrics.out;
    EXPECT_TRUE(contains(metrics.out, "orvix_board_state{index=\"" + index +
                                          "\",serial=\"1002\",state=\"up_to_date\",check=\"\"} 0"))
        << metrics.out;

    // Without the history, the read-back finds the word.
    document = run_json({"--verify"}, kUpgradeNeeded, {kHistoryOff});
    const Json& found = document["boards"][bad];
    EXPECT_EQ(found["verify"]["state"], "differs");
    ASSERT_EQ(found["verify"]["regions"].size(), 5u);
    EXPECT_EQ(found["verify"]["regions"][0], (Json{{"region", 1},
                                                   {"label", "fx 20110408 32.29"},
                                                   {"result", "differs"},
                                                   {"differing_words", 1},
                                                   {"first_offset", 0x100},
                                                   {"error", nullptr}}));
    for (std::size_t k = 1; k < 5; ++k)
      EXPECT_EQ(found["verify"]["regions"][k]["result"], "matches") << k;
    EXPECT_EQ(found["verdict"]["state"], "upgrade failed");
    EXPECT_EQ(
        found["verdict"]["reason"],
        "region 1 differs from its image in 1 word, the first at offset 0x00000100 (read-back)");

    if (device) {
      // The healthy board reads back whole: status 0.
      document = run_json({"--verify", "--board", "0"}, kUpToDate, {kHistoryOff});
      EXPECT_EQ(document["boards"][0]["verify"]["state"], "matches");
      for (const Json& region : document["boards"][0]["verify"]["regions"])
        EXPECT_EQ(region["result"], "matches") << region.dump();
    }
  }
}

// Starts orvixup --yes with its standard output (and error) on a pipe; the
// first line is its process id.
struct PipedUpdater {
  std::FILE* out = nullptr;
  pid_t pid = -1;

  PipedUpdater() {
    const std::string command =
        "echo $$; exec '" + kxtest::program_path("ORVIXUP_PATH") + "' --yes 2>&1";
    out = popen(command.c_str(), "r");
    char line[64] = {};
    if (out != nullptr && std::fgets(line, sizeof line, out) != nullptr)
      pid = static_cast<pid_t>(std::atol(line));
  }
  ~PipedUpdater() {
    if (pid > 0) kill(pid, SIGKILL);
    if (out != nullptr) pclose(out);
  }
  // Reads lines until one begins with `text` (true) or the output ends.
  bool wait_for_line(const std::string& text, std::string& log) {
    char line[512];
    while (out != nullptr && std::fgets(line, sizeof line, out) != nullptr) {
      log += line;
      if (std::string(line).rfind(text, 0) == 0) return true;
    }
    return false;
  }
};

TEST(UpgradeFailed, AnUpgradeKilledWhileItWritesTheLastRegionIsNotUpToDateAfterAPowerCycle) {
  for (const bool device : {false, true}) {
    SCOPED_TRACE(kxtest::front_name(device));
    kxtest::TempDir dir;
    const std::string flash = "flash=" + dir.path() + "/flash.bin";
    std::optional<SimProcess> sim;
    sim.emplace(kxtest::front_options(device, {"programtime=3000," + flash}));
    ASSERT_TRUE(sim->ready());
    const std::string history = dir.path() + "/history.jsonl";
    kxtest::ScopedEnv history_env("ORVIX_HISTORY", history);
    {
      // Each line of orvixup's log reaches the pipe as it is printed, so the
      // line of the last region shows while that region is written.
      PipedUpdater updater;
      ASSERT_GT(updater.pid, 0);
      std::string log;
      ASSERT_TRUE(updater.wait_for_line("Programming 10 6 ", log)) << log;
      EXPECT_TRUE(contains(log, "Programming 10 4 ")) << log;
    }
    // The power goes: the simulator ends at once and starts again on the
    // same flash.
    sim->signal(SIGKILL);
    sim->stop();
    kxtest::remove_leftover_objects(sim->sim_namespace());
    sim.emplace(kxtest::front_options(device, {flash}));
    ASSERT_TRUE(sim->ready());

    const Json document = run_json({}, kUpgradeNeeded, {"ORVIX_HISTORY=" + history});
    const Json& verdict = document["boards"][0]["verdict"];
    EXPECT_EQ(verdict["state"], "upgrade failed");
    const std::string reason =
        verdict["reason"].is_string() ? verdict["reason"].get<std::string>() : "";
    EXPECT_TRUE(contains(reason, "never finished (upgrade history)")) << reason;
  }
}

TEST(UpgradeFailed, AStoppedServerEndsTheInventoryWithAnErrorNamingTheBoard) {
  // The library gives up on an ordinary request after 30 s; the run must
  // end within a minute of the stop (the program's own limit is far above).
  constexpr auto kLimitAfterStop = std::chrono::seconds(60);
  constexpr int kRunLimitMs = 300000;
  for (const bool device : {false, true}) {
    SCOPED_TRACE(kxtest::front_name(device));
    SimProcess sim(kxtest::front_options(device, {"serial=1001"}));
    ASSERT_TRUE(sim.ready());
    RunResult result;
    std::chrono::steady_clock::time_point ended;
    std::thread runner([&] {
      result =
          kxtest::run_program({orvixinfo(), "--json", "--verify"}, "", {kHistoryOff}, kRunLimitMs);
      ended = std::chrono::steady_clock::now();
    });
    // Stopped in the middle of the read-back: a thousand answers of the
    // shared-memory simulator, or a read request a thousand words into
    // region 1 on the device front.
    const bool reading =
        device ? kxtest::wait_for_device_flash_read(sim.device_dir() + "/QMXDriver0",
                                                    kx::wire::kFlashRegionSize + 4000, 60000)
               : kxtest::wait_for_more_answers(1000, 60000);
    sim.signal(SIGSTOP);
    const auto stopped = std::chrono::steady_clock::now();
    runner.join();
    sim.signal(SIGCONT);
    ASSERT_TRUE(reading) << "orvixinfo never read the flash back";

    EXPECT_LT(ended - stopped, kLimitAfterStop)
        << "orvixinfo did not end within a minute of the stop";
    EXPECT_EQ(result.exit_code, kError) << result.err;
    EXPECT_TRUE(contains(result.err, "orvixinfo: board 0: ")) << result.err;
    EXPECT_TRUE(contains(result.err, "the board does not answer and is not asked again"))
        << result.err;
    const Json document = Json::parse(result.out, nullptr, false);
    ASSERT_FALSE(document.is_discarded()) << result.out;
    const Json& error = document["boards"][0]["error"];
    EXPECT_EQ(error["unanswered"], true) << error.dump();
    EXPECT_TRUE(error["during"].is_string() && !error["during"].get<std::string>().empty())
        << error.dump();
  }
}

}  // namespace
