// The device endpoint channel: a server (in a thread, or in a child process
// where it must die) and clients of this process or of child processes.
#include <gtest/gtest.h>
#include <signal.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "child_process.h"
#include "platform/device.h"
#include "protocol/device_endpoint.h"
#include "sim/device/device_server.h"
#include "platform/last_error.h"
#include "platform/process.h"
#include "platform/shared_file.h"
#include "support/process_state.h"
#include "support/temp_dir.h"

namespace {

using platform::Device;
using platform::DeviceAnswer;
using platform::DeviceRequest;
using platform::DeviceServer;
using platform::Overlapped;
using platformtest::ChildProcess;
using platformtest::eventually;

// The name clients open; the server side listens at endpoint(), a file inside the directory that
// SetUp publishes through KX_DEVICE_DIR, which forked children inherit.
constexpr const char* kDevicePath = "\\\\.\\QMXDriver0";

// Control codes of the test server.
enum : std::uint32_t {
  kEcho = 1,             // status word (3) = word 4 + 1, at once
  kGoPending = 2,        // word 4 = 0x77, then pending until cancelled or completed
  kCompletePending = 3,  // completes every pending request with status 0x55
  kSumClientMemory = 4,  // status = byte sum of the client's memory at words 4/5, count word 6
  kHang = 5,             // never answers (the server process is killed in the test)
  kFail = 6,             // fails with error 31
};

using Record = std::array<std::uint32_t, 8>;

// Word 0 holds the record's size and word 4 the value the handler reads; word 1 carries a fixed
// pattern that the in-place test expects back untouched, and the other words start at zero.
Record make_record(std::uint32_t value) {
  Record record{};
  record[0] = sizeof(Record);
  record[1] = 0x2bc3;
  record[4] = value;
  return record;
}

// Counts every callback so tests can check what reached the server. The counters are atomic
// because the server thread updates them while the test reads them, often through eventually.
// `server` has to be set before serving, since kCompletePending calls back into it.
class TestHandler : public platform::DeviceHandler {
 public:
  DeviceServer* server = nullptr;
  std::atomic<int> handled{0};
  std::atomic<int> cancelled_count{0};
  std::atomic<int> opened_count{0};
  std::atomic<int> closed_count{0};
  std::atomic<int> died_count{0};

  // Answers a request through its record in place, word 3 being the status word the client reads
  // back. A DeviceAnswer gives whether the request stays pending, the byte count to return and the
  // error; out_size as the count sends the whole record back.
  DeviceAnswer handle(const DeviceRequest& request) override {
    ++handled;
    auto* words = reinterpret_cast<std::uint32_t*>(request.record);
    switch (request.control_code) {
      case kEcho:
        words[3] = words[4] + 1;
        return {false, request.out_size, 0};
      case kGoPending:
        words[4] = 0x77;
        // The id is kept for a later kCompletePending; answering pending leaves the client
        // waiting, with 0x77 already in its record.
        pending_.push_back(request.id);
        return {true, 0, 0};
      case kCompletePending:
        for (std::uint64_t id : pending_) {
          // When pending_record gives null only the completion goes out; otherwise 0x55 lands in
          // word 3 before complete, and that is what the waiting client reads. Each id is
          // completed with a full Record of bytes.
          if (std::uint8_t* record = server->pending_record(id))
            reinterpret_cast<std::uint32_t*>(record)[3] = 0x55;
          server->complete(id, sizeof(Record));
        }
        pending_.clear();
        return {false, request.out_size, 0};
      case kSumClientMemory: {
        // Words 4 and 5 are the low and high halves of an address in the client's memory and word
        // 6 the byte count; the bytes are read from the client by its pid, and 0xFFFFFFFF in word
        // 3 marks a failed read. The sum wraps at 2^32.
        const std::uint64_t address = words[4] | (static_cast<std::uint64_t>(words[5]) << 32);
        std::vector<unsigned char> copy(words[6]);
        if (!platform::read_process_memory(request.client_pid, address, copy.data(), copy.size())) {
          words[3] = 0xFFFFFFFF;
        } else {
          std::uint32_t sum = 0;
          for (unsigned char byte : copy) sum += byte;
          words[3] = sum;
        }
        return {false, request.out_size, 0};
      }
      case kHang:
        // Never returns, so the case needs no break; only killing the server process ends it.
        for (;;) platform::sleep_ms(1000);
      case kFail:
        return {false, 0, 31};
      default:
        // Unknown codes fail without writing to the record.
        return {false, 0, platform::kErrorInvalidParameter};
    }
  }
  void cancelled(const DeviceRequest&) override { ++cancelled_count; }
  void opened(std::uint32_t) override { ++opened_count; }
  // `died` marks a client that ended without closing; ClientThatDiesFreesTheEndpointForTheNextOpen
  // expects exactly one.
  void closed(std::uint32_t, bool died) override {
    ++closed_count;
    if (died) ++died_count;
  }

 private:
  std::vector<std::uint64_t> pending_;
};

// A server on a thread of this process.
class ServerThread {
 public:
  // When create gives null the object is not running and no thread starts. Otherwise the handler
  // learns the server before the thread starts, so kCompletePending can reach it. The thread
  // refers to the `handler` member, so it has to be joined before the object is torn down, which
  // the destructor's call to stop does.
  explicit ServerThread(const std::string& path) : server_(DeviceServer::create(path)) {
    if (!server_) return;
    handler.server = server_.get();
    thread_ = std::thread([this] { server_->serve(handler); });
  }
  ~ServerThread() { stop(); }
  // serve is asked to stop before join waits for its thread; stop also runs from the destructor,
  // and the joinable check makes a second call harmless.
  void stop() {
    if (thread_.joinable()) {
      server_->request_stop();
      thread_.join();
    }
    server_.reset();
  }
  bool running() const { return server_ != nullptr; }
  TestHandler handler;

 private:
  std::unique_ptr<DeviceServer> server_;
  std::thread thread_;
};

// Runs a server in a child process; returns when its endpoint exists.
std::unique_ptr<ChildProcess> server_process(const std::string& path) {
  // The child builds its own server and handler, so its counters are out of the test's reach; it
  // exits with 1 when the endpoint cannot be made.
  auto child = std::make_unique<ChildProcess>([path] {
    auto server = DeviceServer::create(path);
    if (!server) return 1;
    TestHandler handler;
    handler.server = server.get();
    server->serve(handler);
    return 0;
  });
  // Polls for the endpoint file with access(F_OK) for up to 20 s, so an open made right after the
  // return can find it.
  eventually([&] { return access(path.c_str(), F_OK) == 0; }, 20000);
  return child;
}

class DeviceChannel : public ::testing::Test {
 protected:
  // Each test gets its own TempDir, and the variable points both the library and any child forked
  // during the test at it; TearDown clears it so no later test inherits a removed directory.
  void SetUp() override { setenv("KX_DEVICE_DIR", dir_.path().c_str(), 1); }
  void TearDown() override { unsetenv("KX_DEVICE_DIR"); }
  std::string endpoint() const { return dir_.path() + "/QMXDriver0"; }

  kxtest::TempDir dir_;
};

// Opens the device or fails the test.
Device* open_device() {
  // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value;
  // callers ASSERT on the result.
  Device* device = platform::device_open(kDevicePath);
  EXPECT_NE(device, nullptr) << "last error " << platform::last_error();
  return device;
}

TEST_F(DeviceChannel, OpenFailsWithNotFoundWithoutEndpointOrLiveServer) {
  platform::set_last_error(0);
  EXPECT_EQ(platform::device_open(kDevicePath), nullptr);
  EXPECT_EQ(platform::last_error(), platform::kErrorFileNotFound);
  EXPECT_EQ(platform::device_open(nullptr), nullptr);

  // An endpoint left behind by a server that was killed.
  auto server = server_process(endpoint());
  // SIGKILL gives the server no chance to remove its endpoint file; reaping it first makes sure it
  // is gone before the open, which must still report file-not-found for the file left behind.
  server->signal(SIGKILL);
  server->wait_exit(20000);
  platform::set_last_error(0);
  EXPECT_EQ(platform::device_open(kDevicePath), nullptr);
  EXPECT_EQ(platform::last_error(), platform::kErrorFileNotFound);
}

TEST_F(DeviceChannel, OpenIsExclusiveAcrossProcessesUntilClosed) {
  ServerThread server(endpoint());
  ASSERT_TRUE(server.running());
  Device* device = open_device();
  ASSERT_NE(device, nullptr);
  // An open closed before the server looked would go unreported (nothing
  // happened in it); this test counts the opens, so it lets the server see
  // this one first.
  ASSERT_TRUE(eventually([&] { return server.handler.opened_count == 1; }, 20000));

  platform::set_last_error(0);
  // A second open from the same process is refused with access denied while the first one is open.
  EXPECT_EQ(platform::device_open(kDevicePath), nullptr);
  EXPECT_EQ(platform::last_error(), platform::kErrorAccessDenied);
  // The child reports by exit code: 5 when its open is refused with access denied, 0 when it
  // opened and an echo of 1 came back as 2, 2 for a wrong echo, 1 for any other open failure;
  // wait_exit gives -2 if it has not ended within 20 s.
  auto open_elsewhere = [] {
    ChildProcess child([] {
      Device* other = platform::device_open(kDevicePath);
      if (other != nullptr) {
        Record record = make_record(1);
        const bool answered = platform::device_io_control(
            other, kEcho, record.data(), sizeof record, sizeof record, nullptr, nullptr);
        platform::device_close(other);
        return answered && record[3] == 2 ? 0 : 2;
      }
      return platform::last_error() == platform::kErrorAccessDenied ? 5 : 1;
    });
    return child.wait_exit(20000);
  };
  EXPECT_EQ(open_elsewhere(), 5);

  platform::device_close(device);
  EXPECT_EQ(open_elsewhere(), 0) << "the endpoint was not free after the close";
  // Two opens and two closes, this process's and the child's; died_count 0 shows that the child's
  // close, made before it exited, counted as orderly.
  EXPECT_TRUE(eventually([&] { return server.handler.closed_count == 2; }, 20000));
  EXPECT_EQ(server.handler.opened_count, 2);
  EXPECT_EQ(server.handler.died_count, 0);
}

TEST_F(DeviceChannel, RequestCompletesAtOnceInPlace) {
  ServerThread server(endpoint());
  Device* device = open_device();
  ASSERT_NE(device, nullptr);

  // Even with an Overlapped given, a request answered at once returns true, fills the byte count
  // and sets the event.
  platform::Event event;
  Overlapped ov;
  ov.event = &event;
  Record record = make_record(41);
  std::uint32_t bytes = 0;
  ASSERT_TRUE(platform::device_io_control(device, kEcho, record.data(), sizeof record,
                                          sizeof record, &bytes, &ov))
      << platform::last_error();
  EXPECT_EQ(record[3], 42u);
  EXPECT_EQ(record[1], 0x2bc3u) << "the rest of the record comes back as it went";
  EXPECT_EQ(bytes, sizeof record);
  // internal holds the completion status: 0 for this success, against kStatusPending for a request
  // still waiting.
  EXPECT_EQ(ov.internal, 0u);
  EXPECT_TRUE(event.is_set());

  record = make_record(7);
  EXPECT_TRUE(platform::device_io_control(device, kEcho, record.data(), sizeof record,
                                          sizeof record, nullptr, nullptr));
  EXPECT_EQ(record[3], 8u);

  platform::set_last_error(0);
  // A server error comes back as false, with the handler's own error code as the last error.
  EXPECT_FALSE(platform::device_io_control(device, kFail, record.data(), sizeof record,
                                           sizeof record, &bytes, &ov));
  EXPECT_EQ(platform::last_error(), 31u) << "the server's error";

  platform::device_close(device);
}

TEST_F(DeviceChannel, BadArgumentsAreRefusedBeforeAnythingIsSent) {
  ServerThread server(endpoint());
  Device* device = open_device();
  ASSERT_NE(device, nullptr);
  // Static because kMaxRecordSize + 1 bytes may be too large for the stack; one byte over the
  // limit is the boundary each size row probes.
  static std::uint8_t big[platform::kMaxRecordSize + 1];
  struct Row {
    const char* what;
    Device* device;
    void* record;
    std::uint32_t in_size;
    std::uint32_t out_size;
    std::uint32_t wanted_error;
  } rows[] = {
      {"null device", nullptr, big, 8, 8, platform::kErrorInvalidHandle},
      {"input too large", device, big, platform::kMaxRecordSize + 1, 8,
       platform::kErrorInvalidParameter},
      {"output too large", device, big, 8, platform::kMaxRecordSize + 1,
       platform::kErrorInvalidParameter},
      {"null record with a size", device, nullptr, 8, 0, platform::kErrorInvalidParameter},
  };
  for (const Row& row : rows) {
    platform::set_last_error(0);
    EXPECT_FALSE(platform::device_io_control(row.device, kEcho, row.record, row.in_size,
                                             row.out_size, nullptr, nullptr))
        << row.what;
    EXPECT_EQ(platform::last_error(), row.wanted_error) << row.what;
  }
  // handled is still 0, so every row was refused on the client side before any message went to the
  // server.
  EXPECT_EQ(server.handler.handled, 0);
  // A record of exactly kMaxRecordSize still goes through, so the limit includes its own value.
  EXPECT_TRUE(platform::device_io_control(device, kEcho, big, platform::kMaxRecordSize,
                                          platform::kMaxRecordSize, nullptr, nullptr))
      << "the largest record";
  platform::device_close(device);
}

TEST_F(DeviceChannel, PendingRequestEndsAbortedWhenCancelled) {
  ServerThread server(endpoint());
  Device* device = open_device();
  ASSERT_NE(device, nullptr);

  // Starts out set, so finding it clear right after the call shows the request's start cleared it.
  platform::Event event(true);
  Overlapped ov;
  ov.event = &event;
  Record record = make_record(1);
  platform::set_last_error(0);
  ASSERT_FALSE(platform::device_io_control(device, kGoPending, record.data(), sizeof record,
                                           sizeof record, nullptr, &ov));
  EXPECT_EQ(platform::last_error(), platform::kErrorIoPending);
  EXPECT_EQ(ov.internal, platform::kStatusPending);
  EXPECT_FALSE(event.is_set()) << "the event is reset when a request starts";
  EXPECT_EQ(record[4], 0x77u) << "fields written before the request went pending";

  std::uint32_t bytes = 0;
  // With the wait flag false, a pending request gives false with IoIncomplete rather than
  // blocking.
  EXPECT_FALSE(platform::device_overlapped_result(device, &ov, &bytes, false));
  EXPECT_EQ(platform::last_error(), platform::kErrorIoIncomplete);

  // A second request of the same handle passes the pending one.
  Record echo = make_record(1);
  EXPECT_TRUE(platform::device_io_control(device, kEcho, echo.data(), sizeof echo, sizeof echo,
                                          nullptr, nullptr));

  // The cancel ends the pending request: the waiting call fails with OperationAborted, internal
  // leaves kStatusPending, the event is set and the server's cancelled callback has run once.
  EXPECT_TRUE(platform::device_cancel(device));
  EXPECT_FALSE(platform::device_overlapped_result(device, &ov, &bytes, true));
  EXPECT_EQ(platform::last_error(), platform::kErrorOperationAborted);
  EXPECT_NE(ov.internal, platform::kStatusPending);
  EXPECT_TRUE(event.is_set());
  EXPECT_EQ(server.handler.cancelled_count, 1);
  platform::device_close(device);
}

// A board keeps each open's first request pending; a client cancels, then
// closes, and the next open starts the same way. A cancel left over from the
// old open must never abort the new open's request in the same slot.
TEST_F(DeviceChannel, CancelThenCloseNeverAbortsTheNextOpensRequest) {
  ServerThread server(endpoint());
  // 300 rounds give a late cancel many chances to hit the next open's request in the same slot;
  // every round's request has to go pending with IoPending.
  for (int round = 0; round < 300; ++round) {
    Device* device = open_device();
    ASSERT_NE(device, nullptr) << "round " << round;
    Overlapped ov;
    Record record = make_record(1);
    ASSERT_FALSE(platform::device_io_control(device, kGoPending, record.data(), sizeof record,
                                             sizeof record, nullptr, &ov))
        << "round " << round;
    ASSERT_EQ(platform::last_error(), platform::kErrorIoPending) << "round " << round;
    Record echo = make_record(1);
    ASSERT_TRUE(platform::device_io_control(device, kEcho, echo.data(), sizeof echo, sizeof echo,
                                            nullptr, nullptr))
        << "round " << round;
    EXPECT_TRUE(platform::device_cancel(device));
    platform::device_close(device);
  }
}

TEST_F(DeviceChannel, PendingRequestCompletedLaterDeliversItsFinalReply) {
  ServerThread server(endpoint());
  Device* device = open_device();
  ASSERT_NE(device, nullptr);
  Overlapped ov;
  Record record = make_record(1);
  ASSERT_FALSE(platform::device_io_control(device, kGoPending, record.data(), sizeof record,
                                           sizeof record, nullptr, &ov));
  ASSERT_EQ(platform::last_error(), platform::kErrorIoPending);

  Record trigger = make_record(0);
  // Sent on the same handle while the first request waits; the handler completes every stored id,
  // writing 0x55 to word 3.
  ASSERT_TRUE(platform::device_io_control(device, kCompletePending, trigger.data(), sizeof trigger,
                                          sizeof trigger, nullptr, nullptr));
  std::uint32_t bytes = 0;
  ASSERT_TRUE(platform::device_overlapped_result(device, &ov, &bytes, true))
      << platform::last_error();
  EXPECT_EQ(record[3], 0x55u);
  EXPECT_EQ(bytes, sizeof record);
  // Asked again: the same result, nothing in flight.
  EXPECT_TRUE(platform::device_overlapped_result(device, &ov, &bytes, true));
  platform::device_close(device);
  // Nothing was left pending at close, so the close had nothing to cancel.
  EXPECT_EQ(server.handler.cancelled_count, 0);
}

TEST_F(DeviceChannel, CloseCancelsOutstandingRequestsAndFreesTheEndpoint) {
  ServerThread server(endpoint());
  Device* device = open_device();
  ASSERT_NE(device, nullptr);
  Overlapped first;
  Overlapped second;
  Record a = make_record(1);
  Record b = make_record(2);
  platform::device_io_control(device, kGoPending, a.data(), sizeof a, sizeof a, nullptr, &first);
  platform::device_io_control(device, kGoPending, b.data(), sizeof b, sizeof b, nullptr, &second);
  platform::device_close(device);
  // Checked right after close without polling: the close returns only once the server has
  // cancelled both pending requests.
  EXPECT_EQ(server.handler.cancelled_count, 2);
  // The endpoint is free again at once for a new open.
  Device* again = open_device();
  ASSERT_NE(again, nullptr);
  Record echo = make_record(5);
  EXPECT_TRUE(platform::device_io_control(again, kEcho, echo.data(), sizeof echo, sizeof echo,
                                          nullptr, nullptr));
  EXPECT_EQ(echo[3], 6u);
  platform::device_close(again);
}

TEST_F(DeviceChannel, ThreadsHaveRequestsInFlightAtOnce) {
  ServerThread server(endpoint());
  Device* device = open_device();
  ASSERT_NE(device, nullptr);
  // One request stays pending throughout, as a board's open request does.
  Overlapped open_request;
  Record open_record = make_record(0);
  platform::device_io_control(device, kGoPending, open_record.data(), sizeof open_record,
                              sizeof open_record, nullptr, &open_request);

  // Each thread echoes t * 1000000 + i; with i below 3000 the values of different threads never
  // overlap, so an answer handed to the wrong thread shows up as a mismatch in word 3 or 4.
  constexpr int kThreads = 6;
  constexpr std::uint32_t kRequests = 3000;
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      platform::Event event;
      // One Event and one Overlapped per thread, reused for its requests one after another.
      Overlapped ov;
      ov.event = &event;
      for (std::uint32_t i = 0; i < kRequests; ++i) {
        const std::uint32_t value = static_cast<std::uint32_t>(t) * 1000000u + i;
        Record record = make_record(value);
        if (!platform::device_io_control(device, kEcho, record.data(), sizeof record, sizeof record,
                                         nullptr, &ov) ||
            record[3] != value + 1 || record[4] != value) {
          ++wrong;
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong, 0);
  // Every echo plus the one request that stayed pending.
  EXPECT_EQ(server.handler.handled, kThreads * static_cast<int>(kRequests) + 1);
  platform::device_close(device);
  // The close cancels that request.
  EXPECT_EQ(server.handler.cancelled_count, 1);
}

TEST_F(DeviceChannel, ServerReadsBuffersTheRecordPointsAt) {
  // The server runs in a child process, so reading the client's buffer has to cross into another
  // process.
  auto server = server_process(endpoint());
  Device* device = open_device();
  ASSERT_NE(device, nullptr);
  // 4 MiB filled with (i * 7 + 3) mod 256; the expected sum wraps at 32 bits just as the handler's
  // does.
  std::vector<unsigned char> image(4u << 20);
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < image.size(); ++i) {
    image[i] = static_cast<unsigned char>(i * 7 + 3);
    sum += image[i];
  }
  Record record = make_record(0);
  const auto address = reinterpret_cast<std::uintptr_t>(image.data());
  record[4] = static_cast<std::uint32_t>(address);
  record[5] = static_cast<std::uint32_t>(static_cast<std::uint64_t>(address) >> 32);
  record[6] = static_cast<std::uint32_t>(image.size());
  ASSERT_TRUE(platform::device_io_control(device, kSumClientMemory, record.data(), sizeof record,
                                          sizeof record, nullptr, nullptr));
  EXPECT_EQ(record[3], sum);
  platform::device_close(device);
}

TEST_F(DeviceChannel, ServerKilledMidRequestEndsEveryWaitWithAnError) {
  auto server = server_process(endpoint());
  Device* device = open_device();
  ASSERT_NE(device, nullptr);
  Overlapped pending;
  Record pending_record = make_record(0);
  ASSERT_FALSE(platform::device_io_control(device, kGoPending, pending_record.data(),
                                           sizeof pending_record, sizeof pending_record, nullptr,
                                           &pending));

  // One request blocks inside the handler while another thread waits on the pending one; the 100
  // ms sleep gives both time to start waiting before SIGKILL.
  auto hung = std::async(std::launch::async, [&] {
    Record record = make_record(0);
    const bool ok = platform::device_io_control(device, kHang, record.data(), sizeof record,
                                                sizeof record, nullptr, nullptr);
    return ok ? 0u : platform::last_error();
  });
  auto waiting = std::async(std::launch::async, [&] {
    std::uint32_t bytes = 0;
    const bool ok = platform::device_overlapped_result(device, &pending, &bytes, true);
    return ok ? 0u : platform::last_error();
  });
  platform::sleep_ms(100);
  server->signal(SIGKILL);
  // Both end, with an error; how fast is not the point here.
  ASSERT_EQ(hung.wait_for(std::chrono::seconds(25)), std::future_status::ready);
  ASSERT_EQ(waiting.wait_for(std::chrono::seconds(25)), std::future_status::ready);
  EXPECT_EQ(hung.get(), platform::kErrorDeviceGone);
  EXPECT_EQ(waiting.get(), platform::kErrorDeviceGone);

  Record record = make_record(0);
  // Once the server is gone the handle stays dead and further requests fail.
  EXPECT_FALSE(platform::device_io_control(device, kEcho, record.data(), sizeof record,
                                           sizeof record, nullptr, nullptr));
  platform::device_close(device);
}

// Takes the whole answer limit (kDeviceAnswerLimitMs) of wall time.
TEST_F(DeviceChannel, HungServerEndsTheWaitAfterTheAnswerLimitAndRecovers) {
  auto server = server_process(endpoint());
  Device* device = open_device();
  ASSERT_NE(device, nullptr);
  // SIGSTOP freezes the server without removing it; wait_until_stopped makes sure it has stopped
  // before the request goes out, so the request can end only by the answer limit, with a timeout.
  server->signal(SIGSTOP);
  ASSERT_TRUE(kxtest::wait_until_stopped(server->pid()));
  Record record = make_record(1);
  platform::set_last_error(0);
  EXPECT_FALSE(platform::device_io_control(device, kEcho, record.data(), sizeof record,
                                           sizeof record, nullptr, nullptr));
  EXPECT_EQ(platform::last_error(), platform::kErrorTimeout);
  // After SIGCONT the server may still answer the timed-out request; the next request must get its
  // own answer, 10 for 9, and not that late 2.
  server->signal(SIGCONT);
  record = make_record(9);
  EXPECT_TRUE(platform::device_io_control(device, kEcho, record.data(), sizeof record,
                                          sizeof record, nullptr, nullptr))
      << platform::last_error();
  EXPECT_EQ(record[3], 10u) << "a late answer to the first request must not show up here";
  platform::device_close(device);
}

TEST_F(DeviceChannel, ServerThatStopsEndsPendingRequests) {
  // Held in a unique_ptr so that reset can stop and destroy the server partway through the test.
  auto server = std::make_unique<ServerThread>(endpoint());
  Device* device = open_device();
  ASSERT_NE(device, nullptr);
  Overlapped ov;
  Record record = make_record(0);
  ASSERT_FALSE(platform::device_io_control(device, kGoPending, record.data(), sizeof record,
                                           sizeof record, nullptr, &ov));
  server.reset();
  std::uint32_t bytes = 0;
  EXPECT_FALSE(platform::device_overlapped_result(device, &ov, &bytes, true));
  EXPECT_EQ(platform::last_error(), platform::kErrorDeviceGone);
  platform::device_close(device);
}

TEST_F(DeviceChannel, ClientThatDiesFreesTheEndpointForTheNextOpen) {
  ServerThread server(endpoint());
  // The child leaves a request pending and exits without closing; the server has to notice the
  // dead client, cancel its request and free the endpoint, so the parent keeps trying to open
  // until it can.
  ChildProcess child([] {
    Device* device = platform::device_open(kDevicePath);
    if (device == nullptr) return 1;
    Overlapped ov;
    static Record record = make_record(0);
    platform::device_io_control(device, kGoPending, record.data(), sizeof record, sizeof record,
                                nullptr, &ov);
    _exit(0);  // without closing
  });
  ASSERT_EQ(child.wait_exit(20000), 0);
  Device* device = nullptr;
  EXPECT_TRUE(
      eventually([&] { return (device = platform::device_open(kDevicePath)) != nullptr; }, 20000));
  EXPECT_EQ(server.handler.died_count, 1);
  EXPECT_EQ(server.handler.cancelled_count, 1);
  platform::device_close(device);
}

// The endpoint file mapped as a client that bypasses the library sees it.
struct EndpointView {
  // Maps kEndpointSize bytes of the endpoint file and views its start as the header; the
  // destructor unmaps only when data is not null, and copying is deleted so the mapping is
  // unmapped once.
  explicit EndpointView(const std::string& path)
      : mapping(platform::detail::open_shared_file(path, platform::detail::kEndpointSize)),
        header(static_cast<platform::detail::EndpointHeader*>(mapping.data)) {}
  ~EndpointView() {
    if (mapping.data != nullptr) platform::detail::unmap_shared(mapping);
  }
  EndpointView(const EndpointView&) = delete;
  EndpointView& operator=(const EndpointView&) = delete;

  platform::detail::SharedMapping mapping;
  platform::detail::EndpointHeader* header;
};

// state holds bits beyond the slot's state, so only the part under kSlotStateMask is compared.
bool slot_done(const platform::detail::ChannelSlot& slot) {
  return (slot.state.load() & platform::detail::kSlotStateMask) == platform::detail::kSlotDone;
}

// A client that writes nonsense into the endpoint directly gets errors back;
// the server neither crashes nor passes the nonsense to its handler.
TEST_F(DeviceChannel, ServerChecksEveryMessage) {
  ServerThread server(endpoint());
  Device* device = open_device();
  ASSERT_NE(device, nullptr);
  const EndpointView view(endpoint());
  ASSERT_NE(view.header, nullptr);
  platform::detail::EndpointHeader* header = view.header;
  // A valid session taken from the owner word, so each row spoils only the one field it tests.
  const std::uint32_t session = platform::detail::owner_session(header->owner.load());

  struct Row {
    const char* what;
    std::uint32_t session;
    std::uint32_t in_size;
    std::uint32_t out_size;
    std::uint32_t wanted_error;
  } rows[] = {
      {"input size beyond the slot", session, 0xFFFFFFFFu, 8, platform::kErrorInvalidParameter},
      {"output size beyond the slot", session, 8, platform::kMaxRecordSize + 4,
       platform::kErrorInvalidParameter},
      {"another session", session + 7, 8, 8, platform::kErrorDeviceGone},
  };
  // Writes go straight into slot 40, past the library's own checks; after each row the slot is
  // freed by hand, as the library would free it.
  platform::detail::ChannelSlot& slot = header->slots[40];
  for (const Row& row : rows) {
    slot.session = row.session;
    slot.control_code = kEcho;
    slot.in_size = row.in_size;
    slot.out_size = row.out_size;
    platform::detail::submit_slot(header, 40);
    // The server marks the slot done with an error instead of calling the handler.
    EXPECT_TRUE(eventually([&] { return slot_done(slot); }, 20000)) << row.what;
    EXPECT_EQ(slot.error, row.wanted_error) << row.what;
    slot.state.store(platform::detail::kSlotFree);
  }
  // Cancel bits of slots that hold no request, a high-water mark beyond the
  // end.
  header->cancels.fetch_or(~std::uint64_t{0});
  header->high_water.store(1000);
  platform::detail::nudge_server(header);
  // handled is still 0, so neither the rows nor the bogus bits reached the handler; the echo below
  // shows the server is still serving.
  EXPECT_EQ(server.handler.handled, 0);

  Record record = make_record(1);
  EXPECT_TRUE(platform::device_io_control(device, kEcho, record.data(), sizeof record,
                                          sizeof record, nullptr, nullptr));
  EXPECT_EQ(record[3], 2u);
  platform::device_close(device);
}

// A cancel that came too late (its request was answered meanwhile) leaves a
// bit behind that the server may find only once the slot carries the next
// request. That request was never marked, so it must get its answer.
TEST_F(DeviceChannel, AStaleCancelBitLeavesTheNextRequestOfItsSlotAlone) {
  ServerThread server(endpoint());
  Device* device = open_device();
  ASSERT_NE(device, nullptr);
  const EndpointView view(endpoint());
  ASSERT_NE(view.header, nullptr);
  platform::detail::EndpointHeader* header = view.header;
  platform::detail::ChannelSlot& slot = header->slots[40];
  // Fills slot 40 as the library would for an echo of 5, with the owner's session so the request
  // itself is valid.
  slot.session = platform::detail::owner_session(header->owner.load());
  slot.control_code = kEcho;
  slot.in_size = sizeof(Record);
  slot.out_size = sizeof(Record);
  const Record record = make_record(5);
  std::memcpy(slot.record, record.data(), sizeof record);
  // The request is submitted above the high-water mark, so the server's scan
  // of the submitted slots passes it by; its look at the cancel bits, later
  // in the same round, finds it.
  slot.state.store(platform::detail::kSlotSubmitted);
  header->cancels.fetch_or(std::uint64_t{1} << 40);
  platform::detail::nudge_server(header);
  // The server clears the cancel bits once it has looked at them, so reaching 0 ends that first
  // round.
  EXPECT_TRUE(eventually([&] { return header->cancels.load() == 0; }, 20000));
  // 41 is one past slot 40, which brings the slot into the scan of submitted slots.
  header->high_water.store(41);
  platform::detail::nudge_server(header);
  EXPECT_TRUE(eventually([&] { return slot_done(slot); }, 20000));
  // No error and 5 + 1 in word 3: the stale bit did not cancel the request.
  EXPECT_EQ(slot.error, 0u);
  Record answer{};
  std::memcpy(answer.data(), slot.record, sizeof answer);
  EXPECT_EQ(answer[3], 6u);
  // Freed by hand, as the library would free it after reading the answer.
  slot.state.store(platform::detail::kSlotFree);
  platform::device_close(device);
}

}  // namespace
