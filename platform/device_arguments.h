// The argument rules of device_io_control, the same on every system.
// Internal to the platform layer.
#pragma once

#include <cstdint>

#include "platform/device.h"
#include "platform/last_error.h"

namespace platform::detail {

// 0 when a request with these arguments may start; otherwise the error it
// fails with (kErrorInvalidParameter: a size above kMaxRecordSize, no record
// for a non-zero size, or `ov` still busy with another request). Never blocks.
inline std::uint32_t request_argument_error(const void* record, std::uint32_t in_size, std::uint32_t out_size,
                                            const Overlapped* ov) {
  if (in_size > kMaxRecordSize || out_size > kMaxRecordSize) return kErrorInvalidParameter;
  if (record == nullptr && (in_size | out_size) != 0) return kErrorInvalidParameter;
  if (ov != nullptr && ov->slot >= 0 && ov->internal == kStatusPending) return kErrorInvalidParameter;
  return 0;
}

}  // namespace platform::detail
