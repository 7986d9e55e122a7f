// The device wrappers: every device operation of the library goes through
// these, which send it either to the board driver's device (platform layer)
// or, when the device is the process's simulator connection, to the
// shared-memory simulator.
//
// One process-wide marker names the simulator connection, if any; a device
// reference equal to it is the simulator, any other is a platform device.
#pragma once

#include <cstdint>

#include "handle/handle.h"

namespace platform {
struct Overlapped;
}

namespace kx::sys {

// Opens a device path such as "\\.\QMXDriver0". On success the reference is
// a platform device. On failure, for a path containing "QMXDriver" the
// simulator is tried with the index after it (-1 when an "X" follows); if it
// connects, the marker names the connection and it is returned. Otherwise
// nullptr, with the device's own error as the last error. Blocks briefly.
DeviceRef device_open(const char* path);

// Closes a device (cancelling its outstanding requests first), or ends the
// simulator connection and clears the marker.
// Null does nothing.
void device_close(DeviceRef device);

// True when `device` is the process's simulator connection.
bool is_simulator(DeviceRef device);

// I/O control with a record sent in place. Platform device: as
// platform::device_io_control. Simulator: 0x103 is its I/O control, 0x100 its
// post, any other code fails; its answer 0 counts as "pending" (false, last
// error 997) and any other answer as completed at once (true; a failure of
// the exchange itself is put into the record's status word).
bool device_io_control(DeviceRef device, std::uint32_t control_code, void* record, std::uint32_t in_size,
                       std::uint32_t out_size, std::uint32_t* bytes, platform::Overlapped* ov);

// Waits for (or looks at) the request started on `ov`. The simulator's
// requests are complete when device_io_control returns: true, nothing done.
bool device_overlapped_result(DeviceRef device, platform::Overlapped* ov, std::uint32_t* bytes, bool wait);

// Cancels the outstanding requests of a platform device; the simulator has
// none to cancel.
bool device_cancel(DeviceRef device);

// Reads / writes `count` bytes at the 64-bit offset of `ov`. Only the
// simulator moves data this way (its 'R' / 'W' transfer); a platform device
// refuses with kErrorInvalidParameter.
bool device_read(DeviceRef device, void* buffer, std::uint32_t count, std::uint32_t* done,
                 platform::Overlapped* ov);
bool device_write(DeviceRef device, const void* buffer, std::uint32_t count, std::uint32_t* done,
                  platform::Overlapped* ov);

// The last error of a device call: the thread's error word for a platform
// device, always kErrorIoPending for the simulator.
std::uint32_t device_last_error(DeviceRef device);

// The simulator index that a device path reaches: the number after
// "QMXDriver" (atoi), -1 when an "X" follows; false when the path does not
// contain "QMXDriver".
bool simulator_index_of(const char* path, int* index);

}  // namespace kx::sys
