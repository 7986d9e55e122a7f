// The Win32 device path with requests that stay pending, where no board
// driver is installed: a named pipe stands in for the driver. A transceive
// request (FSCTL_PIPE_TRANSCEIVE) on a message-mode client end writes the
// request and stays pending until the server end writes its reply, which the
// system then copies into the caller's record in place, as the board's driver
// does with a request it answers later.
#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <future>
#include <string>

#include "platform/device.h"
#include "platform/last_error.h"
#include "platform/win32/device_handle.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr DWORD kTransceive = 0x0011C017;  // FSCTL_PIPE_TRANSCEIVE
constexpr int kShortLimitMs = 500;
constexpr std::size_t kRecordSize = 64;

double elapsed_ms(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A record with guard words after it, in one block.
struct GuardedRecord {
  std::array<unsigned char, kRecordSize> record{};
  std::array<std::uint32_t, 16> guard{};
};

// A message-mode pipe: the server end stays with the test, the client end
// becomes the device.
class PipeDriver {
 public:
  PipeDriver() {
    const std::string name = "\\\\.\\pipe\\kx-pending-" + std::to_string(GetCurrentProcessId()) +
                             "-" + std::to_string(++counter_);
    server_ = CreateNamedPipeA(name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                               PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1, 4096, 4096,
                               0, nullptr);
    if (server_ == INVALID_HANDLE_VALUE) return;
    client_ = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                          FILE_FLAG_OVERLAPPED, nullptr);
    if (client_ == INVALID_HANDLE_VALUE) return;
    DWORD mode = PIPE_READMODE_MESSAGE;
    if (!SetNamedPipeHandleState(client_, &mode, nullptr, nullptr)) return;
    device_ = platform::win32::device_from_handle(client_);
  }
  ~PipeDriver() {
    platform::device_close(device_);  // closes the client end
    if (server_ != INVALID_HANDLE_VALUE) CloseHandle(server_);
  }

  platform::Device* device() const { return device_; }

  // Reads the request message that the client wrote (waits for it).
  bool take_request(std::string* request) {
    char buffer[kRecordSize];
    DWORD got = 0;
    if (!overlapped_call(
            [&](OVERLAPPED* ov) { return ReadFile(server_, buffer, sizeof buffer, &got, ov); },
            &got)) {
      return false;
    }
    request->assign(buffer, got);
    return true;
  }

  // Writes the reply message.
  bool answer(const void* reply, DWORD size) {
    DWORD put = 0;
    return overlapped_call(
               [&](OVERLAPPED* ov) { return WriteFile(server_, reply, size, &put, ov); }, &put) &&
           put == size;
  }

  // Bytes of a reply that nobody has read from the client end.
  DWORD unread_reply() const {
    DWORD available = 0;
    PeekNamedPipe(client_, nullptr, 0, nullptr, &available, nullptr);
    return available;
  }

 private:
  template <typename Call>
  bool overlapped_call(Call call, DWORD* bytes) {
    OVERLAPPED ov{};
    ov.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    bool ok = call(&ov) != FALSE;
    if (!ok && GetLastError() == ERROR_IO_PENDING)
      ok = GetOverlappedResult(server_, &ov, bytes, TRUE) != FALSE;
    CloseHandle(ov.hEvent);
    return ok;
  }

  static inline int counter_ = 0;
  HANDLE server_ = INVALID_HANDLE_VALUE;
  HANDLE client_ = INVALID_HANDLE_VALUE;
  platform::Device* device_ = nullptr;
};

// Sends the record as a transceive; true when it went pending.
bool send_pending(platform::Device* device, GuardedRecord& r, platform::Overlapped& ov) {
  std::memcpy(r.record.data(), "request", 8);
  r.guard.fill(0x6A6A6A6A);
  std::uint32_t bytes = 0;
  const bool at_once = platform::device_io_control(device, kTransceive, r.record.data(),
                                                   kRecordSize, kRecordSize, &bytes, &ov);
  EXPECT_FALSE(at_once) << "nothing was answered yet";
  EXPECT_EQ(platform::last_error(), platform::kErrorIoPending);
  return !at_once && platform::last_error() == platform::kErrorIoPending;
}

TEST(PendingRequest, ASlowRequestIsWaitedForPastTheOrdinaryLimit) {
  PipeDriver driver;
  ASSERT_NE(driver.device(), nullptr) << GetLastError();
  GuardedRecord r;
  platform::Overlapped ov;
  ov.answer_limit_ms = platform::kNoAnswerLimit;
  ASSERT_TRUE(send_pending(driver.device(), r, ov));
  const auto start = Clock::now();

  // The driver answers after four ordinary limits (the stand-in for a board
  // that works that long; nothing waits on this time but the driver itself).
  auto late_answer = std::async(std::launch::async, [&] {
    std::string request;
    if (!driver.take_request(&request) || request.compare(0, 7, "request") != 0) return false;
    while (elapsed_ms(start) < 4 * kShortLimitMs) Sleep(20);
    return driver.answer("slow answer", 12);
  });
  std::uint32_t bytes = 0;
  EXPECT_TRUE(platform::device_overlapped_result(driver.device(), &ov, &bytes, true))
      << platform::last_error();
  EXPECT_GE(elapsed_ms(start), 4.0 * kShortLimitMs);
  EXPECT_TRUE(late_answer.get());
  EXPECT_EQ(bytes, 12u);
  EXPECT_STREQ(reinterpret_cast<const char*>(r.record.data()), "slow answer");
  for (const std::uint32_t word : r.guard) EXPECT_EQ(word, 0x6A6A6A6Au);
}

TEST(PendingRequest, AnOrdinaryRequestPastItsLimitIsCancelledAndSettledBeforeTheCallReturns) {
  PipeDriver driver;
  ASSERT_NE(driver.device(), nullptr) << GetLastError();
  GuardedRecord r;
  platform::Overlapped ov;
  ov.answer_limit_ms = kShortLimitMs;
  ASSERT_TRUE(send_pending(driver.device(), r, ov));
  std::string request;
  ASSERT_TRUE(driver.take_request(&request));

  const auto start = Clock::now();
  std::uint32_t bytes = 0;
  EXPECT_FALSE(platform::device_overlapped_result(driver.device(), &ov, &bytes, true));
  EXPECT_EQ(platform::last_error(), platform::kErrorTimeout);
  EXPECT_GE(elapsed_ms(start), kShortLimitMs * 0.9);
  EXPECT_NE(ov.internal, platform::kStatusPending) << "the request is over for the caller";
  GuardedRecord at_return = r;

  // The reply comes after the caller was told the request is over: it stays
  // in the pipe, the record is not written.
  ASSERT_TRUE(driver.answer("late answer", 12));
  EXPECT_EQ(driver.unread_reply(), 12u) << "the cancelled request must not take the reply";
  EXPECT_EQ(std::memcmp(&at_return, &r, sizeof r), 0)
      << "the record was written after the call returned";

  // The overlapped record is free again: a new request on it is not refused
  // as busy with the old one.
  GuardedRecord next;
  const bool at_once = platform::device_io_control(driver.device(), kTransceive, next.record.data(),
                                                   kRecordSize, kRecordSize, &bytes, &ov);
  const std::uint32_t error = at_once ? 0 : platform::last_error();
  EXPECT_NE(error, platform::kErrorInvalidParameter);
  if (error == platform::kErrorIoPending) {
    platform::device_cancel(driver.device());
    platform::device_overlapped_result(driver.device(), &ov, &bytes, true);
  }
}

}  // namespace
