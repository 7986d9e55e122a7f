// orvixup when a library call fails: every query and request of the board
// loop and of the upgrade answered with an error by the board (its fail=
// key), and a board that another program holds open. The whole log, the
// error report on standard error and the exit status of each.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dedoda.h"
#include "orvixup_log.h"

namespace {

using namespace orvixup_log;

const std::string kIoctlFailed = "KX_ERROR_IOCTL_FAILED. An ioctl operation failed.";

// The log of a board whose checks passed, up to the flash report.
std::string up_to_report() { return card(0, "Orvix", 1001, true) + kChecksPassed + kBefore; }

// Every region written, and its read-back failing at the first word.
std::string regions_whose_read_back_fails() {
  std::string out;
  for (const RegionLine& r : kRegions) {
    out += programming(r) +
           format("MVX_DEBUG_R_FLASH failed for offset:0x%08x p.offset:0x%08x\n", 0u,
                  static_cast<unsigned>(r.region) * 4194304u) +
           "program: res=83 '" + kIoctlFailed + "', press 'Enter' to continue.\n";
  }
  return out;
}

TEST(OrvixupErrors, EveryFailingQueryAndRequestIsReportedAndEndsTheRunOrTheBoardAsItShould) {
  struct Case {
    const char* what;
    const char* board;  // the board's fail= key
    const char* input;
    std::string out;  // after the banner
    std::string err;
    int status;
  };
  const std::string report_error = "\nERROR: ";
  const std::string error_line = kIoctlFailed + "\n";
  const Case cases[] = {
      // The device type query ends the whole run: no closing block, no wait.
      {"device type", "fail=74.13:83", "n\n", report_error, error_line, kNoBoardStatus},
      // The serial number query is reported; the board goes on with 0.
      {"serial number", "fail=74.126:83", "n\n", report_error + up_to_question(0, 0) + kAborted,
       error_line, 0},
      // The four queries of the upgrade end the board, which was still
      // handed to the upgrade.
      {"driver version", "fail=74.2:83", "n\n", card(0, "Orvix", 1001, true) + report_error,
       error_line, 0},
      {"chip pair", "fail=74.132:83", "n\n", card(0, "Orvix", 1001, true) + report_error,
       error_line, 0},
      {"flash size", "fail=74.131:83", "n\n", card(0, "Orvix", 1001, true) + report_error,
       error_line, 0},
      {"card options", "fail=74.84:83", "n\n", card(0, "Orvix", 1001, true) + report_error,
       error_line, 0},
      // The flash information refresh is reported, and the report follows.
      {"flash information refresh", "fail=18.73:83", "n\n",
       up_to_report() + report_error + kReportBefore + kConfirm + kAborted, error_line, 0},
      // The flash report's own failure ends the board before the question.
      {"flash contents", "fail=63:83", "n\n", up_to_report() + "Error 83 '" + kIoctlFailed + "'\n",
       "", 0},
      // ... except KX_ERROR_PARAMETER, the normal end of the walk: an empty
      // report, then the question.
      {"flash contents ending at once", "fail=63:1", "n\n", up_to_report() + kConfirm + kAborted,
       "", 0},
      // A failing read-back: each region is written, fails at its first
      // word and waits for Enter; the next one follows.
      {"read-back", "fail=18.61:83", "y\n\n\n\n\n\n",
       up_to_question(0) + regions_whose_read_back_fails() + kAfter + kReportAfter, "",
       kRegionFailedStatus},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SimProcess sim(kxtest::front_options(true, {c.board}));
    ASSERT_TRUE(sim.ready());
    expect_log(run({}, c.input), kBanner + c.out, c.status, c.err);
  }
}

TEST(OrvixupErrors, ABoardThatAnotherProgramHoldsIsSkippedAsNoBoard) {
  SimProcess sim(kxtest::front_options(true, {""}));
  ASSERT_TRUE(sim.ready());
  kx_handle* holder = kx_open("PCI,card:0");
  ASSERT_NE(holder, nullptr);
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"PCI,card:0"}}) {
    SCOPED_TRACE(args.empty() ? "(none)" : args[0]);
    expect_log(run(args, "\n"), kBanner + kNoBoardBlock, kNoBoardStatus);
  }
  // Once it is free again, the same board is upgraded.
  kx_close(holder);
  expect_log(run({}, "n\n"), kBanner + up_to_question(0) + kAborted, 0);
}

}  // namespace
