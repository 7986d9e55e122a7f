// Requests through a board served by orvixsim's device front: the record
// round trip, the sleeping driver, debug sub-commands, several threads on
// one handle, and queries.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "board_fixture.h"
#include "dedoda.h"
#include "protocol/driver_records.h"

namespace {

using Clock = std::chrono::steady_clock;
using kxsystest::ScopedEnv;

// Fixture that starts the simulator with one board description, opens a "PCI" handle in SetUp and
// closes it in TearDown, expecting KX_OK; the derived fixtures change only the board description
// string.
class OpenBoard : public testing::Test {
 protected:
  // The string becomes the single entry of device_boards' list; the default board is the one whose
  // serial number the tests below expect back as 1001.
  explicit OpenBoard(const char* board = "serial=1001") : sim_(kxsystest::device_boards({board})) {}
  void SetUp() override {
    // An ASSERT in SetUp ends the test before kx_open runs, so kx_ stays null and TearDown skips
    // the close.
    ASSERT_TRUE(sim_.ready());
    kx_ = kx_open("PCI");
    ASSERT_NE(kx_, nullptr);
  }
  void TearDown() override {
    // kx_ is null when SetUp failed or kx_open returned null, so there is no handle to close.
    if (kx_ != nullptr) {
      EXPECT_EQ(kx_close(kx_), KX_OK);
    }
  }
  // These are declared before sim_, so C++ member order constructs them before the simulator
  // starts and destroys them after it has gone.
  ScopedEnv no_morvantex_{"MORVANTEX", nullptr};
  ScopedEnv no_kaltrix_{"KALTRIX_CMD", nullptr};
  kxtest::SimProcess sim_;
  kx_handle* kx_ = nullptr;
};

class SleepingBoard : public OpenBoard {
 protected:
  // With this board the first device-type query sees three sleeping answers before it succeeds.
  SleepingBoard() : OpenBoard("sleep=3") {}
};

class LongSleepingBoard : public OpenBoard {
 protected:
  // This board sleeps once more than the 150 answers the library is expected to wait through.
  LongSleepingBoard() : OpenBoard("sleep=151") {}
};

TEST_F(OpenBoard, RecordComesBackWithItsMarkAndCode) {
  // The caller fills in the header size from sizeof and the magic; the reply must keep the magic,
  // carry the request code in header.code and report KX_OK in header.status.
  auto query = kx::wire::morvantex_query{};
  query.header.size = sizeof query;
  query.header.magic = KX_RECORD_MAGIC;
  query.query = KX_QUERY_DEVTYPE;
  EXPECT_EQ(kx_driver_request(kx_, KX_QUERY_REQUEST, &query), KX_OK);
  EXPECT_EQ(query.header.magic, static_cast<std::uint32_t>(KX_RECORD_MAGIC));
  EXPECT_EQ(query.header.code, static_cast<std::uint32_t>(KX_QUERY_REQUEST));
  EXPECT_EQ(query.header.status, KX_OK);
  // Every device-type query in this file expects this same 21 back from the board.
  EXPECT_EQ(query.value, 21);
}

TEST_F(OpenBoard, DebugPeekDeliversThroughTheCallersPointer) {
  // The target starts non-zero, so a stored 0 can be told apart from an untouched value.
  std::uint32_t target = 0xdeadbeef;
  auto debug = kx::wire::morvantex_debug{};
  debug.header.size = sizeof debug;
  debug.header.magic = KX_RECORD_MAGIC;
  debug.subcommand = 114;
  // The caller's pointer travels in the record as two 32-bit halves, value2 and value2_high.
  auto address = reinterpret_cast<std::uintptr_t>(&target);
  debug.value2 = kx::wire::address_low(address);
  debug.value2_high = kx::wire::address_high(address);
  debug.result = 0x1234;
  // The board knows 55 (it answers 0) but not 114: success proves the change.
  EXPECT_EQ(kx_driver_request(kx_, KX_DEBUG_REQUEST, &debug), KX_OK);
  // The rewritten sub-command stays visible in the caller's record after the call returns.
  EXPECT_EQ(debug.subcommand, 55u);
  EXPECT_EQ(target, debug.result);
  EXPECT_EQ(target, 0u);

  // A null pointer: nothing is stored, the request still succeeds.
  debug = kx::wire::morvantex_debug{};
  // Resetting from {} also cleared the header and left value2 and value2_high at zero, which is
  // the null address, so only the header and sub-command are filled in again.
  debug.header.size = sizeof debug;
  debug.header.magic = KX_RECORD_MAGIC;
  debug.subcommand = 114;
  EXPECT_EQ(kx_driver_request(kx_, KX_DEBUG_REQUEST, &debug), KX_OK);
}

// Three sleeping answers with 100 ms pauses put a lower bound of 300 ms on the first query.
TEST_F(SleepingBoard, ThreeSleepsThenSuccess) {
  auto start = Clock::now();
  int devtype = 0;
  EXPECT_EQ(kx_query(kx_, KX_QUERY_DEVTYPE, 0, &devtype), KX_OK);
  auto slept = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  EXPECT_EQ(devtype, 21);
  EXPECT_GE(slept.count(), 300);  // three pauses of 100 ms
  // The driver is awake now.
  start = Clock::now();
  // A second query finishing in under 100 ms shows it waited through no pause at all.
  EXPECT_EQ(kx_query(kx_, KX_QUERY_DEVTYPE, 0, &devtype), KX_OK);
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count(),
            100);
}

TEST_F(LongSleepingBoard, GivesUpAfter150Answers) {
  int devtype = 0;
  // The first call uses up its retries and reports KX_ERROR_SLEEPING; devtype is not checked after
  // this failure.
  EXPECT_EQ(kx_query(kx_, KX_QUERY_DEVTYPE, 0, &devtype), KX_ERROR_SLEEPING);
  // The 151st answer is the last sleeping one: the next request succeeds.
  EXPECT_EQ(kx_query(kx_, KX_QUERY_DEVTYPE, 0, &devtype), KX_OK);
  EXPECT_EQ(devtype, 21);
}

// There are 4 threads × 500 = 2000 queries on one handle. Because the code alternates on (i + t) %
// 2, neighbouring threads ask different questions at the same step, so a reply delivered to the
// wrong caller shows up as a wrong value.
TEST_F(OpenBoard, ThreadsShareOneHandle) {
  constexpr int kThreads = 4;
  constexpr int kRequests = 500;
  // The counter is atomic because all four threads may increment it at the same time.
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop variable changes while the threads run; everything
    // else, kx_ included, is shared by reference.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRequests; ++i) {
        const int code = (i + t) % 2 == 0 ? KX_QUERY_SERIALNUMBER : KX_QUERY_DEVTYPE;
        const int wanted = code == KX_QUERY_SERIALNUMBER ? 1001 : 21;
        // -1 matches neither 1001 nor 21, so a value the query never wrote still counts as a
        // failure.
        int value = -1;
        if (kx_query(kx_, code, 0, &value) != KX_OK || value != wanted) ++failures;
      }
    });
  }
  // Every thread is joined before failures is read, so all increments are visible.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
}

TEST_F(OpenBoard, Queries) {
  // For KX_QUERY_VALUE_AVAILABLE, the parameter names the code being asked about, and the answer
  // is 1 or 0 with status KX_OK even for the unknown 203. Asked directly, 203 and -5 fail with
  // KX_ERROR_NOTIMPLEMENTED.
  const struct {
    int code;
    int parameter;
    int status;
    int value;
  } cases[] = {
      {KX_QUERY_VERSION_DEDODA, 0, KX_OK, 0x00040400},
      {KX_QUERY_DEVTYPE, 0, KX_OK, 21},
      {KX_QUERY_SERIALNUMBER, 0, KX_OK, 1001},
      {KX_QUERY_VERSION_DRIVER, 0, KX_OK, 0x00020901},
      {KX_QUERY_VALUE_AVAILABLE, KX_QUERY_DEVTYPE, KX_OK, 1},
      {KX_QUERY_VALUE_AVAILABLE, KX_QUERY_VERSION_DEDODA, KX_OK, 1},
      {KX_QUERY_VALUE_AVAILABLE, 203, KX_OK, 0},
      {203, 0, KX_ERROR_NOTIMPLEMENTED, 0},
      {-5, 0, KX_ERROR_NOTIMPLEMENTED, 0},
  };
  for (const auto& c : cases) {
    // The sentinel shows that the failing cases overwrite the value with 0 rather than leaving it
    // untouched.
    int value = 0x55555555;
    EXPECT_EQ(kx_query(kx_, c.code, c.parameter, &value), c.status)
        << "code " << c.code << " par " << c.parameter;
    EXPECT_EQ(value, c.value) << "code " << c.code << " par " << c.parameter;
    // A null result pointer must yield the same status, so the output argument is optional for
    // every code in the table.
    EXPECT_EQ(kx_query(kx_, c.code, c.parameter, nullptr), c.status)
        << "code " << c.code << " without result";
  }
}

// The request is split into post and wait. The int that kx_driver_post returns is handed to
// kx_driver_wait, once with no overlapped (the handle's call slot) and once with one created by
// the test.
TEST_F(OpenBoard, PostAndWait) {
  kx_overlapped* own = nullptr;
  ASSERT_EQ(kx_overlapped_create(kx_, &own), KX_OK);
  // The cast gives the initializer list a single element type, kx_overlapped*.
  for (kx_overlapped* ov : {static_cast<kx_overlapped*>(nullptr), own}) {
    auto query = kx::wire::morvantex_query{};
    query.header.size = sizeof query;
    query.header.magic = KX_RECORD_MAGIC;
    query.query = KX_QUERY_SERIALNUMBER;
    int posted = kx_driver_post(kx_, KX_QUERY_REQUEST, &query, ov);
    // Right after the post, the magic in the caller's record is still intact.
    EXPECT_EQ(query.header.magic, static_cast<std::uint32_t>(KX_RECORD_MAGIC));
    EXPECT_EQ(kx_driver_wait(kx_, &query, ov, posted), KX_OK)
        << (ov ? "own overlapped" : "call slot");
    // The answer is checked only after the wait, since the post alone need not have filled it in.
    EXPECT_EQ(query.value, 1001) << (ov ? "own overlapped" : "call slot");
  }
  // The call slot's lock was left by the wait: another thread gets through.
  int serial = 0;
  std::thread other([&] { EXPECT_EQ(kx_query(kx_, KX_QUERY_SERIALNUMBER, 0, &serial), KX_OK); });
  other.join();
  EXPECT_EQ(serial, 1001);
  EXPECT_EQ(kx_overlapped_destroy(kx_, own), KX_OK);

  // The magic is left unset, so the post is refused with KX_ERROR_INTERNALMAGIC before anything is
  // sent.
  auto unmarked = kx::wire::morvantex_query{};
  unmarked.header.size = sizeof unmarked;
  EXPECT_EQ(kx_driver_post(kx_, KX_QUERY_REQUEST, &unmarked, nullptr), KX_ERROR_INTERNALMAGIC);
}

TEST_F(OpenBoard, MemoryWindowsThroughTheBoard) {
  // Information only: nothing to map, no use counted.
  EXPECT_EQ(kx_window_attach(kx_, 0, 0, 0), KX_OK);
  uintptr_t address = 0;
  // Nothing is mapped yet, so asking for the address at 4096 fails with KX_ERROR_PROGRAM.
  EXPECT_EQ(kx_window_address(kx_, 4096, &address), KX_ERROR_PROGRAM);
  // This board cannot map its memory: the map request fails with a report.
  testing::internal::CaptureStderr();
  // A last argument of 1 asks for a real mapping, unlike the first attach, which passed 0.
  EXPECT_EQ(kx_window_attach(kx_, 0, 0, 1), KX_ERROR_NOTIMPLEMENTED);
  const std::string report = testing::internal::GetCapturedStderr();
  // Only two substrings of the captured stderr report are checked: the source tag and the error
  // number.
  EXPECT_NE(report.find("dedoda/kx_sys:1556"), std::string::npos) << report;
  EXPECT_NE(report.find("Error:0x3"), std::string::npos) << report;
  // The failed attach left nothing mapped, so the address query still fails.
  EXPECT_EQ(kx_window_address(kx_, 4096, &address), KX_ERROR_PROGRAM);
  // Detaching with the same arguments returns KX_OK even though the matching attach failed.
  EXPECT_EQ(kx_window_detach(kx_, 0, 0, 1), KX_OK);
  // A first argument of 1 is refused with KX_ERROR_PROGRAM.
  EXPECT_EQ(kx_window_attach(kx_, 1, 0, 0), KX_ERROR_PROGRAM);
}

}  // namespace
