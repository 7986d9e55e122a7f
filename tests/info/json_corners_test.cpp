// orvixinfo's JSON for what the simulated boards do not show: a beta region,
// a module without a region number, regions without a (valid) date, and the
// refusals that only a broken build or another driver release give.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "orvixinfo/json_output.h"
#include "updater/board_checks.h"

namespace {

using Json = nlohmann::json;
using orvixinfo::BoardInfo;

// Built on the first call and shared by every test. The refusal test alters only its own copy, so
// this set stays as embedded.
const orvixup::ImageSet& image_set() {
  static const orvixup::ImageSet set = orvixup::embedded_image_set();
  return set;
}

// An Orvix board whose checks passed, with an unknown firmware and no modules.
BoardInfo orvix_board() {
  // Each field is set so the board counts as an Orvix board whose checks passed. Tests then add
  // modules or a verdict before rendering it.
  BoardInfo board;
  // Code 21 is the device type that the end-to-end tests see reported with the name "Orvix".
  board.device_type = 21;
  board.type_name = "Orvix";
  board.serial = 1001;
  board.facts = orvixup::BoardFacts{0x20901, 0x10055, 33554432, 0};
  // Both versions are the "---" text, which renders with an empty numbers list. The KX_OK statuses
  // and the empty message give a check with status 0 and message "".
  board.firmware = orvixinfo::FirmwareInfo{"---", "---", KX_OK, KX_OK, ""};
  // An engaged but empty FlashContents. The test appends through board.contents->modules, which
  // needs the optional to hold a value.
  board.contents = orvixup::FlashContents{};
  return board;
}

// The label argument is stored as the module's comment, which the JSON reports under "label".
orvixup::FlashModule module(const char* name, orvixup::VersionFields version, int flags, int beta,
                            int date, int time, const char* label) {
  orvixup::FlashModule m;
  m.name = name;
  m.version = version;
  m.flags = flags;
  m.beta = beta;
  m.date = date;
  m.time = time;
  m.comment = label;
  return m;
}

// Renders the one board through json_document with the embedded image set and that board's own
// inventory status, then returns boards[0]. Parsing without exceptions yields a discarded value on
// bad output: the expectation records it, and an empty Json is returned so that later lookups fail
// as mismatches.
Json board_of(const BoardInfo& board) {
  const Json document = Json::parse(
      orvixinfo::json_document({board}, image_set(), orvixinfo::inventory_status({board})), nullptr,
      false);
  EXPECT_FALSE(document.is_discarded());
  return document.is_discarded() ? Json() : document["boards"][0];
}

Json version(const char* text, std::vector<int> numbers) {
  return Json{{"text", text}, {"numbers", numbers}};
}

TEST(OrvixinfoJson, BetaRegionsModulesWithoutANumberAndMissingDates) {
  BoardInfo board = orvix_board();
  auto& modules = board.contents->modules;
  // 2011-04-08 14:44: BCD year, month and day; hours and minutes.
  modules.push_back(
      module("pciflash1", {1, 0, 32, 29}, 1, 3, 0x08042011, 0x00441400, "fx 20110408 32.29"));
  // A name without a trailing number gives a null region. Beta 7 with flags 0 shows as null here,
  // and so does the zero date.
  modules.push_back(module("pciflashX", {1, 0, 30, 27}, 0, 7, 0, 0, "no number"));
  // Read as BCD this is day 01, month 13, year 2013. Month 13 is no date, so "date" is null while
  // region 2 is still taken from the name.
  modules.push_back(module("pciflash2", {1, 0, 30, 27}, 0, 0, 0x01132013, 0, "month 13"));
  // This module is absent from the wanted rows, so only the three pciflash modules appear in
  // "regions".
  modules.push_back(module("driver", {2, 9, 1, 0}, 0, 0, 0, 0, "not a region"));
  board.verdict =
      orvixup::Verdict{orvixup::VerdictKind::upgrade_available, std::nullopt, {1, 2}, {}};

  const Json b = board_of(board);
  const Json wanted = Json::array({
      {{"region", 1},
       {"module", "pciflash1"},
       {"version", version("1.0.32.29", {1, 0, 32, 29})},
       {"beta", 3},
       {"date", "2011-04-08T14:44"},
       {"label", "fx 20110408 32.29"}},
      {{"region", nullptr},
       {"module", "pciflashX"},
       {"version", version("1.0.30.27", {1, 0, 30, 27})},
       {"beta", nullptr},
       {"date", nullptr},
       {"label", "no number"}},
      {{"region", 2},
       {"module", "pciflash2"},
       {"version", version("1.0.30.27", {1, 0, 30, 27})},
       {"beta", nullptr},
       {"date", nullptr},
       {"label", "month 13"}},
  });
  // Rows follow the order in which the modules were pushed, with the numberless module kept
  // between regions 1 and 2.
  EXPECT_EQ(b["regions"], wanted);
  // An unknown firmware has no numbers; a check that passed has no message.
  EXPECT_EQ(b["firmware"]["current"], version("---", {}));
  EXPECT_EQ(b["firmware"]["recommended"], version("---", {}));
  EXPECT_EQ(b["firmware"]["check"]["status"], 0);
  EXPECT_EQ(b["firmware"]["check"]["message"], "");
  EXPECT_EQ(b["cpld_version"], nullptr) << "no cpld module";
}

// A version record of the driver's module in record form.
kx_version driver_record(int major, int minor, int patch) {
  // Minor goes in the top byte, major in the next and patch in the low bits: driver_record(2, 3,
  // 14) gives 0x0302000E. Value-initialising the record first zeroes every other field.
  kx_version record{};
  record.version =
      static_cast<int>(static_cast<std::uint32_t>(minor) << 24 |
                       static_cast<std::uint32_t>(major) << 16 | static_cast<std::uint32_t>(patch));
  std::strcpy(record.name, "driver");
  return record;
}

TEST(OrvixinfoJson, RefusalsThatOnlyABrokenBuildOrAnotherDriverGiveNameTheirCheck) {
  // A copy, so replacing table 1 below leaves the shared image_set() untouched.
  orvixup::ImageSet unconverted = image_set();
  // Static, so the pointer stored into the copied table stays valid for the whole test.
  static const unsigned char kErased[] = {0xFF, 0xFF, 0xFF, 0xFF, 0x00};
  unconverted.table[1].data = kErased;
  unconverted.table[1].size = sizeof kErased;
  struct Case {
    std::optional<orvixup::Refusal> refusal;
    const char* check;
    const char* reason;
  };
  // Each refusal comes from the real check function, so the test pins the check name and reason
  // that each function produces. 2.3p14 is one patch under the 2.3p15 flash-info minimum; 2.6p5 is
  // the top of the refused 2.6p0 to 2.6p5 band.
  const Case cases[] = {
      {orvixup::check_images(unconverted), "images",
       "table 1 is not binary, please check convert script"},
      {orvixup::check_version_record(driver_record(2, 3, 14)), "flash_info_driver",
       "Driver version less than 2.3p15 does not support flash info dump"},
      {orvixup::check_version_record(driver_record(2, 6, 5)), "programming_driver",
       "Driver version 2.6p0 to 2.6p5 should not be used for flash programming."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.check);
    // Stops this case if a check passed, since a verdict without a refusal would not reach the
    // refused rendering.
    ASSERT_TRUE(c.refusal.has_value());
    BoardInfo board = orvix_board();
    board.verdict = orvixup::Verdict{orvixup::VerdictKind::refused, c.refusal, {}, {}};
    // A refused verdict carries an empty regions array and quotes its check name and reason
    // verbatim.
    EXPECT_EQ(board_of(board)["verdict"], (Json{{"state", "refused"},
                                                {"regions", Json::array()},
                                                {"check", c.check},
                                                {"reason", c.reason}}));
  }
}

}  // namespace
