// Whole upgrades end to end (each sends over five million requests): one
// board through the shared-memory simulator, two Orvix boards in one run, and
// a word that reads back wrong.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "support/sim_process.h"
#include "orvixup_log.h"
#include "terminal_run.h"

namespace {

using namespace orvixup_log;

TEST(OrvixupBoardLoop, TwoOrvixBoardsAreEachConfirmedAndProgrammed) {
  // The first Orvix board takes the whole upgrade; every programming request
  // of the second one fails, which the exit status must tell although the
  // first board succeeded.
  SimProcess sim(kxtest::front_options(
      true, {"serial=1001", "devtype=23,serial=5", "serial=2002,failprogram=163"}));
  ASSERT_TRUE(sim.ready());
  std::string failed_regions;
  for (const RegionLine& r : kRegions)
    failed_regions += programming(r) +
                      "program: res=163 'KX_ERROR_FLASH_WRITE. Flash write failed.', press "
                      "'Enter' to continue.\n";
  RunResult r = run({}, "yes\ny\n\n\n\n\n\n", kUpgradeRunMs);
  expect_log(r,
             kBanner + whole_upgrade(0, 1001) + card(1, "NyxaroX", 5, false) +
                 up_to_question(2, 2002) + failed_regions + kAfter + kReportBefore,
             kRegionFailedStatus);
}

TEST(OrvixupFlash, ACorruptWordFailsVerificationOfItsRegionOnly) {
  // Region 1 reads one word back inverted; region 2 has one inverted in the
  // last 64 bytes, which verification leaves out.
  SimProcess sim(kxtest::front_options(true, {"corrupt=1:0x100,corrupt=2:0x3FFFFC"}));
  ASSERT_TRUE(sim.ready());
  const std::uint32_t wanted = image_word(orvix::images::kFx100Image, 0x100);
  const std::string region1 = region1_verify_failure(0x100, wanted);
  std::string rest;
  for (std::size_t i = 1; i < std::size(kRegions); ++i) rest += programming(kRegions[i]);
  // The operator's Enter after the failure is read, and the run goes on.
  RunResult r = run({}, "y\n\n", kUpgradeRunMs);
  expect_log(r, kBanner + up_to_question(0) + region1 + rest + kAfter + kReportAfter,
             kRegionFailedStatus);
}

// ---- the whole upgrade through the shared-memory simulator ----

TEST(OrvixupUpgrade, WholeUpgradeThroughTheSharedMemorySimulatorWithItsProgressOnATerminal) {
  SimOptions options;
  options.device_front = false;
  SimProcess sim(options);
  ASSERT_TRUE(sim.ready());
  if (!kxtest::pseudo_terminals_available()) {
    // The upgrade is still checked; only its progress line needs a terminal.
    expect_log(run({}, "y\n", kUpgradeRunMs), kBanner + whole_upgrade(0), 0);
    GTEST_SKIP() << "this machine has no pseudo-terminal: the progress line was not checked";
  }
  const TerminalRun r = run_with_terminal_stderr("y\n", kUpgradeRunMs);
  EXPECT_EQ(mask_times(r.out), kBanner + whole_upgrade(0));
  EXPECT_EQ(r.exit_code, 0);

  // Every region is written and read back as its step of the five; once a
  // write and part of a read-back are done, the line tells the time left.
  int step = 0;
  for (const RegionLine& region : kRegions) {
    ++step;
    SCOPED_TRACE("region " + std::to_string(region.region));
    const std::string head = format("\rRegion %d of 5 (flash region %d): ", step, region.region);
    EXPECT_NE(r.terminal.find(head + "writing"), std::string::npos);
    EXPECT_NE(r.terminal.find(head + "verifying   0%"), std::string::npos);
    EXPECT_TRUE(std::regex_search(
        r.terminal,
        std::regex(format("Region %d of 5 \\(flash region %d\\): verifying  50%%, about "
                          "\\d+:\\d\\d left\033\\[K",
                          step, region.region))));
  }
  EXPECT_EQ(r.terminal.find('\n'), std::string::npos) << "the progress line never ends a line";
  // The last thing on the terminal is the erase of the line.
  EXPECT_EQ(r.terminal.substr(r.terminal.size() - 4), "\r\033[K");
}

}  // namespace
