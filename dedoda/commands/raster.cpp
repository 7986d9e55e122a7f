// kx_raster_status: one raster definition and the number of rasters.
#include <cstring>

#include "commands/request_init.h"
#include "dedoda.h"
#include "diag/error_text.h"
#include "handle/handle.h"

extern "C" KX_API int kx_raster_status(kx_handle* kx, int rasterid, void* raster, int rastersize,
                                       int* nrasters, int /*spare*/) {
  if (kx == nullptr) return KX_ERROR_KXNULL;
  auto request = kx::commands::zeroed_request<kx::wire::morvantex_raster>();
  int status = kx::sys::check_handle(kx);
  if (status == KX_OK && raster == nullptr) status = KX_ERROR_PARAMETER;
  if (status == KX_OK) {
    request.rasterid = rasterid;
    request.reserved24 = 0;
    status = kx_driver_request(kx, KX_RASTER_REQUEST, &request);
    // Delivered whatever the result. A buffer larger than the definition gets
    // zeros past it; a negative size takes nothing.
    auto* out = static_cast<unsigned char*>(raster);
    std::size_t size = rastersize > 0 ? static_cast<std::size_t>(rastersize) : 0;
    if (size > kx::wire::kRasterDefinitionSize) {
      std::memset(out + kx::wire::kRasterDefinitionSize, 0, size - kx::wire::kRasterDefinitionSize);
      size = kx::wire::kRasterDefinitionSize;
    }
    std::memcpy(out, request.definition, size);
    if (nrasters != nullptr) *nrasters = request.nrasters;
  }
  if (kx::sys::trace_wanted(kx, status)) {
    kx_trace(kx, "kx_raster_status(kx,rasterid=%d,raster,rastersize,nrasters=%d,spare) = %s\n",
             rasterid, request.nrasters, kx::error_text(status));
  }
  return status;
}
