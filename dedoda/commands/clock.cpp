// kx_realtimeclock: the board's real-time clock reading.
#include <cstring>

#include "commands/request_init.h"
#include "dedoda.h"
#include "diag/error_text.h"
#include "handle/handle.h"

namespace {
// The caller's clock record: 16 words, of which the reading fills 8.
constexpr std::size_t kClockRecordBytes = 64;
constexpr int kClockWords = 8;
}  // namespace

extern "C" KX_API int kx_realtimeclock(kx_handle* kx, int /*spare*/, int* clock, int parameter) {
  if (kx == nullptr) return KX_ERROR_KXNULL;
  auto request = kx::commands::zeroed_request<kx::wire::morvantex_rtc>();
  int status = kx::sys::check_handle(kx);
  if (status == KX_OK && clock == nullptr) status = KX_ERROR_PARAMETER;
  if (status == KX_OK) {
    std::memset(clock, 0, kClockRecordBytes);
    request.reserved16 = 0;
    request.parameter = parameter;
    status = kx_driver_request(kx, KX_RTC_REQUEST, &request);
    // A clock that the board marks as not set still delivers its reading.
    if (status == KX_OK || status == KX_ERROR_WRONG_TIME) {
      for (int i = 0; i < kClockWords; ++i) clock[i] = request.clock[i];
    }
  }
  if (kx::sys::trace_wanted(kx, status)) {
    const auto* c = request.clock;  // year, month, day, weekday, hour, minute, second, microseconds
    kx_trace(kx, "kx_realtimeclock(kx,%04d/%02d/%02d-%02d:%02d:%02d-%06d) = %s\n", c[0], c[1], c[2],
             c[4], c[5], c[6], c[7], kx::error_text(status));
  }
  return status;
}
