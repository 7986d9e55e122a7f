// kx_version_status and kx_version_check against a board served by orvixsim:
// the library's own module 0, the driver's modules in record form, the
// refusals, and the trace lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "dedoda.h"
#include "support/sim_process.h"
#include "support/temp_dir.h"

namespace {

using kxtest::SimOptions;
using kxtest::SimProcess;

// Opens board `index` of a device-front simulator; closes it at the end.
struct OpenBoard {
  explicit OpenBoard(int index) : kx(kx_open(("PCI,card:" + std::to_string(index)).c_str())) {}
  ~OpenBoard() {
    if (kx != nullptr) kx_close(kx);
  }
  kx_handle* kx;
};

SimOptions boards(std::vector<std::string> list) {
  SimOptions options;
  options.boards = std::move(list);
  return options;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(VersionStatus, LibraryModuleAndDriverModulesInRecordForm) {
  SimProcess sim(boards({"driver=2.9.1.0,cpld=2.0.0.0"}));
  ASSERT_TRUE(sim.ready());
  OpenBoard board(0);
  ASSERT_NE(board.kx, nullptr);

  kx_version first{};
  ASSERT_EQ(kx_version_status(board.kx, &first, sizeof first, 0, 0, 0), KX_OK);
  EXPECT_EQ(static_cast<unsigned>(first.version), 0x04040000u);
  EXPECT_STREQ(first.name, "clib-oem");
  EXPECT_STREQ(first.comment, "DebugVersion");
  EXPECT_EQ(static_cast<unsigned>(first.date), 0x25082014u);
  EXPECT_EQ(static_cast<unsigned>(first.time), 0x00311500u);
  EXPECT_EQ(first.devices, 1);
  ASSERT_GE(first.modules, 3);  // the library, the driver, the cpld, the flash regions

  struct Case {
    int moduleid;
    const char* name;
    unsigned version;  // record form: minor, major, fix, patch from bit 24 down
  };
  const Case cases[] = {
      {1, "driver", 0x09020001u},     // 2.9.1.0 is 0x00020901 in driver form
      {2, "cpld", 0x00020000u},       // 2.0.0.0
      {4, "pciflash1", 0x00011B1Eu},  // the older set, 1.0.30.27 (driver form 0x1B01001E)
  };
  for (const Case& c : cases) {
    kx_version record{};
    ASSERT_EQ(kx_version_status(board.kx, &record, 144, 0, c.moduleid, 0), KX_OK) << c.name;
    EXPECT_STREQ(record.name, c.name);
    EXPECT_EQ(static_cast<unsigned>(record.version), c.version) << c.name;
    EXPECT_EQ(record.modules, first.modules) << c.name;
  }

  // Past the last module the driver answers KX_ERROR_PARAMETER and the
  // record stays zeroed.
  kx_version past;
  std::memset(&past, 0x5A, sizeof past);
  EXPECT_EQ(kx_version_status(board.kx, &past, 144, 0, first.modules, 0), KX_ERROR_PARAMETER);
  EXPECT_EQ(past.version, 0);
  EXPECT_EQ(past.name[0], '\0');
}

TEST(VersionStatus, RefusedHandlesAndRecords) {
  kx_version record{};
  EXPECT_EQ(kx_version_status(nullptr, &record, 144, 0, 0, 0), KX_ERROR_KXNULL);
  EXPECT_EQ(kx_version_check(nullptr, 4, 4, 0, 0), KX_ERROR_KXNULL);
  alignas(16) unsigned char zeroed[4096] = {};
  auto* bad = reinterpret_cast<kx_handle*>(zeroed);
  EXPECT_EQ(kx_version_status(bad, &record, 144, 0, 0, 0), KX_ERROR_KXMAGIC);
  EXPECT_EQ(kx_version_check(bad, 4, 4, 0, 0), KX_ERROR_KXMAGIC);

  SimProcess sim(boards({""}));
  ASSERT_TRUE(sim.ready());
  OpenBoard board(0);
  ASSERT_NE(board.kx, nullptr);
  EXPECT_EQ(kx_version_status(board.kx, nullptr, 144, 0, 0, 0), KX_ERROR_PARAMETER);
}

TEST(VersionCheck, LibraryAndDriverMustBothCarryTheVersion) {
  SimProcess sim(boards({"driver=4.4.0.0", "driver=2.9.1.0"}));
  ASSERT_TRUE(sim.ready());
  struct Case {
    int board;
    int major, minor, patch, fix;
    int wanted;
  };
  const Case cases[] = {
      {0, 4, 4, 0, 0, KX_OK},
      {0, 4, 4, 0, 1, KX_ERROR_PARAMETER},
      {0, 4, 3, 0, 0, KX_ERROR_PARAMETER},
      {0, 4 - 256, 4, 0, 0, KX_ERROR_PARAMETER},  // not masked: spills into other fields
      {1, 4, 4, 0, 0, KX_ERROR_PARAMETER},        // the driver is 2.9.1.0
      {1, 2, 9, 1, 0, KX_ERROR_PARAMETER},        // the library is 4.4.0.0
  };
  for (const Case& c : cases) {
    OpenBoard board(c.board);
    ASSERT_NE(board.kx, nullptr);
    EXPECT_EQ(kx_version_check(board.kx, c.major, c.minor, c.patch, c.fix), c.wanted)
        << "board " << c.board << " version " << c.major << "." << c.minor << "." << c.patch << "."
        << c.fix;
  }
}

TEST(VersionStatus, TraceLines) {
  kxtest::TempDir files;
  const std::string debug_file = files.path() + "/debug.txt";
  setenv("KX_DEBUG_OUTPUT", debug_file.c_str(), 1);
  // Board 0 traces every call, board 1 only the failing ones.
  SimProcess sim(boards({"trace=2", "trace=1"}));
  ASSERT_TRUE(sim.ready());
  kx_version record{};
  {
    OpenBoard board(0);
    ASSERT_NE(board.kx, nullptr);
    EXPECT_EQ(kx_version_status(board.kx, &record, 144, 0, 0, 0), KX_OK);
    EXPECT_EQ(kx_version_status(board.kx, &record, 77, 0, 1, 0), KX_OK);
    EXPECT_EQ(kx_version_check(board.kx, 4, 4, 0, 0), KX_ERROR_PARAMETER);
  }
  {
    OpenBoard board(1);
    ASSERT_NE(board.kx, nullptr);
    EXPECT_EQ(kx_version_status(board.kx, &record, 144, 0, 1, 0), KX_OK);
    EXPECT_EQ(kx_version_status(board.kx, &record, 144, 3, 1, 0), KX_ERROR_PARAMETER);
    EXPECT_EQ(kx_version_status(board.kx, nullptr, 144, 0, 1, 0), KX_ERROR_PARAMETER);
  }
  unsetenv("KX_DEBUG_OUTPUT");
  const std::string parameter = "KX_ERROR_PARAMETER. Parameter error.";
  const std::string wanted_lines[] = {
      // module 0 names what the driver's reply gave, not the library's texts
      "kx_version_status(kx,pversion{driver,orvixsim board driver},versionsize=144,deviceid=0,"
      "moduleid=0,spare) = KX_OK\n",
      "kx_version_status(kx,pversion{driver,orvixsim board driver},versionsize=77,deviceid=0,"
      "moduleid=1,spare) = KX_OK\n",
      "kx_version_check(kx,major=4,minor=4,patch=0,fix=0) = " + parameter + "\n",
      "kx_version_status(kx,pversion{,},versionsize=144,deviceid=3,moduleid=1,spare) = " +
          parameter + "\n",
      "kx_version_status(kx,pversion{,},versionsize=144,deviceid=0,moduleid=1,spare) = " +
          parameter + "\n",
  };
  const std::string traced = read_file(debug_file);
  std::size_t from = 0;
  for (const std::string& line : wanted_lines) {
    const std::size_t at = traced.find(line, from);
    EXPECT_NE(at, std::string::npos) << "missing, or out of order: " << line << "in:\n" << traced;
    if (at != std::string::npos) from = at + line.size();
  }
  // Board 1 traces only its failures: its successful call left no line.
  EXPECT_EQ(traced.find("deviceid=0,moduleid=1,spare) = KX_OK", traced.find("kx_version_check")),
            std::string::npos);
}

}  // namespace
