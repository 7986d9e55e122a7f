// kx_block_status: the driver's two block status tables.
#include "commands/request_init.h"
#include "dedoda.h"
#include "handle/handle.h"

namespace {

// Words 1 to 34 of a table; word 0 of the caller's block is left alone.
void copy_table(int* to, const std::uint32_t* from) {
  if (to == nullptr) return;
  for (std::uint32_t i = 1; i < kx::wire::kBlockStatusWords; ++i) to[i] = static_cast<int>(from[i]);
}

}  // namespace

extern "C" KX_API int kx_block_status(kx_handle* kx, int* first, int* second) {
  if (int e = kx::sys::check_handle(kx)) return e;
  auto request = kx::commands::zeroed_request<kx::wire::morvantex_info>();
  const int status = kx_driver_request(kx, KX_INFO_REQUEST, &request);
  if (status == KX_OK) {
    copy_table(first, request.first);    // reply block at 280
    copy_table(second, request.second);  // reply block at 16
  }
  return status;
}
