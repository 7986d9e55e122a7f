// Win32 only: a device made from a handle that is already open, for the
// tests of the device calls where no board driver is installed. A named
// pipe's handle takes control requests that stay pending until the other end
// acts (a listen request until a client connects, a transceive until the
// server writes its reply into the caller's buffer), which is how a board's
// driver answers a slow request.
#pragma once

#include "platform/device.h"

namespace platform::win32 {

// Wraps `handle` (opened with FILE_FLAG_OVERLAPPED) as device_open wraps a
// driver's device; the device owns the handle from then on and device_close
// closes it. Null with last_error() when it cannot.
Device* device_from_handle(void* handle);

}  // namespace platform::win32
