// Two information entries that this library keeps only for callers that
// link against them; they do nothing and say so.
#include "dedoda.h"

extern "C" KX_API int kx_info_reserved1(kx_handle* /*kx*/, void* /*spare*/) {
  return KX_ERROR_NOTIMPLEMENTED;
}

extern "C" KX_API int kx_info_reserved2(kx_handle* /*kx*/, void* /*spare*/) {
  return KX_ERROR_NOTIMPLEMENTED;
}
