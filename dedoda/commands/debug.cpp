// kx_debug, kx_debug_text and kx_debug_signal: commands passed to the
// driver's debug request (18).
#include <cstring>

#include "commands/request_init.h"
#include "dedoda.h"
#include "handle/handle.h"

namespace {

using kx::wire::morvantex_debug;

morvantex_debug debug_request(std::uint32_t subcommand) {
  auto request = kx::commands::zeroed_request<morvantex_debug>();
  request.subcommand = subcommand;
  return request;
}

// Longest text command; the record's zeroed field terminates it.
constexpr std::size_t kDebugTextMax = kx::wire::kDebugTextSize - 1;

// A text that contains "?" or "proxy" is not passed on: the call answers
// KX_OK for it without a request.
bool text_kept_back(const char* text) {
  return std::strchr(text, '?') != nullptr || std::strstr(text, "proxy") != nullptr;
}

}  // namespace

extern "C" KX_API int kx_debug(kx_handle* kx, int subcommand, int value1, int value2, int* result) {
  if (int e = kx::sys::check_handle(kx)) return e;
  auto request = debug_request(static_cast<std::uint32_t>(subcommand));
  request.value1 = static_cast<std::uint32_t>(value1);
  request.value2 = static_cast<std::uint32_t>(value2);
  const int status = kx_driver_request(kx, KX_DEBUG_REQUEST, &request);
  if (result != nullptr) *result = static_cast<int>(request.result);  // also when it failed
  return status;
}

extern "C" KX_API int kx_debug_text(kx_handle* kx, const char* text) {
  if (int e = kx::sys::check_handle(kx)) return e;
  if (text == nullptr) return KX_ERROR_PARAMETER;
  if (text_kept_back(text)) return KX_OK;
  const std::size_t length = std::strlen(text);
  if (length > kDebugTextMax) return KX_ERROR_PARAMETER;
  auto request = debug_request(kx::wire::kDebugText);
  std::memcpy(request.text, text, length);
  return kx_driver_request(kx, KX_DEBUG_REQUEST, &request);
}

extern "C" KX_API int kx_debug_signal(kx_handle* kx) {
  if (int e = kx::sys::check_handle(kx)) return e;
  auto request = debug_request(kx::wire::kDebugSignal);
  return kx_driver_request(kx, KX_DEBUG_REQUEST, &request);
}
