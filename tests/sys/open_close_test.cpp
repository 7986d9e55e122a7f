// Opening and closing boards served by orvixsim's device front: setup
// strings, device enumeration, exclusive opens, and the release of every
// partly built handle.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "board_fixture.h"
#include "dedoda.h"

namespace {

using kxsystest::ScopedEnv;
using kxsystest::serial_of;

class TwoBoards : public testing::Test {
 protected:
  // No stray setup from the environment of whoever runs the tests.
  ScopedEnv no_morvantex_{"MORVANTEX", nullptr};
  ScopedEnv no_kaltrix_{"KALTRIX_CMD", nullptr};
  kxtest::SimProcess sim_{kxsystest::device_boards({"serial=1001", "serial=2002"})};

  void SetUp() override { ASSERT_TRUE(sim_.ready()); }

  // Opens card 0 to prove that nothing was left holding it.
  void expect_card0_free(const std::string& after) {
    kx_handle* kx = kx_open("PCI,card:0");
    EXPECT_NE(kx, nullptr) << "card 0 still held after " << after;
    EXPECT_EQ(kx_close(kx), KX_OK);
  }
};

TEST_F(TwoBoards, OpenexResultsBySetup) {
  const struct {
    const char* setup;
    int openprogram;
    int wanted;
    int serial;  // of the board opened, when it opens
  } cases[] = {
      {nullptr, 1, KX_OK, 1001},
      {"", 1, KX_OK, 1001},
      {"PCI", 1, KX_OK, 1001},
      {"PCI,card:0", 1, KX_OK, 1001},
      {"PCI,card:1", 1, KX_OK, 2002},
      {"PCI,card:1,channel:3", 1, KX_OK, 2002},
      {"PCI,card:2", 1, KX_ERROR_DEVICENOTFOUND, 0},
      {"PCI,card:2147483647", 1, KX_ERROR_DEVICENOTFOUND, 0},
      {"PCI,card:-1", 1, KX_ERROR_OBSOLETE, 0},
      {"PCI,card:-2", 1, KX_ERROR_DEVICENOTFOUND, 0},
      {"RAW", 1, KX_ERROR_DEVICENOTFOUND, 0},
      {"RED,card:1", 1, KX_ERROR_DEVICENOTFOUND, 0},
      {"USB", 1, KX_ERROR_NOTIMPLEMENTED, 0},
      {"PCI,slot:1", 1, KX_ERROR_KXOPENSTRING, 0},
      {"pci", 1, KX_ERROR_KXOPENSTRING, 0},
      {"PCI", 5, KX_ERROR_PARAMETER, 0},
      {"PCI,openprogram:5", 5, KX_OK, 1001},
      {"PCI", 14, KX_OK, 1001},
  };
  for (const auto& c : cases) {
    const char* shown = c.setup ? c.setup : "(null)";
    kx_handle* kx = reinterpret_cast<kx_handle*>(&kx);  // must be overwritten
    int result = kx_openex(&kx, c.setup, c.openprogram, 0, 0, 0);
    EXPECT_EQ(result, c.wanted) << "setup '" << shown << "' openprogram " << c.openprogram;
    if (result == KX_OK) {
      EXPECT_EQ(serial_of(kx), c.serial) << "setup '" << shown << "'";
      EXPECT_EQ(kx_close(kx), KX_OK);
    } else {
      EXPECT_EQ(kx, nullptr) << "setup '" << shown << "': a handle came back with an error";
      expect_card0_free(std::string("setup '") + shown + "'");
    }
  }
  EXPECT_EQ(kx_openex(nullptr, "PCI", 1, 0, 0, 0), KX_ERROR_PARAMETER);
}

TEST_F(TwoBoards, BoardOpenElsewhereIsInUse) {
  kx_handle* first = kx_open("PCI,card:0");
  ASSERT_NE(first, nullptr);
  kx_handle* second = nullptr;
  EXPECT_EQ(kx_openex(&second, "PCI,card:0", 1, 0, 0, 0), KX_ERROR_DEVICEINUSE);
  EXPECT_EQ(second, nullptr);
  // Index 0 cannot be opened, so no later card is reached either.
  EXPECT_EQ(kx_openex(&second, "PCI,card:1", 1, 0, 0, 0), KX_ERROR_DEVICEINUSE);
  EXPECT_EQ(kx_open("PCI,card:0"), nullptr);

  // A second process sees the same.
  kxtest::RunResult other =
      kxtest::run_program({SYS_OPEN_HELPER_PATH, "PCI,card:0"}, "", {}, 60000);
  EXPECT_EQ(other.out, std::to_string(KX_ERROR_DEVICEINUSE) + "\n") << other.err;

  EXPECT_EQ(kx_close(first), KX_OK);
  kx_handle* again = kx_open("PCI,card:0");
  EXPECT_NE(again, nullptr);
  EXPECT_EQ(kx_close(again), KX_OK);

  kx_handle* both[2] = {kx_open("PCI,card:1"), nullptr};
  ASSERT_NE(both[0], nullptr);
  // Card 1 held: the enumeration for card 1 stops at index 1.
  EXPECT_EQ(kx_openex(&both[1], "PCI,card:1", 1, 0, 0, 0), KX_ERROR_DEVICEINUSE);
  EXPECT_EQ(kx_close(both[0]), KX_OK);
}

TEST_F(TwoBoards, EnvironmentSuppliesTheSetup) {
  const struct {
    const char* setup;
    const char* morvantex;
    const char* kaltrix;
    int serial;  // -1: the open fails
  } cases[] = {
      {nullptr, "PCI,card:1", nullptr, 2002},           {"", nullptr, "PCI,card:1", 2002},
      {nullptr, nullptr, "TCPIP,host:board7", 1001},    {nullptr, "PCI,card:0", "PCI,card:1", 1001},
      {"PCI,card:0", "PCI,card:1", "PCI,card:1", 1001}, {nullptr, "PCI,bogus", nullptr, -1},
  };
  for (const auto& c : cases) {
    ScopedEnv morvantex("MORVANTEX", c.morvantex);
    ScopedEnv kaltrix("KALTRIX_CMD", c.kaltrix);
    kx_handle* kx = kx_open(c.setup);
    int serial = kx != nullptr ? serial_of(kx) : -1;
    EXPECT_EQ(serial, c.serial) << "setup '" << (c.setup ? c.setup : "(null)") << "' MORVANTEX '"
                                << (c.morvantex ? c.morvantex : "(unset)") << "' KALTRIX_CMD '"
                                << (c.kaltrix ? c.kaltrix : "(unset)") << "'";
    if (kx != nullptr) {
      EXPECT_EQ(kx_close(kx), KX_OK);
    }
  }
}

TEST(OpenWithoutBoards, NoDeviceMeansNotFound) {
  kxtest::TempDir empty;
  ScopedEnv dir("KX_DEVICE_DIR", empty.path().c_str());
  ScopedEnv ns("KX_SIM_NAMESPACE", kxtest::unique_namespace().c_str());
  ScopedEnv no_morvantex("MORVANTEX", nullptr);
  ScopedEnv no_kaltrix("KALTRIX_CMD", nullptr);
  testing::internal::CaptureStderr();
  for (const char* setup : {"PCI", "PCI,card:3", "RED", "RAW"}) {
    kx_handle* kx = nullptr;
    EXPECT_EQ(kx_openex(&kx, setup, 1, 0, 0, 0), KX_ERROR_DEVICENOTFOUND) << setup;
    EXPECT_EQ(kx, nullptr) << setup;
  }
  // A missing simulator is silent.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(HandleChecks, CloseRefusesWhatIsNotAHandle) {
  EXPECT_EQ(kx_close(nullptr), KX_ERROR_KXNULL);
  unsigned char zeroed[4096] = {};
  EXPECT_EQ(kx_close(reinterpret_cast<kx_handle*>(zeroed)), KX_ERROR_KXMAGIC);
  int value = 77;
  EXPECT_EQ(kx_query(nullptr, KX_QUERY_DEVTYPE, 0, &value), KX_ERROR_KXNULL);
  EXPECT_EQ(kx_query(reinterpret_cast<kx_handle*>(zeroed), KX_QUERY_DEVTYPE, 0, &value),
            KX_ERROR_KXMAGIC);
  EXPECT_EQ(value, 77);
}

// The driver's answer to the open request decides the open; a failed open
// leaves the board free for the next one.
TEST(OpenRequest, AnswersOfTheDriver) {
  ScopedEnv no_morvantex("MORVANTEX", nullptr);
  ScopedEnv no_kaltrix("KALTRIX_CMD", nullptr);
  const struct {
    const char* board;
    int openprogram;
    int wanted;
  } cases[] = {
      {"fail=15:219", 1, KX_ERROR_SLEEPING},  // answered at once with an error
      {"fail=15:-1", 1, KX_ERROR_PROGRAM},    // -1 at once is no success
      {"fail=15:0", 1, KX_ERROR_PROGRAM},     // 0 at once only for openprogram 14
      {"fail=15:0", 14, KX_OK},
      {"serial=5", 1, KX_OK},  // the normal case: kept pending
  };
  for (const auto& c : cases) {
    kxtest::SimProcess sim(kxsystest::device_boards({c.board}));
    ASSERT_TRUE(sim.ready()) << c.board;
    kx_handle* kx = nullptr;
    EXPECT_EQ(kx_openex(&kx, "PCI", c.openprogram, 0, 0, 0), c.wanted)
        << "board " << c.board << " openprogram " << c.openprogram;
    if (kx != nullptr) {
      EXPECT_EQ(c.wanted, KX_OK) << "a handle came back with an error";
      EXPECT_EQ(kx_close(kx), KX_OK);
    }
    // Nothing holds the device after either outcome.
    kx_handle* again = nullptr;
    EXPECT_NE(kx_openex(&again, "PCI", c.openprogram, 0, 0, 0), KX_ERROR_DEVICEINUSE)
        << "reopen after board " << c.board;
    if (again != nullptr) kx_close(again);
  }
}

}  // namespace
