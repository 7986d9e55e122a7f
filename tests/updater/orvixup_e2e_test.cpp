// orvixup end to end: the simulator and the updater run as separate
// processes, the operator's answers come from a script, and what orvixup
// prints is compared with the whole expected log.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "images/flash_image.h"
#include "images/image_specs.h"
#include "support/sim_process.h"
#include "support/temp_dir.h"

namespace {

using kxtest::RunResult;
using kxtest::SimOptions;
using kxtest::SimProcess;

constexpr int kNoBoardStatus = 255;  // -1 as the shell sees it
constexpr int kRegionFailedStatus = 1;
constexpr int kQuickRunMs = 120000;
constexpr int kUpgradeRunMs = 1500000;

std::string orvixup() { return kxtest::program_path("ORVIXUP_PATH"); }

RunResult run(const std::vector<std::string>& args, const std::string& input,
              int timeout_ms = kQuickRunMs, const std::vector<std::string>& env = {}) {
  std::vector<std::string> argv{orvixup()};
  argv.insert(argv.end(), args.begin(), args.end());
  RunResult result = kxtest::run_program(argv, input, env, timeout_ms);
  EXPECT_FALSE(result.timed_out) << "orvixup did not finish; output so far:\n" << result.out;
  return result;
}

__attribute__((format(printf, 1, 2))) std::string format(const char* fmt, ...) {
  char buffer[512];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(buffer, sizeof buffer, fmt, args);
  va_end(args);
  return buffer;
}

// ---- the texts of the log, as orvixup prints them ----

const std::string kBanner =
    "Orvix Upgrade version Aug 25 2014 15:31:14 (SW 4.4.0.0)\n"
    "           Version   1.0.32.29:'20140825 1.0.32.29-4.5.0-4.11.0-1.16.1'\n"
    "\n"
    "\n"
    "You will need to reboot your computer with power off to reload the new hardware.\n";

const std::string kNoBoardBlock =
    "\n"
    "This upgrade is only for Orvix\n"
    "\n"
    "ERROR: Could not open card, press 'Enter' to exit\n"
    "\n"
    "If you have any applications using the Orvix please close them.\n"
    "Start qmxconf to check that the driver is loaded, if not load the driver.\n";

std::string usage(const std::string& program) {
  return "Program " + program + " called with unknown parameter.\n\n" + "Syntax: " + program +
         " [PCI,card:<board#>]\n" +
         "        <board#>     Zero-based index on all recognized QMX video boards.\n";
}

std::string card(int number, const char* type, int serial, bool orvix) {
  return format("Card %d is of type %s (s/n %d)\n", number, type, serial) +
         (orvix ? format(" Programming card %d\n", number) : format(" Skipping card %d\n", number));
}

const std::string kChecksPassed =
    "Card has 33554432 byte flash\n"
    "Upgrades Orvix fx100-sx55 to 20140825 1.0.32.29-4.5.0-4.11.0-1.16.1\n";

const std::string kBefore = "\nChecking versions before upgrade, This takes 30s\n";
const std::string kAfter = "\nChecking versions after upgrade, This takes 30s\n";

const std::string kConfirm =
    "\n"
    "Are you sure that you want to continue ?\n"
    "\n"
    "Press 'y' and 'Enter' to continue, any other key and 'Enter' to abort\n";

const std::string kAborted = "\nUpdate aborted\n";

// One line of the flash report; the time of day that the board stamps into
// a region is not fixed, so reports are compared with it masked as HH:MM.
std::string flash_line(int region, const char* version, const char* date, const char* label) {
  return format("pciflash%-7d: %10s %s HH:MM %s\n", region, version, date, label);
}

std::string mask_times(const std::string& text) {
  static const std::regex time(R"((\d{4}/\d\d/\d\d) \d\d:\d\d )");
  return std::regex_replace(text, time, "$1 HH:MM ");
}

// What the emulated board's flash holds before the upgrade.
const std::string kReportBefore =
    flash_line(0, "1.0.0.3", "2008/06/12", "pci 20080612 1.3") +
    flash_line(1, "1.0.30.27", "2013/06/12", "fx 20130612 30.27") +
    flash_line(2, "1.0.30.27", "2013/03/04", "s1 20130304 1.15.2") +
    flash_line(3, "1.0.30.27", "2009/10/16", "s2 20091016 1.0") +
    flash_line(4, "1.0.30.27", "2010/06/08", "sx 20100608 4.5") +
    flash_line(6, "1.0.30.27", "2011/11/07", "sx 20111107 4.9");

// ... and after it: the new image set in regions 1, 2, 3, 4 and 6.
const std::string kReportAfter =
    flash_line(0, "1.0.0.3", "2008/06/12", "pci 20080612 1.3") +
    flash_line(1, "1.0.32.29", "2011/04/08", "fx 20110408 32.29") +
    flash_line(2, "1.0.32.29", "2014/07/31", "s1 20140731 1.16.1") +
    flash_line(3, "1.0.32.29", "2009/10/16", "s2 20091016 1.0") +
    flash_line(4, "1.0.32.29", "2010/06/08", "sx 20100608 4.5") +
    flash_line(6, "1.0.32.29", "2012/04/16", "sx 20120416 4.11");

struct RegionLine {
  int region;
  const char* label;
};
const RegionLine kRegions[] = {{1, "fx 20110408 32.29"},
                               {2, "s1 20140731 1.16.1"},
                               {3, "s2 20091016 1.0"},
                               {4, "sx 20100608 4.5"},
                               {6, "sx 20120416 4.11"}};

std::string programming(const RegionLine& r) {
  return format("Programming 10 %d 1.0.32.29 4194304 '%s'\n", r.region, r.label);
}

std::string programming_all() {
  std::string out;
  for (const RegionLine& r : kRegions) out += programming(r);
  return out;
}

// The log of an Orvix board up to the confirmation question.
std::string up_to_question(int number, int serial = 1001) {
  return card(number, "Orvix", serial, true) + kChecksPassed + kBefore + kReportBefore + kConfirm;
}

std::string whole_upgrade(int number, int serial = 1001) {
  return up_to_question(number, serial) + programming_all() + kAfter + kReportAfter;
}

void expect_log(const RunResult& r, const std::string& wanted_out, int wanted_status,
                const std::string& wanted_err = "") {
  EXPECT_EQ(mask_times(r.out), wanted_out);
  EXPECT_EQ(r.err, wanted_err);
  EXPECT_EQ(r.exit_code, wanted_status);
}

SimOptions device_front(std::vector<std::string> boards) {
  SimOptions options;
  options.device_front = true;
  options.boards = std::move(boards);
  return options;
}

// ---- command line, and runs without an Orvix board ----

TEST(OrvixupCommandLine, UnknownArgumentPrintsUsageOnly) {
  const std::vector<std::vector<std::string>> cases = {
      {"pci,card:1"}, {"card:1"}, {"-c", "-c"}, {"PCI,card"}, {"-x", "PCI,card:0"}, {""}};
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
      {}, {"-c"}, {"PCI,card:3"}, {"-c", "PCI,card:1", "ignored"}, {"PCI,card:"}};
  for (const auto& args : cases) {
    RunResult r = run(args, "", kQuickRunMs, env);
    SCOPED_TRACE(args.empty() ? "(none)" : args[0]);
    expect_log(r, kBanner + kNoBoardBlock, kNoBoardStatus);
  }
}

// ---- which boards are handed to the upgrade ----

TEST(OrvixupBoardLoop, OtherTypesAreSkippedAndOneBoardCanBeNamed) {
  SimProcess sim(device_front({"devtype=22,serial=7", "devtype=21,serial=4711", "devtype=40"}));
  ASSERT_TRUE(sim.ready());
  struct Case {
    std::vector<std::string> args;
    std::string out;
    int status;
  };
  const std::string orvix_aborted = up_to_question(1, 4711) + kAborted;
  const Case cases[] = {
      {{}, kBanner + card(0, "Soltane", 7, false) + orvix_aborted + card(2, "Unknown card", 1001, false), 0},
      {{"-c"}, kBanner + card(0, "Soltane", 7, false) + orvix_aborted + card(2, "Unknown card", 1001, false), 0},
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

TEST(OrvixupBoardLoop, TwoOrvixBoardsAreEachConfirmedAndProgrammed) {
  // The first Orvix board takes the whole upgrade; every programming request
  // of the second one fails, which the exit status must tell although the
  // first board succeeded.
  SimProcess sim(device_front({"serial=1001", "devtype=23,serial=5", "serial=2002,failprogram=163"}));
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

// ---- refusals before anything is written ----

TEST(OrvixupChecks, RefusalsAndAcceptedBoards) {
  SimProcess sim(device_front({"driver=2.9.0.0", "driver=2.8.9.1", "options=1", "epld=0x10056",
                               "cpld=1.0.0.0", "driver=3.0.0.0", "options=2",
                               "driver=2.9.1.5"}));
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
  SimProcess sim(device_front({""}));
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
  SimProcess sim(device_front({"sleep=5", "sleep=1000,devtype=22"}));
  ASSERT_TRUE(sim.ready());
  expect_log(run({"PCI,card:0"}, "n\n"), kBanner + up_to_question(0) + kAborted, 0);
  expect_log(run({}, "n\n"), kBanner + up_to_question(0) + kAborted + "\nERROR: ", kNoBoardStatus,
             "KX_ERROR_SLEEPING. Driver is still in sleep mode. Please reopen video board.\n");
}

// ---- regions that fail ----

TEST(OrvixupFlash, EveryFailingProgrammingRequestIsReportedAndTheNextRegionFollows) {
  SimProcess sim(device_front({"failprogram=163"}));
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

std::uint32_t image_word(int entry, std::uint32_t offset) {
  const auto image = orvix::images::embedded_image(entry);
  std::uint32_t word = 0;
  for (std::uint32_t i = 0; i < 4; ++i)
    if (offset + i < static_cast<std::uint32_t>(image.size))
      word |= std::uint32_t{image.data[offset + i]} << (8 * i);
  return word;
}

TEST(OrvixupFlash, ACorruptWordFailsVerificationOfItsRegionOnly) {
  // Region 1 reads one word back inverted; region 2 has one inverted in the
  // last 64 bytes, which verification leaves out.
  SimProcess sim(device_front({"corrupt=1:0x100,corrupt=2:0x3FFFFC"}));
  ASSERT_TRUE(sim.ready());
  const std::uint32_t wanted = image_word(orvix::images::kFx100Image, 0x100);
  std::string region1 =
      programming(kRegions[0]) +
      format("FAIL> map:1 0x00000100: 0x%x != 0x%x\n", ~wanted, wanted) +
      "\n\nERROR: Programming of firmware failed. Please retry executing this program\n"
      "up to 3 times. If this error still occurs, please contact the QMX Service\n"
      "department about this problem.\n"
      "Please attach the complete text output of this program.\n\n\n"
      "program: res=70 'KX_ERROR_FLASH_VERIFY. Verify of the flash after programming failed.', "
      "press 'Enter' to continue.\n";
  std::string rest;
  for (std::size_t i = 1; i < std::size(kRegions); ++i) rest += programming(kRegions[i]);
  // The operator's Enter after the failure is read, and the run goes on.
  RunResult r = run({}, "y\n\n", kUpgradeRunMs);
  expect_log(r, kBanner + up_to_question(0) + region1 + rest + kAfter + kReportAfter,
             kRegionFailedStatus);
}

// ---- the progress line on a terminal ----

struct TerminalRun {
  std::string out;       // standard output (a pipe)
  std::string terminal;  // what reached the terminal on standard error
  int exit_code = -1;
};

// Runs orvixup with standard error on a pseudo-terminal, standard output on a
// pipe and `input` on standard input; kills it after `timeout_ms`.
TerminalRun run_with_terminal_stderr(const std::string& input, int timeout_ms) {
  TerminalRun result;
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    ADD_FAILURE() << "no pseudo-terminal";
    return result;
  }
  const std::string slave_name = ptsname(master);
  int out_pipe[2], in_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(in_pipe, O_CLOEXEC) != 0) return result;
  const std::string program = orvixup();
  pid_t pid = fork();
  if (pid == 0) {
    int slave = open(slave_name.c_str(), O_RDWR | O_NOCTTY);
    dup2(in_pipe[0], STDIN_FILENO);
    dup2(out_pipe[1], STDOUT_FILENO);
    dup2(slave, STDERR_FILENO);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out_pipe[1]);
  close(in_pipe[0]);
  if (write(in_pipe[1], input.data(), input.size()) != static_cast<ssize_t>(input.size()))
    ADD_FAILURE() << "input not written";
  close(in_pipe[1]);

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  bool out_open = true;
  int status = 0;
  bool ended = false;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd fds[2] = {{out_open ? out_pipe[0] : -1, POLLIN, 0}, {master, POLLIN, 0}};
    poll(fds, 2, 50);
    char buffer[4096];
    if (out_open && (fds[0].revents & (POLLIN | POLLHUP))) {
      ssize_t n = read(out_pipe[0], buffer, sizeof buffer);
      if (n <= 0) out_open = false;
      else result.out.append(buffer, static_cast<std::size_t>(n));
    }
    if (fds[1].revents & POLLIN) {
      ssize_t n = read(master, buffer, sizeof buffer);
      if (n > 0) result.terminal.append(buffer, static_cast<std::size_t>(n));
    }
    if (!ended && waitpid(pid, &status, WNOHANG) == pid) ended = true;
    if (ended && !out_open && !(fds[1].revents & POLLIN)) break;
  }
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    ADD_FAILURE() << "orvixup did not finish";
  }
  close(out_pipe[0]);
  close(master);
  result.exit_code = ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

TEST(OrvixupProgress, DrawnOnATerminalOnlyAndErasedBeforeTheLogGoesOn) {
  SimProcess sim(device_front({"failprogram=163"}));
  ASSERT_TRUE(sim.ready());
  const std::string input = "y\n\n\n\n\n\n";
  const RunResult piped = run({}, input);
  const TerminalRun terminal = run_with_terminal_stderr(input, kQuickRunMs);

  // Standard output is the same either way; a redirected standard error
  // gets nothing.
  EXPECT_EQ(terminal.out, piped.out);
  EXPECT_EQ(terminal.exit_code, piped.exit_code);
  EXPECT_EQ(piped.err, "");
  // On the terminal: a line per region, each drawn in place and erased.
  for (const RegionLine& r : kRegions) {
    const std::string drawn = format("\rWriting flash region %d ...\033[K", r.region);
    const auto at = terminal.terminal.find(drawn);
    ASSERT_NE(at, std::string::npos) << "region " << r.region << " in:\n" << terminal.terminal;
    EXPECT_EQ(terminal.terminal.compare(at + drawn.size(), 4, "\r\033[K"), 0)
        << "region " << r.region;
  }
  EXPECT_EQ(terminal.terminal.find('\n'), std::string::npos) << "the progress line never ends a line";
}

// ---- the whole upgrade through the shared-memory simulator ----

TEST(OrvixupUpgrade, WholeUpgradeThroughTheSharedMemorySimulator) {
  SimOptions options;
  options.device_front = false;
  SimProcess sim(options);
  ASSERT_TRUE(sim.ready());
  RunResult r = run({}, "y\n", kUpgradeRunMs);
  expect_log(r, kBanner + whole_upgrade(0), 0);
}

}  // namespace
