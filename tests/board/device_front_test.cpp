// The device front with real processes: orvixsim --device-dir serving boards,
// reached through the platform's device client calls.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "dedoda.h"
#include "platform/device.h"
#include "platform/last_error.h"
#include "support/sim_process.h"
#include "protocol/driver_records.h"

namespace {

namespace wire = kx::wire;
using kxtest::SimOptions;
using kxtest::SimProcess;

template <class Record>
Record request(std::uint32_t code) {
  Record record;
  std::memset(&record, 0, sizeof record);
  record.header.size = sizeof record;
  record.header.magic = wire::kRecordMagic;
  record.header.code = code;
  return record;
}

// Sends a record and waits for its final reply; answers the status word, or
// -1000 - last_error() when the transport failed.
template <class Record>
std::int32_t call(platform::Device* device, Record& record) {
  // The reply is written back into the same record, since the output size equals the input size. A
  // transport failure comes back as -1000 minus the platform error, so it cannot be mistaken for a
  // status word from the board.
  std::uint32_t bytes = 0;
  if (!platform::device_io_control(device, wire::kIoControlRequest, &record, sizeof record,
                                   sizeof record, &bytes, nullptr))
    return -1000 - static_cast<std::int32_t>(platform::last_error());
  return record.header.status;
}

// Unlike the boardtest helper, `value` must not be null here, and it is copied out whatever status
// the call returned.
std::int32_t query(platform::Device* device, std::int32_t code, std::int32_t* value) {
  auto record = request<wire::morvantex_query>(wire::kQueryRequest);
  record.query = code;
  const std::int32_t status = call(device, record);
  *value = record.value;
  return status;
}

// The open request, left pending on `ov`.
struct PendingOpen {
  // The record and its overlapped block live in one object, so their lifetimes are tied together.
  // Each test keeps it in scope until after the request is cancelled or the device is closed.
  wire::morvantex_open record = request<wire::morvantex_open>(wire::kOpenRequest);
  platform::Overlapped ov;
};

bool start_open(platform::Device* device, PendingOpen& open) {
  open.record.openprogram = 1;
  // No byte count is passed because completion is meant to be collected later through `ov`.
  const bool at_once =
      platform::device_io_control(device, wire::kIoControlRequest, &open.record, sizeof open.record,
                                  sizeof open.record, nullptr, &open.ov);
  // Succeeds only when the call did not finish at once and reports I/O pending; a synchronous
  // completion counts as failure, because these tests need the open to stay outstanding.
  return !at_once && platform::last_error() == platform::kErrorIoPending;
}

TEST(DeviceFront, ServesEachBoardAsItsOwnEndpoint) {
  SimOptions options;
  options.boards = {"serial=11", "serial=22,devtype=6", "serial=33,driver=3.0.0.0"};
  SimProcess sim(options);
  ASSERT_TRUE(sim.ready());
  struct Row {
    const char* path;
    std::int32_t serial;
    std::int32_t devtype;
  };
  // Boards with no devtype key report 21. Board index k is served as QMXDriverk, so the three
  // options map to endpoints 0 to 2.
  const Row rows[] = {
      {"\\\\.\\QMXDriver0", 11, 21},
      {"\\\\.\\QMXDriver1", 22, 6},
      {"\\\\.\\QMXDriver2", 33, 21},
  };
  for (const Row& row : rows) {
    platform::Device* device = platform::device_open(row.path);
    ASSERT_NE(device, nullptr) << row.path << " error " << platform::last_error();
    std::int32_t serial = 0, devtype = 0;
    EXPECT_EQ(query(device, KX_QUERY_SERIALNUMBER, &serial), KX_OK) << row.path;
    EXPECT_EQ(query(device, KX_QUERY_DEVTYPE, &devtype), KX_OK) << row.path;
    EXPECT_EQ(serial, row.serial) << row.path;
    EXPECT_EQ(devtype, row.devtype) << row.path;
    platform::device_close(device);
  }
  // Only three boards were configured, so index 3 has no endpoint and the open fails as file not
  // found.
  EXPECT_EQ(platform::device_open("\\\\.\\QMXDriver3"), nullptr);
  EXPECT_EQ(platform::last_error(), platform::kErrorFileNotFound);
}

// Each board admits one open handle at a time, and closing that handle makes the board available
// again.
TEST(DeviceFront, SecondOpenIsRefusedUntilTheFirstCloses) {
  SimProcess sim(SimOptions{});
  ASSERT_TRUE(sim.ready());
  platform::Device* first = platform::device_open("\\\\.\\QMXDriver0");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(platform::device_open("\\\\.\\QMXDriver0"), nullptr);
  EXPECT_EQ(platform::last_error(), platform::kErrorAccessDenied);
  platform::device_close(first);
  platform::Device* again = platform::device_open("\\\\.\\QMXDriver0");
  ASSERT_NE(again, nullptr) << platform::last_error();
  platform::device_close(again);
}

TEST(DeviceFront, OpenRequestStaysPendingUntilCancelledAndOtherRequestsStillFlow) {
  SimOptions options;
  options.boards = {"trace=2,driver=2.9.1.7"};
  SimProcess sim(options);
  ASSERT_TRUE(sim.ready());
  platform::Device* device = platform::device_open("\\\\.\\QMXDriver0");
  ASSERT_NE(device, nullptr);

  PendingOpen open;
  ASSERT_TRUE(start_open(device, open)) << platform::last_error();
  EXPECT_EQ(open.record.traceflags, 2u);  // reply fields arrive before completion
  EXPECT_EQ(open.record.driverversion, 0x07020901u);
  EXPECT_NE(open.record.ticket, 0u);
  std::uint32_t bytes = 0;
  // Passing false polls without waiting, so a still-pending open reports incomplete rather than
  // blocking.
  EXPECT_FALSE(platform::device_overlapped_result(device, &open.ov, &bytes, false));
  EXPECT_EQ(platform::last_error(), platform::kErrorIoIncomplete);

  std::int32_t devtype = 0;
  // A query on the same handle completes while the open is still pending.
  EXPECT_EQ(query(device, KX_QUERY_DEVTYPE, &devtype), KX_OK);
  EXPECT_EQ(devtype, 21);

  // After the cancel, a waiting result ends with operation aborted instead of hanging.
  ASSERT_TRUE(platform::device_cancel(device));
  EXPECT_FALSE(platform::device_overlapped_result(device, &open.ov, &bytes, true));
  EXPECT_EQ(platform::last_error(), platform::kErrorOperationAborted);
  platform::device_close(device);
}

TEST(DeviceFront, CloseCancelsThePendingOpenAndFreesTheBoard) {
  SimProcess sim(SimOptions{});
  ASSERT_TRUE(sim.ready());
  // The rounds show that closing without cancelling first frees the board each time; otherwise the
  // next round's device_open would be refused. `open` goes out of scope only after its device is
  // closed.
  for (int round = 0; round < 3; ++round) {
    platform::Device* device = platform::device_open("\\\\.\\QMXDriver0");
    ASSERT_NE(device, nullptr) << "round " << round << " error " << platform::last_error();
    PendingOpen open;
    ASSERT_TRUE(start_open(device, open)) << "round " << round;
    platform::device_close(device);
  }
}

// Two threads issue serial queries and two issue flash reads, 1200 requests in all, while the open
// stays pending. Mismatches are only counted inside the threads and checked once after the joins.
TEST(DeviceFront, RequestsFromSeveralThreadsAreInFlightTogether) {
  SimOptions options;
  options.boards = {"serial=4711"};
  SimProcess sim(options);
  ASSERT_TRUE(sim.ready());
  platform::Device* device = platform::device_open("\\\\.\\QMXDriver0");
  ASSERT_NE(device, nullptr);
  PendingOpen open;
  ASSERT_TRUE(start_open(device, open));

  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 300; ++i) {
        if (t % 2 == 0) {
          std::int32_t serial = 0;
          if (query(device, KX_QUERY_SERIALNUMBER, &serial) != KX_OK || serial != 4711) ++wrong;
        } else {
          auto read = request<wire::morvantex_debug_flash_read>(wire::kDebugRequest);
          read.subcommand = wire::kDebugReadFlash;
          read.offset = wire::kFlashRegionSize;  // region 1 begins with the older image's header
          if (call(device, read) != KX_OK || read.value != 0xF00F0900u) ++wrong;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  platform::device_close(device);
}

TEST(DeviceFront, BadMessagesAreAnsweredWithErrorsAndTheServerGoesOn) {
  SimProcess sim(SimOptions{});
  ASSERT_TRUE(sim.ready());
  platform::Device* device = platform::device_open("\\\\.\\QMXDriver0");
  ASSERT_NE(device, nullptr);

  // The size word claims more than was sent.
  auto lying = request<wire::morvantex_query>(wire::kQueryRequest);
  // The transport still delivers the record, and the board answers with a buffer-size status
  // instead of reading past what was sent.
  lying.header.size = 4000;
  EXPECT_EQ(call(device, lying), KX_ERROR_BUFFERSIZE);
  // A header alone for a request with a long layout.
  wire::morvantex_header bare{16, wire::kRecordMagic, wire::kVersionRequest, 0};
  std::uint32_t bytes = 0;
  ASSERT_TRUE(
      platform::device_io_control(device, wire::kIoControlRequest, &bare, 16, 16, &bytes, nullptr));
  EXPECT_EQ(bare.status, KX_ERROR_BUFFERSIZE);
  // Less than a header, and a control code the driver does not have.
  unsigned char tiny[8] = {};
  // Eight bytes are less than a header, so the transport call itself fails, as it does for the
  // unknown control code 0x777 below.
  EXPECT_FALSE(
      platform::device_io_control(device, wire::kIoControlRequest, tiny, 8, 8, &bytes, nullptr));
  auto other = request<wire::morvantex_query>(wire::kQueryRequest);
  EXPECT_FALSE(platform::device_io_control(device, 0x777, &other, sizeof other, sizeof other,
                                           &bytes, nullptr));

  // After the bad messages the server still answers; 1001 is the serial the default board is
  // expected to report.
  std::int32_t serial = 0;
  EXPECT_EQ(query(device, KX_QUERY_SERIALNUMBER, &serial), KX_OK);
  EXPECT_EQ(serial, 1001);
  platform::device_close(device);
}

TEST(DeviceFront, ProgrammingReadsTheImageFromTheClient) {
  SimProcess sim(SimOptions{});
  ASSERT_TRUE(sim.ready());
  platform::Device* device = platform::device_open("\\\\.\\QMXDriver0");
  ASSERT_NE(device, nullptr);
  // Only the first 4096 bytes of the region-sized image get a pattern (byte i is i * 7 cut to 8
  // bits); the rest stays zero.
  std::vector<unsigned char> image(wire::kFlashRegionSize, 0);
  for (std::size_t i = 0; i < 4096; ++i) image[i] = static_cast<unsigned char>(i * 7);
  char label[wire::kFlashLabelSize] = "sx 20120416 4.11";
  auto program = request<wire::morvantex_flash_program>(wire::kFlashProgramRequest);
  const auto image_address = reinterpret_cast<std::uintptr_t>(image.data());
  const auto label_address = reinterpret_cast<std::uintptr_t>(label);
  // The image and label addresses are passed as low and high halves, and the server reads those
  // bytes from this process while programming.
  program.image_low = wire::address_low(image_address);
  program.image_high = wire::address_high(image_address);
  program.label_low = wire::address_low(label_address);
  program.label_high = wire::address_high(label_address);
  program.image_size = wire::kFlashRegionSize;
  program.region = 6;
  program.package_version = 0x1D010020;
  ASSERT_EQ(call(device, program), KX_OK);

  auto read = request<wire::morvantex_debug_flash_read>(wire::kDebugRequest);
  read.subcommand = wire::kDebugReadFlash;
  // Region 6 starts at 6 * region size, so offset +4 picks image bytes 4 to 7: 28, 35, 42 and 49,
  // packed lowest byte first.
  read.offset = 6 * wire::kFlashRegionSize + 4;
  ASSERT_EQ(call(device, read), KX_OK);
  EXPECT_EQ(read.value, 28u | 35u << 8 | 42u << 16 | 49u << 24);  // bytes 4 to 7 of the image
  platform::device_close(device);
}

TEST(DeviceFront, ClientThatDiesFreesTheBoard) {
  SimProcess sim(SimOptions{});
  ASSERT_TRUE(sim.ready());
  // The child opens the board, leaves an open pending and ends without closing. _exit skips the
  // atexit handlers and stdio flushing that the test framework's state would otherwise run in the
  // child.
  const pid_t child = fork();
  if (child == 0) {
    platform::Device* device = platform::device_open("\\\\.\\QMXDriver0");
    PendingOpen open;
    if (device != nullptr) start_open(device, open);
    _exit(device != nullptr ? 0 : 1);  // ends without closing
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Exit code 0 proves the child actually got the board, so the parent's later open succeeding
  // shows the server freed it after the child died.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  platform::Device* device = platform::device_open("\\\\.\\QMXDriver0");
  ASSERT_NE(device, nullptr) << platform::last_error();
  std::int32_t devtype = 0;
  EXPECT_EQ(query(device, KX_QUERY_DEVTYPE, &devtype), KX_OK);
  platform::device_close(device);
}

TEST(DeviceFront, KilledServerEndsThePendingWaitWithAnError) {
  SimProcess sim(SimOptions{});
  ASSERT_TRUE(sim.ready());
  platform::Device* device = platform::device_open("\\\\.\\QMXDriver0");
  ASSERT_NE(device, nullptr);
  PendingOpen open;
  ASSERT_TRUE(start_open(device, open));
  // SIGKILL gives the server no chance to answer, so the blocking wait must notice that the device
  // is gone, and do so within the 20-second bound.
  sim.signal(SIGKILL);
  std::uint32_t bytes = 0;
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(platform::device_overlapped_result(device, &open.ov, &bytes, true));
  EXPECT_EQ(platform::last_error(), platform::kErrorDeviceGone);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
  std::int32_t devtype = 0;
  // A request after the server's death fails in the transport, so call reports it as -1000 minus
  // device gone.
  EXPECT_EQ(query(device, KX_QUERY_DEVTYPE, &devtype),
            -1000 - static_cast<std::int32_t>(platform::kErrorDeviceGone));
  platform::device_close(device);
}

TEST(DeviceFront, TerminationRemovesEveryEndpoint) {
  SimOptions options;
  // Three empty board texts yield three default boards and endpoints QMXDriver0 to QMXDriver2.
  options.boards = {"", "", ""};
  SimProcess sim(options);
  ASSERT_TRUE(sim.ready());
  const std::filesystem::path dir = sim.device_dir();
  EXPECT_TRUE(std::filesystem::exists(dir / "QMXDriver2"));
  // stop answers a wait status; only a normal exit with code 0 counts, and after it every endpoint
  // file must be gone.
  const int status = sim.stop();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
  for (int k = 0; k < 3; ++k)
    EXPECT_FALSE(std::filesystem::exists(dir / ("QMXDriver" + std::to_string(k))));
}

TEST(DeviceFront, CommandLineErrorsEndWithAMessageAndNonZeroStatus) {
  const std::string sim = kxtest::program_path("ORVIXSIM_PATH");
  // A private folder and namespace: should a run get as far as serving,
  // it meets nothing of anybody else's.
  const kxtest::TempDir devices;
  const std::vector<std::string> env = {"KX_SIM_NAMESPACE=" + kxtest::unique_namespace(),
                                        "KX_DEVICE_DIR=" + devices.path()};
  struct Row {
    std::vector<std::string> args;
    const char* in_message;
  };
  // Each row must end with a non-zero exit code and have its fragment somewhere in stderr. Nine
  // --board options are one more than the limit, and the device-dir row also ensures the limit
  // error is not pre-empted by a missing folder.
  const std::vector<Row> rows = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"--device-dir"}, "needs a value"},
      {{"--board", "colour=red"}, "unknown board key 'colour'"},
      {{"--board", "serial=x1"}, "bad value 'x1'"},
      {{"--device-dir", devices.path(),
        "--board",      "",
        "--board",      "",
        "--board",      "",
        "--board",      "",
        "--board",      "",
        "--board",      "",
        "--board",      "",
        "--board",      "",
        "--board",      ""},
       "at most 8 boards"},
      {{"--board", "flash=/nonexistent-folder/flash.bin"}, "cannot open flash file"},
  };
  for (const Row& row : rows) {
    std::vector<std::string> argv{sim};
    argv.insert(argv.end(), row.args.begin(), row.args.end());
    const auto result = kxtest::run_program(argv, "", env, 20000);
    EXPECT_NE(result.exit_code, 0) << row.args[0];
    EXPECT_NE(result.err.find(row.in_message), std::string::npos)
        << row.args[0] << ": wanted '" << row.in_message << "' got '" << result.err << "'";
  }
}

}  // namespace
