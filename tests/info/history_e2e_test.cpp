// orvixup's upgrade history end to end, against orvixsim boards: the records
// of an aborted upgrade, refusals and failed programming requests match the
// log; two orvixup runs at once both land whole; a history that cannot be
// written changes nothing but one warning line; orvixinfo --history reads
// the records back, skipping a torn last line.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "history_log.h"
#include "platform/device.h"
#include "orvixinfo_run.h"
#include "support/sim_process.h"
#include "support/temp_dir.h"
#include "updater/orvixup_log.h"

namespace {

using history_log::cards_of;
using history_log::expect_record_matches;
using history_log::Json;
using history_log::records_of;
using kxtest::SimProcess;

constexpr int kRegionFailedStatus = 1;

std::string history_env(const std::string& path) { return "ORVIX_HISTORY=" + path; }

// Several boards, each handed to the upgrade once: aborted, refused by the
// driver check, refused by the board logic rule of the flash report, every
// programming request failing; a board of another type gets no record.
class MixedBoards : public ::testing::Test {
 protected:
  void run_upgrades() {
    ASSERT_TRUE(sim_.ready());
    log_ = orvixup_log::run({}, "n\ny\n\n\n\n\n\n", orvixup_log::kQuickRunMs, {history_env(path_)});
    ASSERT_EQ(log_.exit_code, kRegionFailedStatus) << log_.out << log_.err;
    ASSERT_EQ(log_.err, "");
  }

  SimProcess sim_{kxtest::front_options(
      true, {"serial=1001", "serial=1002,driver=2.9.0.0", "devtype=22,serial=7",
             "serial=1003,cpld=1.0.0.0", "serial=1004,failprogram=163"})};
  kxtest::TempDir dir_;
  std::string path_ = dir_.path() + "/history.jsonl";
  kxtest::RunResult log_;
};

TEST_F(MixedBoards, EveryBoardHandedToTheUpgradeHasARecordThatMatchesTheLog) {
  run_upgrades();
  const auto cards = cards_of(log_.out);
  const auto records = records_of(path_);
  ASSERT_EQ(cards.size(), 5u);
  ASSERT_EQ(records.size(), 4u);
  expect_record_matches(records[0], cards[0]);
  expect_record_matches(records[1], cards[1], "driver");
  expect_record_matches(records[2], cards[3], "cpld");
  expect_record_matches(records[3], cards[4]);
  EXPECT_EQ(records[1]["driver"], "2.9.0.0");
  for (const auto& region : records[3]["regions"]) EXPECT_EQ(region["code"], 163);
  // The run's exit status as it stood after each board.
  const int statuses[] = {0, 0, 0, kRegionFailedStatus};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(records[i]["program"]["exit_status"], statuses[i]) << i;

  // The board whose programming began has a record of its start just before
  // the one of its end, with the flash untouched so far.
  const auto all = records_of(path_, true);
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(all[3]["answer"], "started");
  EXPECT_EQ(all[3]["serial"], 1004);
  EXPECT_EQ(all[3]["regions"], Json::array());
  EXPECT_EQ(all[3]["driver"], "2.9.1.0");
  EXPECT_EQ(all[4]["answer"], "upgraded");
}

TEST_F(MixedBoards, OrvixinfoReadsTheHistoryBackAndSkipsATornLastLine) {
  run_upgrades();
  const auto records = records_of(path_, true);
  using orvixinfo_run::Json;
  {
    const auto r = orvixinfo_run::run({"--history", "--json"}, {history_env(path_)});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const Json document = Json::parse(r.out);
    EXPECT_EQ(document["schema"], 1);
    EXPECT_EQ(document["history"]["path"], path_);
    EXPECT_EQ(document["notes"], Json::array());
    ASSERT_EQ(document["records"].size(), records.size());
    for (std::size_t i = 0; i < records.size(); ++i)
      EXPECT_EQ(document["records"][i].dump(), Json(records[i]).dump()) << i;
  }
  {
    const auto r =
        orvixinfo_run::run({"--history", "--board", "3", "--json"}, {history_env(path_)});
    const Json document = Json::parse(r.out);
    ASSERT_EQ(document["records"].size(), 1u);
    EXPECT_EQ(document["records"][0]["serial"], 1003);
  }
  // A writer that died in the middle of its record.
  std::ofstream(path_, std::ios::app) << R"({"schema":1,"time":"2026-)";
  const auto r = orvixinfo_run::run({"--history", "--json"}, {history_env(path_)});
  EXPECT_EQ(r.exit_code, 0);
  const std::string torn = "line " + std::to_string(records.size() + 1) +
                           " is torn (the last line has no line end); skipped";
  EXPECT_EQ(r.err, "orvixinfo: history " + path_ + ": " + torn + "\n");
  const Json document = Json::parse(r.out);
  EXPECT_EQ(document["records"].size(), records.size());
  EXPECT_EQ(document["notes"], Json::array({torn}));

  const auto table = orvixinfo_run::run({"--history"}, {history_env(path_)});
  EXPECT_EQ(table.exit_code, 0);
  for (const char* text :
       {"aborted", "driver: This upgrade requires driver version 2.9.1.0 or higher",
        "cpld: This update is only for cpldversion 2",
        "region 1 programming failed, region 2 programming failed"})
    EXPECT_NE(table.out.find(text), std::string::npos) << text << "\n" << table.out;
}

TEST(HistoryConcurrency, TwoUpgradesAtOnceBothLandWhole) {
  // Two boards, each upgraded by its own orvixup at the same time. A board
  // that one orvixup holds open keeps the library from reaching the later
  // indices of the same device folder, so each board has a simulator of its
  // own; the history file is the one both append to.
  SimProcess first(kxtest::front_options(true, {"serial=2001,failprogram=163"}));
  SimProcess second(kxtest::front_options(true, {"serial=2002,failprogram=163"}));
  ASSERT_TRUE(first.ready() && second.ready());
  kxtest::TempDir dir;
  const std::string path = dir.path() + "/history.jsonl";
  auto env_of = [&](const SimProcess& sim) {
    return std::vector<std::string>{history_env(path), "KX_DEVICE_DIR=" + sim.device_dir(),
                                    "KX_SIM_NAMESPACE=" + sim.sim_namespace()};
  };
  kxtest::RunResult runs[2];
  std::thread other([&] {
    runs[1] = orvixup_log::run({}, "y\n\n\n\n\n\n", orvixup_log::kQuickRunMs, env_of(second));
  });
  runs[0] = orvixup_log::run({}, "y\n\n\n\n\n\n", orvixup_log::kQuickRunMs, env_of(first));
  other.join();
  const auto records = records_of(path);
  ASSERT_EQ(records.size(), 2u) << runs[0].out << runs[1].out;
  EXPECT_NE(records[0]["serial"], records[1]["serial"]);
  for (const auto& record : records) {
    const int run = record["serial"] == 2001 ? 0 : 1;
    const auto cards = cards_of(runs[run].out);
    ASSERT_EQ(cards.size(), 1u);
    expect_record_matches(record, cards[0]);
  }
}

// A record says what answered for its board, so that records of simulated
// boards can be told from those of boards behind a driver. Device endpoints,
// where this system has them, are orvixsim's stand-in for the driver.
TEST(HistoryReach, TheRecordNamesTheSimulatorOnEitherFront) {
  const char* endpoint = platform::device_paths_reach_endpoints() ? "simulator" : "driver";
  const struct {
    bool device_front;
    const char* reached;
  } cases[] = {{false, "simulator"}, {true, endpoint}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reached);
    SimProcess sim(kxtest::front_options(c.device_front, {"serial=1301,driver=2.9.0.0"}));
    ASSERT_TRUE(sim.ready());
    kxtest::TempDir dir;
    const std::string path = dir.path() + "/history.jsonl";
    const auto r = orvixup_log::run({}, "", orvixup_log::kQuickRunMs, {history_env(path)});
    const auto records = records_of(path);
    ASSERT_EQ(records.size(), 1u) << r.out << r.err;
    EXPECT_EQ(records[0]["answer"], "refused");
    EXPECT_EQ(records[0]["reached"], c.reached);
  }
}

TEST(HistoryUnwritable, OneWarningLineAndNothingElseChanges) {
  // Two refused boards: two records that cannot be written, one warning.
  SimProcess sim(kxtest::front_options(true, {"driver=2.9.0.0", "epld=0x10056"}));
  ASSERT_TRUE(sim.ready());
  const auto baseline = orvixup_log::run({}, "", orvixup_log::kQuickRunMs, {"ORVIX_HISTORY=off"});
  ASSERT_EQ(baseline.err, "");
  kxtest::TempDir dir;
  const std::string plain_file = dir.path() + "/plain";
  std::ofstream(plain_file) << "not a folder\n";
  const std::string cases[] = {
      dir.path(),                     // a folder where the file should be
      plain_file + "/history.jsonl",  // a folder that cannot exist
      "/dev/full",                    // a device (a full disk, were it written)
  };
  for (const std::string& path : cases) {
    SCOPED_TRACE(path);
    const auto r = orvixup_log::run({}, "", orvixup_log::kQuickRunMs, {history_env(path)});
    EXPECT_EQ(r.out, baseline.out);
    EXPECT_EQ(r.exit_code, baseline.exit_code);
    EXPECT_EQ(
        r.err.rfind("orvixup: warning: the upgrade history " + path + " cannot be written: ", 0),
        0u)
        << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

}  // namespace
