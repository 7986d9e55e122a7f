// The request path shared by kx_driver_request, the open request and the
// posted pair: one I/O control on a slot's overlapped record, with the
// completion taken when the driver answers later.
#pragma once

#include <cstdint>

#include "handle/handle.h"

namespace kx::sys {

// Source name that the transport's assertion and error reports print.
inline constexpr const char* kTransportSourceName = "dedoda/kx_sys";

// How many times a sleeping driver is asked, and how long between.
inline constexpr int kSleepingAttempts = 150;
inline constexpr int kSleepingPauseMicroseconds = 100000;

// Sends `record` (its size word gives both lengths) with I/O control 0x103 on
// `ov` and returns the call's result: the status word when the driver
// answered at once; when it answered later the status word with -1 read as
// KX_OK; KX_ERROR_IOCTL_FAILED (with an error report) when the I/O control or
// the wait for its completion failed. One attempt; no lock taken.
int send_request(kx_handle* kx, void* record, platform::Overlapped* ov);

}  // namespace kx::sys
