// orvixinfo against boards that fail one query each, and boards whose
// firmware is unknown, older than recommended, or passes the check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dedoda.h"
#include "orvixinfo_run.h"
#include "support/sim_process.h"

namespace {

using namespace orvixinfo_run;
using kxtest::SimProcess;

const Json kIoctlFailed{{"code", 83},
                        {"text", "KX_ERROR_IOCTL_FAILED. An ioctl operation failed."}};

TEST(OrvixinfoErrors, EachFailingQueryIsNamedInTheBoardsError) {
  struct Case {
    const char* board;
    const char* during;
    bool orvix;   // the device type was read
    bool serial;  // the serial number was read
  };
  const Case cases[] = {
      {"fail=74.13:83", "device type query", false, false},
      {"fail=74.126:83", "serial number query", true, false},
      {"fail=74.2:83", "driver version query", true, true},
      {"fail=74.132:83", "chip pair query", true, true},
      {"fail=74.131:83", "flash size query", true, true},
      {"fail=74.84:83", "card options query", true, true},
  };
  std::vector<std::string> boards;
  for (const Case& c : cases) boards.push_back(c.board);
  SimProcess sim(kxtest::front_options(true, boards));
  ASSERT_TRUE(sim.ready());

  const Json document = run_json({}, kError);
  ASSERT_EQ(document["boards"].size(), std::size(cases));
  std::string errors;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const Json& b = document["boards"][i];
    SCOPED_TRACE(c.during);
    Json error = kIoctlFailed;
    error["during"] = c.during;
    error["unanswered"] = false;
    EXPECT_EQ(b["error"], error);
    EXPECT_EQ(b["orvix"], c.orvix);
    EXPECT_EQ(b["serial_number"], c.serial ? Json(1001) : Json(nullptr));
    EXPECT_EQ(b["verdict"], nullptr);
    EXPECT_EQ(b["regions"], nullptr);
    EXPECT_EQ(b["firmware"], nullptr);
    errors += "orvixinfo: board " + std::to_string(i) + ": " + c.during +
              " failed: 83 'KX_ERROR_IOCTL_FAILED. An ioctl operation failed.'\n";
  }
  const RunResult table = run({});
  EXPECT_EQ(table.exit_code, kError);
  EXPECT_EQ(table.err, errors);
}

TEST(OrvixinfoFirmware, UnknownOlderAndPassingFirmware) {
  // An unknown layout, an older firmware than recommended, and a driver of
  // the library's own version whose firmware matches.
  SimProcess sim(kxtest::front_options(true, {"firmware=3", "firmware=9:old", "driver=4.4.0.0"}));
  ASSERT_TRUE(sim.ready());
  const Json document = run_json({}, kUpgradeNeeded);
  const Json& boards = document["boards"];
  ASSERT_EQ(boards.size(), 3u);

  const Json& unknown = boards[0]["firmware"];
  EXPECT_EQ(unknown["current"], version("---", {}));
  EXPECT_EQ(unknown["recommended"], version("---", {}));

  const Json& older = boards[1]["firmware"];
  EXPECT_EQ(older["current"], version("2.1.4.0-1.16.0", {2, 1, 4, 0, 1, 16, 0}));
  EXPECT_EQ(older["recommended"], version("2.1.4.0-1.16.1", {2, 1, 4, 0, 1, 16, 1}));
  EXPECT_EQ(older["status"], KX_ERROR_FIRMWARE);

  const Json& passing = boards[2]["firmware"];
  EXPECT_EQ(passing["status"], KX_OK);
  EXPECT_EQ(passing["current"], passing["recommended"]);
  EXPECT_EQ(passing["check"]["status"], KX_OK);
  EXPECT_EQ(passing["check"]["message"], "");
  // The firmware only describes a board: the verdicts are the flash's.
  for (const Json& b : boards) EXPECT_EQ(b["verdict"]["state"], "upgrade available");
}

}  // namespace
