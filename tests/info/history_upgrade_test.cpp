// The history of whole upgrades (over five million requests each): a board
// upgraded whole and one with a word that reads back wrong; their records
// match the log, and the metrics show the result of each.
#include <gtest/gtest.h>

#include <string>

#include "history_log.h"
#include "orvixinfo_run.h"
#include "support/sim_process.h"
#include "support/temp_dir.h"
#include "updater/orvixup_log.h"

namespace {

using history_log::cards_of;
using history_log::expect_record_matches;
using history_log::records_of;

TEST(HistoryUpgrade, RecordsOfAWholeUpgradeAndOfACorruptWordMatchTheLog) {
  kxtest::SimProcess sim(
      kxtest::front_options(true, {"serial=1001", "serial=1002,corrupt=1:0x100"}));
  ASSERT_TRUE(sim.ready());
  kxtest::TempDir dir;
  const std::string history = "ORVIX_HISTORY=" + dir.path() + "/history.jsonl";
  const auto log = orvixup_log::run({}, "y\ny\n\n", orvixup_log::kUpgradeRunMs, {history});
  ASSERT_EQ(log.exit_code, 1) << log.out << log.err;
  const auto cards = cards_of(log.out);
  const auto records = records_of(dir.path() + "/history.jsonl");
  ASSERT_EQ(cards.size(), 2u);
  ASSERT_EQ(records.size(), 2u);
  expect_record_matches(records[0], cards[0]);
  expect_record_matches(records[1], cards[1]);
  EXPECT_EQ(records[0]["regions"][0]["after"]["label"], "fx 20110408 32.29");
  EXPECT_EQ(records[1]["regions"][0]["result"], "verification failed");
  EXPECT_EQ(records[1]["regions"][0]["code"], 70);
  EXPECT_EQ(records[1]["regions"][1]["result"], "programmed");

  const auto metrics = orvixinfo_run::run({"--prometheus"}, {history});
  for (const char* series : {
           R"(orvix_board_state{index="0",serial="1001",state="up_to_date",check=""} 1)",
           R"(orvix_board_last_upgrade_result{index="0",serial="1001",result="upgraded"} 1)",
           R"(orvix_board_last_upgrade_result{index="1",serial="1002",result="region_failed"} 1)",
       })
    EXPECT_NE(metrics.out.find(series), std::string::npos) << series << "\n" << metrics.out;
}

}  // namespace
