// orvixinfo end to end: the program against orvixsim boards (device front
// and shared-memory simulator), its table, its JSON read back field by
// field, and its exit statuses.
#include <gtest/gtest.h>

#include <signal.h>

#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "fault_support.h"
#include "orvixinfo_run.h"
#include "support/sim_process.h"
#include "support/temp_dir.h"

namespace {

using namespace orvixinfo_run;
using kxtest::SimOptions;
using kxtest::SimProcess;

// Environment of a run that finds no simulator and no device endpoint.
struct NoBoards {
  // The directory exists but is empty, so no device endpoint is found. The fresh namespace keeps
  // the run away from any simulator that another test started.
  kxtest::TempDir empty_devices;
  std::vector<std::string> env{"KX_SIM_NAMESPACE=" + kxtest::unique_namespace(),
                               "KX_DEVICE_DIR=" + empty_devices.path()};
};

// What an Orvix board of orvixsim holds before any upgrade: region, module
// version, date and label.
struct RegionRow {
  // Only the day part of the date is given, because the board stamps a time of day that varies
  // between runs.
  int region;
  const char* version;
  std::vector<int> numbers;
  const char* date;
  const char* label;
};

// Region 5 has no row. Region 0 is listed, but the upgrade verdicts name only regions 1, 2, 3, 4
// and 6.
const RegionRow kOldImageSet[] = {
    {0, "1.0.0.3", {1, 0, 0, 3}, "2008-06-12", "pci 20080612 1.3"},
    {1, "1.0.30.27", {1, 0, 30, 27}, "2013-06-12", "fx 20130612 30.27"},
    {2, "1.0.30.27", {1, 0, 30, 27}, "2013-03-04", "s1 20130304 1.15.2"},
    {3, "1.0.30.27", {1, 0, 30, 27}, "2009-10-16", "s2 20091016 1.0"},
    {4, "1.0.30.27", {1, 0, 30, 27}, "2010-06-08", "sx 20100608 4.5"},
    {6, "1.0.30.27", {1, 0, 30, 27}, "2011-11-07", "sx 20111107 4.9"},
};

// Compares the rendered regions with the rows in order. The module name is expected to be
// "pciflash" plus the region number, and beta must be null on these boards.
void expect_regions(const Json& regions, const RegionRow* rows, std::size_t count) {
  ASSERT_TRUE(regions.is_array());
  ASSERT_EQ(regions.size(), count);
  // Dates are ISO minutes such as 2013-06-12T09:41. Only the first ten characters are compared
  // with the row.
  const std::regex iso_minute(R"(\d{4}-\d\d-\d\dT\d\d:\d\d)");
  for (std::size_t i = 0; i < count; ++i) {
    const Json& r = regions[i];
    SCOPED_TRACE("region " + std::to_string(rows[i].region));
    EXPECT_EQ(r["region"], rows[i].region);
    EXPECT_EQ(r["module"], "pciflash" + std::to_string(rows[i].region));
    EXPECT_EQ(r["version"], version(rows[i].version, rows[i].numbers));
    EXPECT_EQ(r["beta"], nullptr);
    // The time of day that the board stamps is not fixed; the date is.
    const std::string date = r["date"];
    EXPECT_TRUE(std::regex_match(date, iso_minute)) << date;
    EXPECT_EQ(date.substr(0, 10), rows[i].date);
    EXPECT_EQ(r["label"], rows[i].label);
  }
}

// ---- command line ----

TEST(OrvixinfoCommandLine, HelpAndVersionGoToStandardOutput) {
  RunResult help = run({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  // rfind(prefix, 0) == 0 is a prefix test: the help must begin with the usage line.
  EXPECT_EQ(help.out.rfind("usage: orvixinfo [--json] [--board N] [--help] [--version]\n", 0), 0u)
      << help.out;
  EXPECT_EQ(help.err, "");
  RunResult version = run({"--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_NE(version.out.find("library 4.4.0.0"), std::string::npos) << version.out;
  // The same image-set text appears as image_set.text in the JSON of the verdict test.
  EXPECT_NE(version.out.find("20140825 1.0.32.29-4.5.0-4.11.0-1.16.1"), std::string::npos);
}

TEST(OrvixinfoCommandLine, BadArgumentsAreErrorsWithAMessage) {
  // Without boards, any failure here comes from argument parsing alone. The cases cover a missing
  // value, out-of-range, negative, non-numeric, empty and zero-padded indices, unknown options, a
  // value given to --json, and a stray positional argument.
  NoBoards none;
  const std::vector<std::vector<std::string>> cases = {
      {"--board"},    {"--board", "8"}, {"--board", "-1"}, {"--board", "x"}, {"--board", ""},
      {"--board=07"}, {"--frobnicate"}, {"--json=yes"},    {"PCI,card:0"},   {"--json", "-c"},
  };
  for (const auto& args : cases) {
    // The last argument names the case; both "--board" alone and "--board", "" end in ambiguous
    // traces only if they fail.
    SCOPED_TRACE(args.back());
    RunResult r = run(args, none.env);
    EXPECT_EQ(r.exit_code, kError);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("orvixinfo: ", 0), 0u) << r.err;
  }
}

// ---- which boards count ----

TEST(OrvixinfoBoards, NoBoardAtAll) {
  NoBoards none;
  // Asking for board 3 when there are no boards still gives the no-board status, not an error.
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"--board", "3"}}) {
    RunResult table = run(args, none.env);
    EXPECT_EQ(table.exit_code, kNoOrvixBoard);
    EXPECT_NE(table.out.find("No board found."), std::string::npos) << table.out;
    const Json document = run_json(args, kNoOrvixBoard, none.env);
    EXPECT_EQ(document["boards"], Json::array());
  }
}

TEST(OrvixinfoBoards, OtherTypesAreListedWithoutVerdictAndCountAsNone) {
  // Two boards of other types: both are listed, but neither counts, so the status is
  // kNoOrvixBoard. The second sets no serial, so the simulator's 1001 shows.
  SimProcess sim(kxtest::front_options(true, {"devtype=22,serial=7", "devtype=40"}));
  ASSERT_TRUE(sim.ready());
  const Json document = run_json({}, kNoOrvixBoard);
  const Json& boards = document["boards"];
  ASSERT_EQ(boards.size(), 2u);
  const struct {
    int code;
    const char* name;
    int serial;
  } wanted[] = {{22, "Soltane", 7}, {40, "Unknown card", 1001}};
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(boards[i]["index"], i);
    EXPECT_EQ(boards[i]["device_type"], (Json{{"code", wanted[i].code}, {"name", wanted[i].name}}));
    EXPECT_EQ(boards[i]["serial_number"], wanted[i].serial);
    EXPECT_EQ(boards[i]["orvix"], false);
    for (const char* key : {"driver_version", "regions", "firmware", "verdict", "error"})
      EXPECT_EQ(boards[i][key], nullptr) << key;
  }
  RunResult table = run({});
  EXPECT_EQ(table.exit_code, kNoOrvixBoard);
  // In the table, a non-Orvix board's verdict column is a single "-".
  EXPECT_TRUE(
      std::regex_search(table.out, std::regex(R"(\n0 +Soltane +7 +-\n1 +Unknown card +1001 +-\n)")))
      << table.out;
}

// ---- the verdicts ----

TEST(OrvixinfoVerdicts, OldImageSetAndEveryRefusalThroughTheDeviceFront) {
  kxtest::TempDir scratch;
  const std::string log = scratch.path() + "/board0.log";
  // One board per option string, in this order: board 0 is the reference and logs to a file, then
  // come an old driver, variant bits 1, another chip word, an old cpld, a Soltane, options 2 with
  // serial 4711, and two faults together.
  SimProcess sim(kxtest::front_options(
      true, {"log=" + log, "driver=2.9.0.0", "options=1", "epld=0x10056", "cpld=1.0.0.0",
             "devtype=22,serial=7", "options=2,serial=4711", "driver=2.8.9.1,epld=0x10056"}));
  ASSERT_TRUE(sim.ready());
  // Refusals do not raise the status: board 0 and board 6 make it kUpgradeNeeded.
  const Json document = run_json({}, kUpgradeNeeded);
  const Json& boards = document["boards"];
  ASSERT_EQ(boards.size(), 8u);

  const Json upgrade_all{{"state", "upgrade available"},
                         {"regions", {1, 2, 3, 4, 6}},
                         {"check", nullptr},
                         {"reason", nullptr}};
  auto refused = [](const char* check, const char* reason) {
    return Json{
        {"state", "refused"}, {"regions", Json::array()}, {"check", check}, {"reason", reason}};
  };
  const Json driver_refusal = refused(
      "driver", "This upgrade requires driver version 2.9.1.0 or higher; Loaded driver is 2.9.0.0");
  // Board 6's options=2 raises no refusal; the Soltane board has no verdict at all.
  const Json wanted_verdicts[] = {
      upgrade_all,
      driver_refusal,
      refused("variant", "This upgrade is not for Vexa (4.5)"),
      refused("chip_pair", "This upgrade does not support fx100 / sx56 chips"),
      refused("cpld", "This update is only for cpldversion 2 and higher"),
      nullptr,
      upgrade_all,
      // Several faults: the first check in the upgrade's order names it.
      refused("driver",
              "This upgrade requires driver version 2.9.1.0 or higher; Loaded driver is 2.8.9.1"),
  };
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE("board " + std::to_string(i));
    EXPECT_EQ(boards[i]["index"], i);
    EXPECT_EQ(boards[i]["verdict"], wanted_verdicts[i]);
    EXPECT_EQ(boards[i]["error"], nullptr);
  }

  // Board 0, field by field.
  const Json& b = boards[0];
  EXPECT_EQ(b["device_type"], (Json{{"code", 21}, {"name", "Orvix"}}));
  EXPECT_EQ(b["serial_number"], 1001);
  EXPECT_EQ(b["orvix"], true);
  EXPECT_EQ(b["driver_version"], version("2.9.1.0", {2, 9, 1, 0}));
  EXPECT_EQ(b["cpld_version"], version("2.0.0.0", {2, 0, 0, 0}));
  // Chip word 0x10055 is shown as the pair fx100-sx55; board 3's 0x10056 becomes fx100-sx56.
  EXPECT_EQ(b["chip_word"], 0x10055);
  EXPECT_EQ(b["chip_pair"], "fx100-sx55");
  EXPECT_EQ(b["variant_bits"], 0);
  EXPECT_EQ(b["flash_size"], 33554432);
  expect_regions(b["regions"], kOldImageSet, std::size(kOldImageSet));
  const Json& firmware = b["firmware"];
  EXPECT_EQ(firmware["current"], firmware["recommended"]);
  EXPECT_EQ(firmware["current"]["text"], "2.1.4.0-1.16.1");
  EXPECT_EQ(firmware["current"]["numbers"], (std::vector<int>{2, 1, 4, 0, 1, 16, 1}));
  EXPECT_EQ(firmware["status"], KX_OK);
  // The library wants a driver of its own version 4.4.0.0.
  EXPECT_EQ(firmware["check"]["status"], KX_ERROR_DRIVER_MISMATCH);
  // The firmware check's message reports the driver mismatch even though this board's verdict is
  // upgrade available.
  EXPECT_EQ(firmware["check"]["message"], "Driver version = 2.9.1.0 != DLL version 4.4.0.0");
  // The other boards' own facts.
  EXPECT_EQ(boards[1]["driver_version"], version("2.9.0.0", {2, 9, 0, 0}));
  EXPECT_EQ(boards[2]["variant_bits"], 1);
  EXPECT_EQ(boards[3]["chip_word"], 0x10056);
  EXPECT_EQ(boards[3]["chip_pair"], "fx100-sx56");
  EXPECT_EQ(boards[4]["cpld_version"], version("1.0.0.0", {1, 0, 0, 0}));
  // A refused board still shows what its flash holds.
  expect_regions(boards[4]["regions"], kOldImageSet, std::size(kOldImageSet));
  EXPECT_EQ(boards[5]["device_type"]["name"], "Soltane");

  // The image set that the verdicts compare with.
  const Json& set = document["image_set"];
  EXPECT_EQ(set["text"], "20140825 1.0.32.29-4.5.0-4.11.0-1.16.1");
  EXPECT_EQ(set["version"], version("1.0.32.29", {1, 0, 32, 29}));
  EXPECT_EQ(set["regions"][0], (Json{{"region", 1}, {"label", "fx 20110408 32.29"}}));
  // Index 0 is region 1 and index 4 is region 6, matching the five regions the verdicts name.
  EXPECT_EQ(set["regions"][4], (Json{{"region", 6}, {"label", "sx 20120416 4.11"}}));

  // The table says the same, one row per board.
  RunResult table = run({});
  EXPECT_EQ(table.exit_code, kUpgradeNeeded);
  EXPECT_EQ(table.err, "");
  // Each pattern is searched in the whole table. Rows are board lines, an indented verdict line,
  // and a region line that pairs the board's module with the image set's version and label.
  for (
      const char* row :
      {R"(\n0 +Orvix +1001 +2\.9\.1\.0 +2\.0\.0\.0 +0x10055 fx100-sx55 +0x0 +33554432 +upgrade available \(regions 1, 2, 3, 4, 6\)\n)",
       R"(\n1 +Orvix +1001 +2\.9\.0\.0 .* refused \(driver\)\n)",
       R"(\n4 +Orvix .* refused \(cpld\)\n)", R"(\n5 +Soltane +7 +-\n)",
       R"(\n  Verdict: refused: This upgrade is not for Vexa \(4\.5\)\n)",
       R"(\n  1 +pciflash1 +1\.0\.30\.27 +2013-06-12 \d\d:\d\d +fx 20130612 30\.27 +1\.0\.32\.29 fx 20110408 32\.29\n)"})
    EXPECT_TRUE(std::regex_search(table.out, std::regex(row))) << row << " in:\n" << table.out;

  // One board alone; nothing was written to any board.
  const Json one = run_json({"--board", "6"}, kUpgradeNeeded);
  ASSERT_EQ(one["boards"].size(), 1u);
  EXPECT_EQ(one["boards"][0]["serial_number"], 4711);
  EXPECT_EQ(run_json({"--board=5"}, kNoOrvixBoard)["boards"].size(), 1u);
  // The board 0 log must not mention programming, so reading the inventory wrote nothing.
  EXPECT_EQ(kxtest::read_file(log).find("programm"), std::string::npos) << kxtest::read_file(log);
}

TEST(OrvixinfoVerdicts, OldImageSetThroughTheSharedMemorySimulator) {
  SimOptions options;
  // With the device front off, the default shared-memory simulator serves a single board.
  options.device_front = false;
  SimProcess sim(options);
  ASSERT_TRUE(sim.ready());
  const Json document = run_json({}, kUpgradeNeeded);
  ASSERT_EQ(document["boards"].size(), 1u);
  const Json& b = document["boards"][0];
  EXPECT_EQ(b["index"], 0);
  EXPECT_EQ(b["verdict"]["state"], "upgrade available");
  EXPECT_EQ(b["verdict"]["regions"], (std::vector<int>{1, 2, 3, 4, 6}));
  expect_regions(b["regions"], kOldImageSet, std::size(kOldImageSet));
}

// ---- errors ----

TEST(OrvixinfoErrors, ABoardThatFailsMidInventoryIsAnErrorAndTheOthersAreStillListed) {
  // Board 1 answers every version request as a device that is gone; board 2
  // alone would make the status 2, board 0 would make it 1: the error wins.
  SimProcess sim(kxtest::front_options(true, {"", "fail=63:83", "devtype=22"}));
  ASSERT_TRUE(sim.ready());
  const Json document = run_json({}, kError);
  const Json& boards = document["boards"];
  ASSERT_EQ(boards.size(), 3u);
  EXPECT_EQ(boards[0]["verdict"]["state"], "upgrade available");
  // "during" names the inventory step that failed, and "unanswered" is false because the board did
  // reply with an error.
  EXPECT_EQ(boards[1]["error"], (Json{{"code", 83},
                                      {"text", "KX_ERROR_IOCTL_FAILED. An ioctl operation failed."},
                                      {"during", "flash contents (kx_version_status)"},
                                      {"unanswered", false}}));
  EXPECT_EQ(boards[1]["verdict"], nullptr);
  // What was read before the failure is still shown.
  EXPECT_EQ(boards[1]["driver_version"], version("2.9.1.0", {2, 9, 1, 0}));
  EXPECT_EQ(boards[2]["device_type"]["code"], 22);

  RunResult table = run({});
  EXPECT_EQ(table.exit_code, kError);
  EXPECT_EQ(
      table.err,
      "orvixinfo: board 1: flash contents (kx_version_status) failed: 83 'KX_ERROR_IOCTL_FAILED. "
      "An ioctl operation failed.'\n");
  EXPECT_TRUE(std::regex_search(table.out, std::regex(R"(\n1 +Orvix +1001 .* error\n)")))
      << table.out;
}

TEST(OrvixinfoErrors, ABoardInUseByAnotherProgramIsAnErrorNotAMissingBoard) {
  // Board 1 is open in this process (as while orvixup upgrades it). The
  // library reaches board 2 only through board 1, so the walk ends there.
  SimProcess sim(kxtest::front_options(true, {"serial=1001", "serial=2002", "serial=3003"}));
  ASSERT_TRUE(sim.ready());
  // Holding card 1 open makes orvixinfo's own open of it fail with KX_ERROR_DEVICEINUSE (161). The
  // handle is closed only after both runs, so both see it held.
  kx_handle* held = kx_open("PCI,card:1");
  ASSERT_NE(held, nullptr);
  const Json document = run_json({}, kError);
  // Even with --board 2, the walk must pass board 1, and the message is attributed to board 2.
  const RunResult table = run({"--board", "2"});
  kx_close(held);
  const Json& boards = document["boards"];
  ASSERT_EQ(boards.size(), 2u);
  EXPECT_EQ(boards[0]["serial_number"], 1001);
  EXPECT_EQ(boards[0]["verdict"]["state"], "upgrade available");
  EXPECT_EQ(boards[1]["error"], (Json{{"code", KX_ERROR_DEVICEINUSE},
                                      {"text", "KX_ERROR_DEVICEINUSE. The device is in use."},
                                      {"during", "open"},
                                      {"unanswered", false}}));
  EXPECT_EQ(boards[1]["verdict"], nullptr);
  EXPECT_EQ(table.exit_code, kError);
  EXPECT_NE(table.err.find("orvixinfo: board 2: open failed: 161 "), std::string::npos)
      << table.err;
}

TEST(OrvixinfoErrors, ASimulatorKilledMidInventoryEndsTheRunWithAnError) {
  // Board 1 sleeps through its requests (the library retries them for 15 s),
  // so the kill finds orvixinfo inside board 1's inventory: the trace of its
  // open in the debug output says when it is there.
  kxtest::TempDir scratch;
  const std::string debug = scratch.path() + "/debug.txt";
  SimProcess sim(kxtest::front_options(
      true, {"", "trace=2,sleep=1000,log=" + scratch.path() + "/board1.log"}));
  ASSERT_TRUE(sim.ready());
  RunResult result;
  // run blocks until orvixinfo exits, so it runs on a thread while this one waits for the trace
  // and kills the simulator.
  std::thread runner([&] { result = run({"--json"}, {"KX_DEBUG_OUTPUT=" + debug}); });
  // Waits up to 60 s for the debug file to show the open of card 1.
  const bool inside = kxtest::wait_for_text(debug, "kx_openex(setup='PCI,card:1'", 60000);
  sim.signal(SIGKILL);
  runner.join();
  // Removes the shared objects that the killed simulator left behind. This happens before the
  // assertion below, so cleanup runs even when that assertion fails.
  kxtest::remove_leftover_objects(sim.sim_namespace());
  ASSERT_TRUE(inside) << "orvixinfo never opened board 1";

  EXPECT_EQ(result.exit_code, kError);
  // The failure surfaces as the device type query, the first query after board 1's open.
  EXPECT_NE(result.err.find("orvixinfo: board 1: device type query failed: "), std::string::npos)
      << result.err;
  // Even after the kill, the standard output is a complete JSON document that still lists board
  // 0's verdict.
  const Json document = Json::parse(result.out, nullptr, false);
  ASSERT_FALSE(document.is_discarded()) << result.out;
  EXPECT_EQ(document["boards"][0]["verdict"]["state"], "upgrade available");
  EXPECT_NE(document["boards"][1]["error"], nullptr);
}

TEST(OrvixinfoErrors, OutputThatCannotBeWrittenIsAnError) {
  NoBoards none;
  // /dev/full makes writes fail with ENOSPC, and >&- closes standard output so writes fail with
  // EBADF. Both must end with kError and a message.
  for (const char* redirect : {">/dev/full", ">&-"}) {
    SCOPED_TRACE(redirect);
    const std::string script = std::string("exec \"$0\" --json ") + redirect;
    // The shell receives orvixinfo's path as $0 and replaces itself with it under the redirect.
    RunResult r = kxtest::run_program({"/bin/sh", "-c", script, orvixinfo()}, "", none.env, kRunMs);
    EXPECT_EQ(r.exit_code, kError);
    EXPECT_NE(r.err.find("orvixinfo: cannot write the output"), std::string::npos) << r.err;
  }
}

}  // namespace
