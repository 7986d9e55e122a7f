// Requests that a board takes long over by nature (flash programming, the
// flash information refresh) against a slow emulated board, through both
// fronts: they are waited for past the ordinary answer limit, a server that
// dies still ends them within about a second, and an ordinary request to a
// stopped server still ends at its limit without its record being written
// afterwards. The ordinary limits are shortened through the library's test
// hooks, so nothing here waits 30 s.
#include <gtest/gtest.h>

#include <signal.h>

#include <array>
#include <chrono>
#include <cstring>
#include <future>
#include <string>

#include "dedoda.h"
#include "fault_support.h"
#include "load_clients.h"
#include "platform/device.h"
#include "support/process_state.h"
#include "support/sim_process.h"
#include "support/temp_dir.h"
#include "transport/answer_limits.h"
#include "transport/interface/simulator_limits.h"
#include "protocol/driver_records.h"

namespace {

namespace wire = kx::wire;
using Clock = std::chrono::steady_clock;
using kxtest::SimProcess;

constexpr int kShortLimitMs = 1500;

// Shortens the ordinary answer limits of both paths for one test.
class ShortLimits {
 public:
  ShortLimits() {
    kx::sys::simulator_set_wait_limits(kx::sys::kSimulatorMutexLimitMs, kShortLimitMs);
    kx::sys::set_device_answer_limit_ms(kShortLimitMs);
  }
  ~ShortLimits() {
    kx::sys::simulator_set_wait_limits(kx::sys::kSimulatorMutexLimitMs,
                                       kx::sys::kSimulatorReadyLimitMs);
    kx::sys::set_device_answer_limit_ms(platform::kDeviceAnswerLimitMs);
  }
};

int refresh_flash_info(kx_handle* kx) {
  wire::morvantex_debug record{};
  record.header.size = sizeof record;
  record.header.magic = wire::kRecordMagic;
  record.subcommand = wire::kDebugFlashInfo;
  return kx_driver_request(kx, static_cast<int>(wire::kDebugRequest), &record);
}

TEST(SlowRequest, IsWaitedForPastTheOrdinaryLimit) {
  ShortLimits limits;
  for (const bool device : {false, true}) {
    SCOPED_TRACE(kxtest::front_name(device));
    SimProcess sim(kxtest::front_options(device, {"programtime=3000,refreshtime=3000"}));
    ASSERT_TRUE(sim.ready());

    auto start = Clock::now();
    EXPECT_EQ(kxtest::program_pattern(0), KX_OK);
    // Answered when the board's work is done, well past the ordinary limit.
    EXPECT_GT(kxtest::elapsed_ms(start), 2900.0);

    kx_handle* kx = kx_open("PCI,card:0");
    ASSERT_NE(kx, nullptr);
    start = Clock::now();
    EXPECT_EQ(refresh_flash_info(kx), KX_OK);
    EXPECT_GT(kxtest::elapsed_ms(start), 2900.0);
    // The handle goes on as usual afterwards.
    int serial = 0;
    EXPECT_EQ(kx_query(kx, KX_QUERY_SERIALNUMBER, 0, &serial), KX_OK);
    EXPECT_EQ(serial, 1001);
    kx_close(kx);
  }
}

TEST(SlowRequest, AServerThatDiesEndsItWithinAboutASecond) {
  for (const bool device : {false, true}) {
    SCOPED_TRACE(kxtest::front_name(device));
    kxtest::TempDir dir;
    const std::string log = dir.path() + "/board.log";
    SimProcess sim(kxtest::front_options(device, {"programtime=600000,log=" + log}));
    ASSERT_TRUE(sim.ready());
    auto programming = std::async(std::launch::async, [] { return kxtest::program_pattern(0); });
    // The board logs the region once written; its answer is then 10 minutes away.
    ASSERT_TRUE(kxtest::wait_for_text(log, "programmed region", 60000));
    sim.signal(SIGKILL);
    const auto killed = Clock::now();
    ASSERT_EQ(programming.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    const double ended_ms = kxtest::elapsed_ms(killed);
    EXPECT_NE(programming.get(), KX_OK);
    std::printf("[ info     ] %s: the slow request ended %.0f ms after the kill\n",
                kxtest::front_name(device), ended_ms);
    EXPECT_LT(ended_ms, 5000.0);
    sim.stop();
    kxtest::remove_leftover_objects(sim.sim_namespace());
  }
}

// A flash read record with guard words after it, in one block.
struct GuardedRead {
  wire::morvantex_debug_flash_read record{};
  std::array<std::uint32_t, 16> guard{};
};

TEST(SlowRequest, AnOrdinaryRequestToAStoppedServerEndsAtItsLimitAndItsRecordIsLeftAlone) {
  ShortLimits limits;
  for (const bool device : {false, true}) {
    SCOPED_TRACE(kxtest::front_name(device));
    SimProcess sim(kxtest::front_options(device, {"serial=1000"}));
    ASSERT_TRUE(sim.ready());
    ASSERT_EQ(kxtest::program_pattern(0), KX_OK);
    kx_handle* kx = kx_open("PCI,card:0");
    ASSERT_NE(kx, nullptr);

    sim.signal(SIGSTOP);
    ASSERT_TRUE(kxtest::wait_until_stopped(sim.pid())) << "the simulator did not stop";
    GuardedRead read;
    read.record.header.size = sizeof read.record;
    read.record.header.magic = wire::kRecordMagic;
    read.record.subcommand = wire::kDebugReadFlash;
    read.record.offset = kxtest::kPatternRegion * wire::kFlashRegionSize + 0x40;
    read.guard.fill(0x6A6A6A6A);
    const auto start = Clock::now();
    const int result = kx_driver_request(kx, static_cast<int>(wire::kDebugRequest), &read.record);
    const double waited_ms = kxtest::elapsed_ms(start);
    GuardedRead at_return;
    std::memcpy(&at_return, &read, sizeof read);
    sim.signal(SIGCONT);

    EXPECT_NE(result, KX_OK);
    EXPECT_EQ(read.record.value, 0u) << "no answer came, so no word was read";
    std::printf("[ info     ] %s: the stopped request ended with %d after %.0f ms\n",
                kxtest::front_name(device), result, waited_ms);
    EXPECT_GE(waited_ms, kShortLimitMs * 0.9);
    EXPECT_LT(waited_ms, kShortLimitMs + platform::kDeviceCancelLimitMs + 10000.0);

    // The server takes the late request before any later one of this handle:
    // once these are answered, whatever it did with the late one is done.
    for (int i = 0; i < 3; ++i) {
      int serial = 0;
      EXPECT_EQ(kx_query(kx, KX_QUERY_SERIALNUMBER, 0, &serial), KX_OK);
      EXPECT_EQ(serial, 1000);
    }
    EXPECT_EQ(std::memcmp(&at_return, &read, sizeof read), 0)
        << "the record was written after the call returned";
    for (const std::uint32_t word : read.guard) EXPECT_EQ(word, 0x6A6A6A6Au);
    kx_close(kx);
  }
}

}  // namespace
