// The board driver's device as a transport (platform/device.h).
#pragma once

#include "transport/transport.h"

namespace kx::sys {

// Opens a device path such as "\\.\QMXDriver0"; nullptr with the device's
// own error as the last error.
Transport* open_driver_device(const char* path);

// Stands in for a handle that has no device: every call fails as the
// platform layer fails it for a null device (kErrorInvalidHandle).
Transport& no_device();

}  // namespace kx::sys
