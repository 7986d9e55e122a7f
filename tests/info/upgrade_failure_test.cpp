// The verdict "upgrade failed" from the upgrade history (a table of
// histories of one board) and from the read-back, and how the metrics show
// it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "orvixinfo/prometheus_output.h"
#include "orvixinfo/upgrade_failure.h"

namespace {

using Json = nlohmann::ordered_json;
using orvixinfo::BoardInfo;

// Builds one history record in the shape failure_in_history reads; each result becomes a region
// object numbered from 1 in the order given, so results {"programmed", "verification failed"} give
// region 1 programmed and region 2 failed.
Json record(int serial, const char* answer, const char* time,
            std::vector<std::string> results = {}) {
  // An empty results list still gives an empty regions array, as in the "started" records.
  Json regions = Json::array();
  int region = 1;
  for (const std::string& result : results)
    regions.push_back(Json{{"region", region++}, {"result", result}});
  return Json{
      {"schema", 1}, {"time", time}, {"serial", serial}, {"answer", answer}, {"regions", regions}};
}

// Wraps records in a History directly, so no history file has to be written or read.
history::History history_of(std::vector<Json> records) {
  history::History history;
  history.records = std::move(records);
  return history;
}

TEST(UpgradeFailure, FromTheHistoryOfTheBoard) {
  const char* t1 = "2026-12-13T09:00:00Z";
  const char* t2 = "2026-12-13T10:00:00Z";
  // A case is a sequence of records; reason nullptr means no failure may be found, and regions
  // lists the failed region numbers expected with a reason.
  struct Case {
    const char* name;
    std::vector<Json> records;
    const char* reason;  // nullptr: no failure
    std::vector<int> regions;
  };
  // The table expects only the latest outcome of board 7 to count: a "started" with no later
  // "upgraded" fails with its own start time even when a "refused" follows, a later whole upgrade
  // clears an earlier failed one, and records of serial 8 or missing a serial or answer are
  // ignored.
  const std::vector<Case> cases = {
      {"nothing recorded", {}, nullptr, {}},
      {"a whole upgrade",
       {record(7, "started", t1), record(7, "upgraded", t1, {"programmed", "programmed"})},
       nullptr,
       {}},
      {"an upgrade recorded before start records existed",
       {record(7, "upgraded", t1, {"programmed"})},
       nullptr,
       {}},
      {"a region that failed its read-back",
       {record(7, "started", t1), record(7, "upgraded", t2, {"programmed", "verification failed"})},
       "region 2 verification failed in the upgrade of 2026-12-13T10:00:00Z (upgrade history)",
       {2}},
      {"started and never finished",
       {record(7, "upgraded", t1, {"programmed"}), record(7, "started", t2)},
       "the upgrade started 2026-12-13T10:00:00Z never finished (upgrade history)",
       {}},
      {"a refusal after a cut-off upgrade repairs nothing",
       {record(7, "started", t1), record(7, "refused", t2)},
       "the upgrade started 2026-12-13T09:00:00Z never finished (upgrade history)",
       {}},
      {"a successful upgrade after a failed one",
       {record(7, "upgraded", t1, {"programming failed"}), record(7, "started", t2),
        record(7, "upgraded", t2, {"programmed"})},
       nullptr,
       {}},
      {"another board's failures",
       {record(8, "started", t1), record(8, "upgraded", t1, {"programming failed"})},
       nullptr,
       {}},
      {"records without a serial number or answer",
       {Json{{"answer", "started"}}, Json{{"serial", 7}}},
       nullptr,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case asks about serial 7, so the serial-8 case must find nothing.
    const auto failure = orvixinfo::failure_in_history(history_of(c.records), 7);
    // Whether a failure exists is checked first, so a missing or extra failure stops the case
    // before its reason or regions are compared.
    ASSERT_EQ(failure.has_value(), c.reason != nullptr);
    if (!failure) continue;
    EXPECT_EQ(failure->reason, c.reason);
    EXPECT_EQ(failure->regions, c.regions);
  }
}

// Every board made here has serial 7, so both boards of the join test match the same history
// records.
BoardInfo upgraded_board(orvixup::VerdictKind kind) {
  BoardInfo board;
  board.device_type = 21;
  board.type_name = "Orvix";
  board.serial = 7;
  board.verdict = orvixup::Verdict{kind, std::nullopt, {}, {}};
  return board;
}

TEST(UpgradeFailure, JoinsHistoryAndReadBackAndLeavesARefusalAlone) {
  const history::History history =
      history_of({record(7, "started", "2026-12-13T09:00:00Z"),
                  record(7, "upgraded", "2026-12-13T09:00:00Z", {"verification failed"})});
  orvixinfo::BoardVerify verify;
  // Region 1 reads back 3 differing words, the first at offset 0x100; region 2 matches and has no
  // offset.
  verify.regions.push_back({1, "fx", orvixinfo::RegionCheck::differs, 3, 0x100, KX_OK});
  verify.regions.push_back({2, "s1", orvixinfo::RegionCheck::matches, 0, std::nullopt, KX_OK});

  std::vector<BoardInfo> boards{upgraded_board(orvixup::VerdictKind::up_to_date),
                                upgraded_board(orvixup::VerdictKind::refused)};
  boards[0].verify = verify;
  // Board 0 has both a failed history and a differing read-back, and its finding joins the two
  // reasons with "; ", history first; region 1 is named by both yet appears once in regions.
  orvixinfo::judge_upgrades(boards, &history);
  EXPECT_EQ(boards[0].verdict->kind, orvixup::VerdictKind::upgrade_failed);
  EXPECT_EQ(boards[0].verdict->regions, std::vector<int>{1});
  EXPECT_EQ(
      boards[0].verdict->finding,
      "region 1 verification failed in the upgrade of 2026-12-13T09:00:00Z (upgrade history); "
      "region 1 differs from its image in 3 words, the first at offset 0x00000100 (read-back)");
  // The refused board keeps its verdict although the same failed history carries its serial.
  EXPECT_EQ(boards[1].verdict->kind, orvixup::VerdictKind::refused);

  // The metrics: the state, and one contents series per region read back.
  const std::string text = orvixinfo::prometheus_document(boards, history, {});
  // Contents series are expected only for board 0, the one board given a read-back; its state
  // series shows upgrade_failed at 1 and up_to_date at 0.
  for (
      const char* series : {
          R"(orvix_board_state{index="0",serial="7",state="upgrade_failed",check=""} 1)",
          R"(orvix_board_state{index="0",serial="7",state="up_to_date",check=""} 0)",
          R"(orvix_flash_region_contents{index="0",serial="7",region="1",label="fx",state="differs"} 1)",
          R"(orvix_flash_region_contents{index="0",serial="7",region="2",label="s1",state="matches"} 1)",
      })
    EXPECT_NE(text.find(series), std::string::npos) << series << "\n" << text;
}

}  // namespace
