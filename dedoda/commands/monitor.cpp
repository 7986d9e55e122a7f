// kx_monitorinfo: the driver's monitor information block.
#include <cstring>

#include "commands/request_init.h"
#include "dedoda.h"
#include "diag/error_text.h"
#include "handle/handle.h"

namespace {
// Smallest buffer the call accepts.
constexpr int kMonitorMinimumSize = 128;
}  // namespace

extern "C" KX_API int kx_monitorinfo(kx_handle* kx, int selector, void* buffer, int buffersize) {
  if (kx == nullptr) return KX_ERROR_KXNULL;
  int status = kx::sys::check_handle(kx);
  // Size is checked before the buffer, so a null buffer with a size below 128 reports
  // KX_ERROR_BUFFERSIZE.
  if (status == KX_OK && buffersize < kMonitorMinimumSize) status = KX_ERROR_BUFFERSIZE;
  if (status == KX_OK && buffer == nullptr) status = KX_ERROR_PARAMETER;
  if (status == KX_OK) {
    // The copy is capped at the info block size; the bytes of a larger buffer past that size are
    // left as the caller had them.
    const std::size_t size = static_cast<std::size_t>(buffersize) < kx::wire::kMonitorInfoSize
                                 ? static_cast<std::size_t>(buffersize)
                                 : kx::wire::kMonitorInfoSize;
    auto request = kx::commands::zeroed_request<kx::wire::morvantex_monitor>();
    // The selector goes to the driver unchecked.
    request.selector = selector;
    status = kx_driver_request(kx, KX_MONITOR_REQUEST, &request);
    std::memcpy(buffer, request.info, size);  // delivered whatever the result
  }
  if (kx::sys::trace_wanted(kx, status))
    kx_trace(kx, "kx_monitorinfo(kx,...) = %s\n", kx::error_text(status));
  return status;
}
