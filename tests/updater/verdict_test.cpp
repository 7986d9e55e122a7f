// judge_board: the upgrade's checks in the upgrade's order, then every
// planned region compared with the image set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "updater/verdict.h"

namespace {

using orvixup::Check;
using orvixup::FlashContents;
using orvixup::FlashModule;
using orvixup::VerdictKind;

// Default version for each planned region built by region_module, so the modules from upgraded()
// carry the package's own version.
constexpr orvixup::VersionFields kPackage{1, 0, 32, 29};

// The embedded set is built once and shared; a test that changes it works on a copy, as
// AnUnconvertedImage does, so the shared set stays intact for the other tests.
const orvixup::ImageSet& image_set() {
  static const orvixup::ImageSet set = orvixup::embedded_image_set();
  return set;
}

// Names the module "pciflash" plus the region number, e.g. region 3 gives "pciflash3", which is
// the name that find() and the erase in the tests look for.
FlashModule region_module(int region, const std::string& label,
                          orvixup::VersionFields version = kPackage) {
  FlashModule m;
  m.name = "pciflash" + std::to_string(region);
  m.comment = label;
  m.version = version;
  return m;
}

// A board whose planned regions hold the image set, beside region 0.
FlashContents upgraded() {
  FlashContents contents;
  // Region 0 keeps another label and an older version, yet the first test expects up_to_date, so a
  // difference there must not count.
  contents.modules.push_back(region_module(0, "pci 20080612 1.3", {1, 0, 0, 3}));
  // Entry k pairs region kRegionPlan[k].region with label k; the "nothing reported" case expects
  // regions 1, 2, 3, 4 and 6, which are therefore the planned regions, in that order.
  for (int k = 0; k < orvix::images::kImageCount; ++k)
    contents.modules.push_back(
        region_module(orvixup::kRegionPlan[k].region, image_set().labels[k]));
  return contents;
}

// The tests dereference the result at once, so each name they pass must be present in upgraded().
FlashModule* find(FlashContents& contents, const std::string& name) {
  for (FlashModule& m : contents.modules)
    if (m.name == name) return &m;
  return nullptr;
}

TEST(JudgeBoard, ComparesEveryPlannedRegionWithTheImageSet) {
  const orvixup::BoardFacts facts{0x20901, 0x10055, 33554432, 0};
  EXPECT_EQ(orvixup::judge_board(facts, image_set(), upgraded()).kind, VerdictKind::up_to_date);

  FlashContents same_label_old_version = upgraded();
  find(same_label_old_version, "pciflash3")->version = {1, 0, 30, 27};
  FlashContents other_label = upgraded();
  find(other_label, "pciflash1")->comment = "fx 20130612 30.27";
  FlashContents missing = upgraded();
  std::erase_if(missing.modules, [](const FlashModule& m) { return m.name == "pciflash6"; });
  FlashContents unnumbered = upgraded();
  // A module whose name carries no region number no longer stands for region 4, so region 4 counts
  // as not reported.
  find(unnumbered, "pciflash4")->name = "pciflash";

  const struct {
    const char* name;
    FlashContents contents;
    std::vector<int> regions;
  } cases[] = {{"old version", same_label_old_version, {3}},
               {"other label", other_label, {1}},
               {"not reported", missing, {6}},
               {"no region number", unnumbered, {4}},
               {"nothing reported", FlashContents{}, {1, 2, 3, 4, 6}}};
  // Each changed board expects upgrade_available, with only the regions that differ listed, in
  // plan order, and no refusal.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const orvixup::Verdict verdict = orvixup::judge_board(facts, image_set(), c.contents);
    EXPECT_EQ(verdict.kind, VerdictKind::upgrade_available);
    EXPECT_EQ(verdict.regions, c.regions);
    EXPECT_FALSE(verdict.refusal);
  }
}

TEST(JudgeBoard, TheFirstCheckInTheUpgradesOrderRefuses) {
  // Every case pairs contents that already hold a cpld refusal with facts that fail other checks,
  // so the check that is reported shows which one runs first.
  FlashContents old_cpld = upgraded();
  old_cpld.refusal =
      orvixup::Refusal{Check::cpld, "This update is only for cpldversion 2 and higher\n"};
  const struct {
    const char* name;
    orvixup::BoardFacts facts;
    const FlashContents& contents;
    Check check;
    const char* text;
  } cases[] = {
      {"driver before everything",
       {0x20900, 0x10056, 0, 1},
       old_cpld,
       Check::driver,
       "\nERROR: This upgrade requires driver version 2.9.1.0 or higher\n       Loaded driver is "
       "2.9.0.0\n"},
      {"variant before chips",
       {0x30000, 0x10056, 0, 1},
       old_cpld,
       Check::variant,
       "ERROR: This upgrade is not for Vexa (4.5)\n"},
      {"chips before the flash rules",
       {0x20901, 0x10056, 0, 2},
       old_cpld,
       Check::chip_pair,
       "ERROR: This upgrade does not support fx100 / sx56 chips\n"},
      {"the flash rules last",
       {0x05020901, 0x10055, 0, 0},
       old_cpld,
       Check::cpld,
       "This update is only for cpldversion 2 and higher\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const orvixup::Verdict verdict = orvixup::judge_board(c.facts, image_set(), c.contents);
    // A refusal carries no regions, even when some of them differ from the image set.
    EXPECT_EQ(verdict.kind, VerdictKind::refused);
    ASSERT_TRUE(verdict.refusal);
    EXPECT_EQ(verdict.refusal->check, c.check);
    EXPECT_EQ(verdict.refusal->text, c.text);
    EXPECT_TRUE(verdict.regions.empty());
  }
}

TEST(JudgeBoard, AnUnconvertedImageAmongTheFirstFourIsRefused) {
  // Data that was never converted begins with FF FF FF FF instead of the
  // bitstream file's header; entry 4 is not looked at.
  static const std::uint8_t unconverted[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xAA, 0x99, 0x55, 0x66};
  const orvixup::BoardFacts facts{0x20901, 0x10055, 33554432, 0};
  orvixup::ImageSet set = image_set();
  // Entry 4 gets bad data but the verdict stays up_to_date, because only the first four entries
  // are checked for the header.
  set.table[4] = {unconverted, "4.11", 8};
  EXPECT_EQ(orvixup::judge_board(facts, set, upgraded()).kind, VerdictKind::up_to_date);
  // Bad data in entry 2 is refused under Check::images, and the text names the table index.
  set.table[2] = {unconverted, "1.0", 8};
  const orvixup::Verdict verdict = orvixup::judge_board(facts, set, upgraded());
  EXPECT_EQ(verdict.kind, VerdictKind::refused);
  ASSERT_TRUE(verdict.refusal);
  EXPECT_EQ(verdict.refusal->check, Check::images);
  EXPECT_EQ(verdict.refusal->text, "table 2 is not binary, please check convert script\n");
}

}  // namespace
