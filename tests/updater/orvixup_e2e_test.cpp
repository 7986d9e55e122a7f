// orvixup end to end: the simulator and the updater run as separate
// processes, the operator's answers come from a script, and what orvixup
// prints is compared with the whole expected log. The runs that program a
// whole board are in orvixup_upgrade_test.cpp.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/sim_process.h"
#include "support/temp_dir.h"
#include "orvixup_log.h"
#include "terminal_run.h"

namespace {

using namespace orvixup_log;

// ---- command line, and runs without an Orvix board ----

TEST(OrvixupCommandLine, UnknownArgumentPrintsUsageOnly) {
  const std::vector<std::vector<std::string>> cases = {
      {"pci,card:1"},
      {"card:1"},
      {"-c", "-c"},
      {"PCI,card"},
      {"-x", "PCI,card:0"},
      {""},
      // The board number: whole decimal digits of a board that orvixup walks.
      {"PCI,card:"},
      {"PCI,card:0x0"},
      {"PCI,card:-1"},
      {"PCI,card: 1"},
      {"PCI,card:1x"},
      {"PCI,card:8"},
      {"PCI,card:99999999999"}};
  for (const auto& args : cases) {
    RunResult r = run(args, "\n");
    SCOPED_TRACE(args[0]);
    expect_log(r, usage(orvixup()), kNoBoardStatus);
  }
}

TEST(OrvixupCommandLine, NoBoardPrintsTheClosingBlockAndWaits) {
  kxtest::TempDir empty_devices;
  const std::vector<std::string> env = {"KX_SIM_NAMESPACE=" + kxtest::unique_namespace(),
                                        "KX_DEVICE_DIR=" + empty_devices.path()};
  const std::vector<std::vector<std::string>> cases = {
      {}, {"-c"}, {"PCI,card:3"}, {"-c", "PCI,card:1", "ignored"}, {"PCI,card:7"}};
  for (const auto& args : cases) {
    RunResult r = run(args, "", kQuickRunMs, env);
    SCOPED_TRACE(args.empty() ? "(none)" : args[0]);
    expect_log(r, kBanner + kNoBoardBlock, kNoBoardStatus);
  }
}

// ---- which boards are handed to the upgrade ----

TEST(OrvixupBoardLoop, OtherTypesAreSkippedAndOneBoardCanBeNamed) {
  SimProcess sim(
      kxtest::front_options(true, {"devtype=22,serial=7", "devtype=21,serial=4711", "devtype=40"}));
  ASSERT_TRUE(sim.ready());
  struct Case {
    std::vector<std::string> args;
    std::string out;
    int status;
  };
  const std::string orvix_aborted = up_to_question(1, 4711) + kAborted;
  const Case cases[] = {
      {{},
       kBanner + card(0, "Soltane", 7, false) + orvix_aborted +
           card(2, "Unknown card", 1001, false),
       0},
      {{"-c"},
       kBanner + card(0, "Soltane", 7, false) + orvix_aborted +
           card(2, "Unknown card", 1001, false),
       0},
      {{"PCI,card:1"}, kBanner + orvix_aborted, 0},
      {{"-c", "PCI,card:1"}, kBanner + orvix_aborted, 0},
      {{"PCI,card:0"}, kBanner + card(0, "Soltane", 7, false) + kNoBoardBlock, kNoBoardStatus},
      {{"PCI,card:5"}, kBanner + kNoBoardBlock, kNoBoardStatus},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args.back());
    expect_log(run(c.args, "n\n"), c.out, c.status);
  }
}

// ---- refusals before anything is written ----

TEST(OrvixupChecks, RefusalsAndAcceptedBoards) {
  SimProcess sim(kxtest::front_options(
      true, {"driver=2.9.0.0", "driver=2.8.9.1", "options=1", "epld=0x10056", "cpld=1.0.0.0",
             "driver=3.0.0.0", "options=2", "driver=2.9.1.5"}));
  ASSERT_TRUE(sim.ready());
  const std::string head = kBanner;
  auto orvix = [](int n) { return card(n, "Orvix", 1001, true); };
  auto driver_refused = [&](int n, const char* loaded) {
    return head + orvix(n) + "\n" +
           "ERROR: This upgrade requires driver version 2.9.1.0 or higher\n" +
           "       Loaded driver is " + loaded + "\n";
  };
  struct Case {
    int board;
    std::string out;
  };
  const Case cases[] = {
      {0, driver_refused(0, "2.9.0.0")},
      {1, driver_refused(1, "2.8.9.1")},
      {2, head + orvix(2) + "Card has 33554432 byte flash\n" +
              "ERROR: This upgrade is not for Vexa (4.5)\n"},
      {3, head + orvix(3) + "Card has 33554432 byte flash\n" +
              "ERROR: This upgrade does not support fx100 / sx56 chips\n"},
      {4, head + orvix(4) + kChecksPassed + kBefore +
              "This update is only for cpldversion 2 and higher\n" +
              "Error 30 'KX_ERROR_FIRMWARE. The firmware version is wrong.'\n"},
      {5, head + up_to_question(5) + kAborted},
      {6, head + up_to_question(6) + kAborted},
      {7, head + up_to_question(7) + kAborted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("board " + std::to_string(c.board));
    // A refused board was still handed to the upgrade: status 0, no wait.
    expect_log(run({"PCI,card:" + std::to_string(c.board)}, "n\n"), c.out, 0);
  }
}

TEST(OrvixupChecks, AnythingButALowerCaseYAborts) {
  SimProcess sim(kxtest::front_options(true, {""}));
  ASSERT_TRUE(sim.ready());
  for (const char* answer : {"Y\n", "n\n", "\n", " y\n", ""}) {
    SCOPED_TRACE(answer);
    expect_log(run({}, answer), kBanner + up_to_question(0) + kAborted, 0);
  }
}

// ---- the driver sleeps ----

TEST(OrvixupDriver, ASleepingDriverIsWaitedForThenReported) {
  // Board 0 sleeps through a few requests (the library retries); board 1
  // through more than the library's 150 attempts, so its device type query
  // fails and the run ends at once.
  SimProcess sim(kxtest::front_options(true, {"sleep=5", "sleep=1000,devtype=22"}));
  ASSERT_TRUE(sim.ready());
  expect_log(run({"PCI,card:0"}, "n\n"), kBanner + up_to_question(0) + kAborted, 0);
  expect_log(run({}, "n\n"), kBanner + up_to_question(0) + kAborted + "\nERROR: ", kNoBoardStatus,
             "KX_ERROR_SLEEPING. Driver is still in sleep mode. Please reopen video board.\n");
}

// ---- regions that fail ----

TEST(OrvixupFlash, EveryFailingProgrammingRequestIsReportedAndTheNextRegionFollows) {
  SimProcess sim(kxtest::front_options(true, {"failprogram=163"}));
  ASSERT_TRUE(sim.ready());
  std::string regions;
  for (const RegionLine& r : kRegions)
    regions += programming(r) +
               "program: res=163 'KX_ERROR_FLASH_WRITE. Flash write failed.', press 'Enter' to "
               "continue.\n";
  RunResult r = run({}, "y\n\n\n\n\n\n");
  // Nothing was written: the report after shows the old set again.
  expect_log(r, kBanner + up_to_question(0) + regions + kAfter + kReportBefore,
             kRegionFailedStatus);
}

// ---- unattended runs ----

// Runs orvixup with `args` and a standard input that stays open and never
// gets a byte: a run that read from it would wait until its time limit.
RunResult run_with_silent_input(const std::vector<std::string>& args) {
  int silent[2];
  if (pipe2(silent, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  fcntl(silent[0], F_SETFD, 0);  // the read end goes to the child
  std::vector<std::string> argv = {"/bin/sh", "-c",
                                   "exec \"$0\" \"$@\" 0<&" + std::to_string(silent[0]) + " " +
                                       std::to_string(silent[0]) + "<&-",
                                   orvixup()};
  argv.insert(argv.end(), args.begin(), args.end());
  RunResult result = kxtest::run_program(argv, "", {}, kQuickRunMs);
  close(silent[0]);
  close(silent[1]);
  EXPECT_FALSE(result.timed_out) << "orvixup waited for input; output so far:\n" << result.out;
  return result;
}

TEST(OrvixupYes, LogAndStatusAreAnOperatorsWhoTypedYAndEnterAndInputIsNeverRead) {
  // Board 1's programming requests all fail (a wait for Enter after each
  // region), board 2 is refused, board 0 is skipped, index 5 has no board.
  SimProcess sim(
      kxtest::front_options(true, {"devtype=22,serial=7", "failprogram=163", "driver=2.9.0.0"}));
  ASSERT_TRUE(sim.ready());
  struct Case {
    std::vector<std::string> interactive;
    std::string input;
    std::vector<std::string> unattended;
  };
  const std::string yes_and_enters = "y\n\n\n\n\n\n";
  const Case cases[] = {
      {{}, yes_and_enters, {"--yes"}},
      {{}, yes_and_enters, {"-c", "-y"}},
      {{"PCI,card:1"}, yes_and_enters, {"PCI,card:1", "-y"}},
      {{"-c", "PCI,card:1"}, yes_and_enters, {"-y", "-c", "PCI,card:1", "--yes"}},
      {{"PCI,card:2"}, "y\n", {"--yes", "PCI,card:2"}},
      {{"PCI,card:5"}, "\n", {"PCI,card:5", "--yes"}},
      {{"pci,card:1"}, "y\n", {"--yes", "pci,card:1"}},
  };
  for (const Case& c : cases) {
    std::string name;
    for (const auto& a : c.unattended) name += a + " ";
    SCOPED_TRACE(name);
    const RunResult operator_run = run(c.interactive, c.input);
    const RunResult unattended_run = run_with_silent_input(c.unattended);
    EXPECT_EQ(unattended_run.out, operator_run.out);
    EXPECT_EQ(unattended_run.err, operator_run.err);
    EXPECT_EQ(unattended_run.exit_code, operator_run.exit_code);
  }
  // The runs above went the ways that matter: the question and every wait,
  // a refusal, no board, and the usage.
  EXPECT_EQ(run_with_silent_input({"-y", "PCI,card:1"}).exit_code, kRegionFailedStatus);
  expect_log(run_with_silent_input({"PCI,card:5", "-y"}), kBanner + kNoBoardBlock, kNoBoardStatus);
  expect_log(run_with_silent_input({"-y", "x"}), usage(orvixup()), kNoBoardStatus);
}

// ---- the progress line on a terminal ----

TEST(OrvixupProgress, DrawnOnATerminalOnlyAndErasedBeforeTheLogGoesOn) {
  if (!kxtest::pseudo_terminals_available()) GTEST_SKIP() << "this machine has no pseudo-terminal";
  SimProcess sim(kxtest::front_options(true, {"failprogram=163"}));
  ASSERT_TRUE(sim.ready());
  const std::string input = "y\n\n\n\n\n\n";
  const RunResult piped = run({}, input);
  const TerminalRun terminal = run_with_terminal_stderr(input, kQuickRunMs);

  // Standard output is the same either way; a redirected standard error
  // gets nothing.
  EXPECT_EQ(terminal.out, piped.out);
  EXPECT_EQ(terminal.exit_code, piped.exit_code);
  EXPECT_EQ(piped.err, "");
  // On the terminal: every region's write as its step of the five, drawn in
  // place and erased again. Every write fails at once, so there is neither a
  // read-back nor an estimate.
  int step = 0;
  for (const RegionLine& r : kRegions) {
    ++step;
    const std::regex drawn(format(
        "\rRegion %d of 5 \\(flash region %d\\): writing\033\\[K\r\033\\[K", step, r.region));
    EXPECT_TRUE(std::regex_search(terminal.terminal, drawn)) << "region " << r.region << " in:\n"
                                                             << terminal.terminal;
  }
  EXPECT_EQ(terminal.terminal.find('\n'), std::string::npos)
      << "the progress line never ends a line";
}

}  // namespace
