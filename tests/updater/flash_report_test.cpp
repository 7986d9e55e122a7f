// report_flash_contents over scripted version records: the printed lines, the
// three version rules, and how the walk over devices and modules ends.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "updater/flash_report.h"

namespace {

// Version word in the record's byte order for major.minor.patch.fix.
int record_version(int major, int minor, int patch, int fix) {
  return minor << 24 | major << 16 | fix << 8 | patch;
}

// One scripted answer for a (device, module) pair.
struct Module {
  int device;
  int module;
  int status;  // what the call returns; the record is only used for KX_OK
  kx_version record;
};

Module module(int device, int id, const char* name, int version, const char* comment = "",
              int devices = 0, int modules = 0, int flags = 0, int beta = 0, int date = 0,
              int time = 0) {
  // The record is value-initialised and strncpy copies at most size − 1 bytes, so name and comment
  // always keep a terminating NUL.
  Module m{device, id, KX_OK, {}};
  m.record.version = version;
  m.record.flags = flags;
  m.record.beta = beta;
  m.record.date = date;
  m.record.time = time;
  m.record.devices = devices;
  m.record.modules = modules;
  std::strncpy(m.record.name, name, sizeof m.record.name - 1);
  std::strncpy(m.record.comment, comment, sizeof m.record.comment - 1);
  return m;
}

// The record is left empty, since the walk only reads a record that came with KX_OK.
Module failing(int device, int id, int status) { return {device, id, status, {}}; }

// The library's own module 0, which supplies the counts.
Module library(int device, int devices, int modules) {
  // Module 0 carries the device and module counts that bound the walk.
  return module(device, 0, "clib-oem", record_version(4, 4, 0, 0), "DebugVersion", devices,
                modules);
}

// Globals because the version callback is a plain function pointer. g_walked records every
// (device, module) pair asked for, in call order.
std::vector<Module> g_modules;
std::vector<std::pair<int, int>> g_walked;

// Every call must pass a 144-byte record size and spare 0. The first matching entry answers, and
// the record is written only on KX_OK.
int scripted_version_status(kx_handle*, kx_version* record, int versionsize, int deviceid,
                            int moduleid, int spare) {
  EXPECT_EQ(versionsize, 144);
  EXPECT_EQ(spare, 0);
  g_walked.emplace_back(deviceid, moduleid);
  for (const Module& m : g_modules) {
    if (m.device != deviceid || m.module != moduleid) continue;
    if (m.status == KX_OK) *record = m.record;
    return m.status;
  }
  return KX_ERROR_PARAMETER;  // past the last module, as a driver answers
}

struct Report {
  bool result;
  std::string out;
};

Report run_report(std::vector<Module> modules) {
  g_modules = std::move(modules);
  g_walked.clear();
  testing::internal::CaptureStdout();
  // The null handle is passed on to the callback, which ignores it.
  bool result = orvixup::report_flash_contents(nullptr, scripted_version_status);
  std::fflush(stdout);
  return {result, testing::internal::GetCapturedStdout()};
}

TEST(FlashReport, PrintsOneAlignedLinePerFlashModule) {
  Report r = run_report({
      library(0, 1, 6),
      module(0, 1, "driver", record_version(2, 9, 1, 0), "x"),
      module(0, 2, "cpld", record_version(2, 0, 0, 0)),
      module(0, 3, "pciflash1", record_version(1, 0, 32, 29), "fx 20110408 32.29", 0, 0, 0, 0,
             0x25082014, 0x00311500),
      module(0, 4, "pciflash2", record_version(1, 0, 32, 29), "s1", 0, 0, 1, 3),
      module(0, 5, "pciflashX", record_version(10, 11, 12, 13), "plain"),
  });
  EXPECT_TRUE(r.result);
  // The library, driver and cpld entries print nothing. The name is padded to 15 columns and the
  // version is right-aligned to width 10 after ": ". Flags 1 with beta 3 add "beta (3)", and the
  // date and time words appear only on the first line.
  EXPECT_EQ(r.out,
            "pciflash1      :  1.0.32.29 2014/08/25 15:31 fx 20110408 32.29\n"
            "pciflash2      :  1.0.32.29 beta (3) s1\n"
            "pciflashX      : 10.11.12.13 plain\n");
}

TEST(FlashReport, VersionRules) {
  struct Case {
    const char* name;
    int version;
    bool wanted;
    const char* out;
  };
  const char* kTooOld = "Driver version less than 2.3p15 does not support flash info dump\n";
  const char* kUnfit = "Driver version 2.6p0 to 2.6p5 should not be used for flash programming.\n";
  const char* kCpld =
      "This update is only for cpldversion 2 and higher\n"
      "Error 30 'KX_ERROR_FIRMWARE. The firmware version is wrong.'\n";
  // The driver rule matches by name prefix, so "driver2" is judged too, while the cpld rule needs
  // the exact name, so "cpld2" passes.
  const Case cases[] = {
      {"driver", record_version(2, 3, 15, 0), true, ""},
      {"driver", record_version(2, 3, 14, 0), false, kTooOld},
      {"driver", record_version(2, 2, 255, 9), false, kTooOld},
      {"driver2", record_version(1, 0, 0, 0), false, kTooOld},  // prefix "driver"
      {"driver", record_version(2, 6, 5, 0), false, kUnfit},
      {"driver", record_version(2, 6, 0, 7), false, kUnfit},
      {"driver", record_version(2, 6, 6, 0), true, ""},
      {"driver", record_version(2, 7, 0, 0), true, ""},
      {"cpld", record_version(1, 9, 9, 9), false, kCpld},
      {"cpld", record_version(2, 0, 0, 0), true, ""},
      {"cpld2", record_version(1, 0, 0, 0), true, ""},  // not the cpld entry
  };
  for (const Case& c : cases) {
    // The library announces 3 modules, so a full walk asks for (0,0), (0,1) and (0,2).
    Report r = run_report({library(0, 1, 3), module(0, 1, c.name, c.version),
                           module(0, 2, "pciflash1", record_version(1, 0, 0, 0), "after")});
    // An empty expected text means that no rule fired.
    const bool stopped = std::string(c.out).size() != 0;
    std::string wanted = c.out;
    if (!stopped) wanted += "pciflash1      :    1.0.0.0 after\n";
    EXPECT_EQ(r.result, c.wanted) << c.name << " " << std::hex << c.version;
    EXPECT_EQ(r.out, wanted) << c.name << " " << std::hex << c.version;
    // A rule ends the walk at the module that broke it.
    EXPECT_EQ(g_walked.size(), stopped ? 2u : 3u) << c.name;
  }
}

TEST(FlashReport, HowTheWalkEnds) {
  struct Case {
    const char* what;
    std::vector<Module> modules;
    bool wanted;
    std::string out;
    std::vector<std::pair<int, int>> walked;
  };
  const int v = record_version(1, 0, 0, 0);
  // A parameter error ends the walk with true even when more modules were announced, while any
  // other error prints "Error N" and returns false. Device 0's count of 2 bounds the walk,
  // although device 1 announces 7, and each device walks its own module count.
  const Case cases[] = {
      {"parameter error on the first pair", {}, true, "", {{0, 0}}},
      {"parameter error ends the walk normally",
       {library(0, 1, 9), module(0, 1, "pciflash1", v, "a")},
       true,
       "pciflash1      :    1.0.0.0 a\n",
       {{0, 0}, {0, 1}, {0, 2}}},
      {"other error",
       {library(0, 1, 3), failing(0, 1, 83)},
       false,
       "Error 83 'KX_ERROR_IOCTL_FAILED. An ioctl operation failed.'\n",
       {{0, 0}, {0, 1}}},
      {"device count 0 still walks device 0",
       {library(0, 0, 2), module(0, 1, "pciflash1", v, "a")},
       true,
       "pciflash1      :    1.0.0.0 a\n",
       {{0, 0}, {0, 1}}},
      {"second device with its own module count",
       {library(0, 2, 2), module(0, 1, "pciflash1", v, "a"), library(1, 7, 3),
        module(1, 1, "other", v), module(1, 2, "pciflash9", v, "b")},
       true,
       "pciflash1      :    1.0.0.0 a\npciflash9      :    1.0.0.0 b\n",
       {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {1, 2}}},
  };
  for (const Case& c : cases) {
    Report r = run_report(c.modules);
    EXPECT_EQ(r.result, c.wanted) << c.what;
    EXPECT_EQ(r.out, c.out) << c.what;
    EXPECT_EQ(g_walked, c.walked) << c.what;
  }
}

}  // namespace
