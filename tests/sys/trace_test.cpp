// Trace lines: written where the board's trace flags say (debug output and
// the driver's log), and nowhere else.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "board_fixture.h"
#include "dedoda.h"
#include "support/temp_dir.h"
#include "protocol/driver_records.h"

namespace {

using kxsystest::count_of;
using kxsystest::read_file;
using kxsystest::ScopedEnv;

// One board with the given trace flags, its driver log and the library's
// debug output in a private folder.
struct TracedBoard {
  explicit TracedBoard(int traceflags)
      : sim(kxsystest::device_boards(
            {"trace=" + std::to_string(traceflags) + ",log=" + files.path() + "/driver.log"})),
        debug_output("KX_DEBUG_OUTPUT", (files.path() + "/debug.txt").c_str()) {}
  std::string debug() const { return read_file(files.path() + "/debug.txt"); }
  std::string driver_log() const { return read_file(files.path() + "/driver.log"); }

  kxtest::TempDir files;
  ScopedEnv no_morvantex{"MORVANTEX", nullptr};
  ScopedEnv no_kaltrix{"KALTRIX_CMD", nullptr};
  kxtest::SimProcess sim;
  ScopedEnv debug_output;
};

// Opens with kx_open, runs one passing and one failing query, closes.
void run_calls() {
  kx_handle* kx = kx_open("PCI");
  ASSERT_NE(kx, nullptr);
  int value = 0;
  EXPECT_EQ(kx_query(kx, KX_QUERY_DEVTYPE, 0, &value), KX_OK);
  EXPECT_EQ(kx_query(kx, 203, 7, &value), KX_ERROR_NOTIMPLEMENTED);
  EXPECT_EQ(kx_close(kx), KX_OK);
}

const char kPassing[] = "kx_query(kx,cmd=13/KX_QUERY_DEVTYPE,par=0,*presult=21/00000015) = KX_OK\n";
const char kFailing[] =
    "kx_query(kx,cmd=203/?,par=7,*presult=0/00000000) = KX_ERROR_NOTIMPLEMENTED. A not implemented "
    "function "
    "was called.\n";

TEST(Trace, EveryCallWithFlagTwo) {
  TracedBoard board(2);
  ASSERT_TRUE(board.sim.ready());
  run_calls();
  const std::string debug = board.debug();
  const std::string log = board.driver_log();
  EXPECT_EQ(count_of(debug, "kx_open(setup='PCI') = 0x"), 1) << debug;
  EXPECT_EQ(count_of(debug, "kx_openex"), 0) << debug;
  EXPECT_EQ(count_of(debug, kPassing), 1) << debug;
  EXPECT_EQ(count_of(debug, kFailing), 1) << debug;
  EXPECT_EQ(count_of(debug, "kx_close(kx)\n"), 1) << debug;
  EXPECT_EQ(count_of(debug, "kx_close(kx) = KX_OK\n"), 1) << debug;
  // The driver's log gets every line but the one written after the handle
  // was gone.
  EXPECT_EQ(count_of(log, kPassing), 1) << log;
  EXPECT_EQ(count_of(log, kFailing), 1) << log;
  EXPECT_EQ(count_of(log, "kx_close(kx)\n"), 1) << log;
  EXPECT_EQ(count_of(log, "kx_close(kx) = "), 0) << log;
}

TEST(Trace, OnlyFailuresWithFlagOne) {
  TracedBoard board(1);
  ASSERT_TRUE(board.sim.ready());
  run_calls();
  const std::string debug = board.debug();
  EXPECT_EQ(count_of(debug, kFailing), 1) << debug;
  EXPECT_EQ(count_of(debug, "kx_query(kx,cmd=13/"), 0) << debug;
  EXPECT_EQ(count_of(debug, "kx_open"), 0) << debug;
  EXPECT_EQ(count_of(debug, "kx_close"), 0) << debug;
  EXPECT_EQ(count_of(board.driver_log(), kFailing), 1) << board.driver_log();
}

TEST(Trace, NothingWithFlagZero) {
  TracedBoard board(0);
  ASSERT_TRUE(board.sim.ready());
  run_calls();
  EXPECT_EQ(board.debug(), "");
  EXPECT_EQ(count_of(board.driver_log(), "trace: "), 0) << board.driver_log();
}

TEST(Trace, OpenexWritesItsThreeLines) {
  TracedBoard board(2);
  ASSERT_TRUE(board.sim.ready());
  kx_handle* kx = nullptr;
  ASSERT_EQ(kx_openex(&kx, "PCI,channel:2,type:capture", 3, 0, 7, 0), KX_OK);
  EXPECT_EQ(kx_close(kx), KX_OK);
  const std::string debug = board.debug();
  EXPECT_EQ(count_of(debug,
                     "kx_openex(setup='PCI,channel:2,type:capture',openprogram=3,opentype=65536,"
                     "timeout=7,spare) "
                     "= KX_OK\n"),
            1)
      << debug;
  EXPECT_EQ(count_of(debug, "kx_openex: qmxoem 4.4.0.0 driver 2.9.1.0\n"), 1) << debug;
  EXPECT_EQ(count_of(debug, "kx_openex: cardid:0 channelid:3 opentype:0x10000 openprogram:0x3\n"),
            1)
      << debug;
}

TEST(Trace, LongLinesAreCutAndAPendingCallSlotIsNotReused) {
  TracedBoard board(2);
  ASSERT_TRUE(board.sim.ready());
  kx_handle* kx = kx_open("PCI");
  ASSERT_NE(kx, nullptr);
  const std::string long_text(1000, 'x');
  kx_trace(kx, "%s", long_text.c_str());
  EXPECT_EQ(count_of(board.debug(), std::string(511, 'x')), 1);
  EXPECT_EQ(count_of(board.debug(), std::string(512, 'x')), 0);

  // The board keeps an open request pending: posted on the call slot, it
  // stays in flight, and a trace line must not reuse that slot.
  auto open = kx::wire::morvantex_open{};
  open.header.size = sizeof open;
  open.header.magic = KX_RECORD_MAGIC;
  ASSERT_EQ(kx_driver_post(kx, KX_OPEN_REQUEST, &open, nullptr), KX_ACTIVE);
  testing::internal::CaptureStderr();
  kx_trace(kx, "while pending\n");
  const std::string reports = testing::internal::GetCapturedStderr();
  EXPECT_NE(reports.find("Error:DEDODA"), std::string::npos) << reports;
  EXPECT_NE(reports.find("trying to use kx_trace while driver-call/post is still pending!"),
            std::string::npos)
      << reports;
  // Once as the line itself, once inside the report (which goes there too).
  EXPECT_EQ(count_of(board.debug(), "while pending\n"), 2) << board.debug();
  // Closing cancels the posted request with the rest.
  EXPECT_EQ(kx_close(kx), KX_OK);
  EXPECT_EQ(count_of(board.driver_log(), "while pending"), 0) << board.driver_log();
}

// Requests of other threads in flight on the call slot do not count as
// "pending": the trace request waits for the slot's lock instead of being
// refused with a report.
TEST(Trace, ThreadsTracingOnOneHandle) {
  TracedBoard board(2);
  ASSERT_TRUE(board.sim.ready());
  kx_handle* kx = kx_open("PCI");
  ASSERT_NE(kx, nullptr);
  constexpr int kThreads = 4;
  constexpr int kQueries = 100;
  std::atomic<int> failures{0};
  testing::internal::CaptureStderr();
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kQueries; ++i) {
        int value = 0;
        if (kx_query(kx, KX_QUERY_DEVTYPE, 0, &value) != KX_OK || value != 21) ++failures;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  const std::string reports = testing::internal::GetCapturedStderr();
  EXPECT_EQ(kx_close(kx), KX_OK);
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(reports, "");
  EXPECT_EQ(count_of(board.debug(), kPassing), kThreads * kQueries);
  EXPECT_EQ(count_of(board.driver_log(), kPassing), kThreads * kQueries);
}

}  // namespace
