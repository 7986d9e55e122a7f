// kx_query: one 32-bit value named by a query code. The library answers its
// own version itself and tells whether another query is available by running
// it; every other code goes to the driver unchanged.
#include "commands/request_init.h"
#include "dedoda.h"
#include "diag/error_text.h"
#include "handle/handle.h"

extern "C" KX_API int kx_query(kx_handle* kx, int code, int parameter, int* presult) {
  if (kx == nullptr) return KX_ERROR_KXNULL;
  int status = kx::sys::check_handle(kx);
  int value = 0;
  if (status == KX_OK) {
    switch (code) {
      case KX_QUERY_VERSION_DEDODA:
        value = KX_LIBRARY_VERSION;
        break;
      case KX_QUERY_VALUE_AVAILABLE:
        // The inner query is traced by its own rules; only "not implemented"
        // counts as unavailable.
        value = kx_query(kx, parameter, 0, nullptr) == KX_ERROR_NOTIMPLEMENTED ? 0 : 1;
        break;
      default: {
        auto request = kx::commands::zeroed_request<kx::wire::morvantex_query>();
        request.query = code;
        request.parameter = parameter;
        status = kx_driver_request(kx, KX_QUERY_REQUEST, &request);
        value = request.value;
        break;
      }
    }
    if (presult != nullptr) *presult = value;
  }
  if (kx::sys::trace_wanted(kx, status)) {
    kx_trace(kx, "kx_query(kx,cmd=%d/%s,par=%d,*presult=%d/%08x) = %s\n", code, kx_query_name(code),
             parameter, value, static_cast<unsigned>(value), kx::error_text(status));
  }
  return status;
}
