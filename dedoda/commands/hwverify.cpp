// kx_hwverify: the driver's hardware verification words.
#include "commands/request_init.h"
#include "dedoda.h"
#include "diag/error_text.h"
#include "handle/handle.h"

extern "C" KX_API int kx_hwverify(kx_handle* kx, int* result) {
  if (kx == nullptr) return KX_ERROR_KXNULL;
  int status = kx::sys::check_handle(kx);
  if (status == KX_OK && result == nullptr) status = KX_ERROR_PARAMETER;
  if (status == KX_OK) {
    auto request = kx::commands::zeroed_request<kx::wire::morvantex_hwverify>();
    status = kx_driver_request(kx, KX_HWVERIFY_REQUEST, &request);
    // Delivered whatever the result: word 0 marks the record as filled.
    result[0] = 1;
    for (int i = 0; i < 5; ++i) result[i + 1] = static_cast<int>(request.result[i]);
  }
  if (kx::sys::trace_wanted(kx, status))
    kx_trace(kx, "kx_hwverify(kx,) = %s\n", kx::error_text(status));
  return status;
}
