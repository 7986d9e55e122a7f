// The device calls of the library: device_open chooses the transport once
// (the board driver's device, else the shared-memory simulator that the path
// reaches), and every later call goes to that transport (transport.h).
#pragma once

#include <cstdint>

#include "handle/handle.h"
#include "transport/transport.h"

namespace platform {
struct Overlapped;
}

namespace kx::sys {

// Opens a device path such as "\\.\QMXDriver0". On success the reference is
// the driver's device. On failure, for a path containing "QMXDriver" the
// simulator is tried with the index after it (-1 when an "X" follows); if it
// connects, it is returned. Otherwise nullptr, with the device's own error as
// the last error. Blocks briefly.
DeviceRef device_open(const char* path);

// Closes a device (cancelling its outstanding requests first), or ends the
// simulator connection. Null does nothing.
void device_close(DeviceRef device);

// True when `device` is the process's simulator connection.
bool is_simulator(DeviceRef device);

// The transport behind `device`; for a null device, one whose every call
// fails as a null platform device does.
Transport& transport_of(DeviceRef device);

// I/O control with a record sent in place. Driver device: as
// platform::device_io_control. Simulator: 0x103 is its I/O control, 0x100 its
// post, any other code fails; its answer 0 counts as "pending" (false, last
// error 997) and any other answer as completed at once (true; a failure of
// the exchange itself is put into the record's status word).
inline bool device_io_control(DeviceRef device, std::uint32_t control_code, void* record,
                              std::uint32_t in_size, std::uint32_t out_size, std::uint32_t* bytes,
                              platform::Overlapped* ov) {
  return transport_of(device).io_control(control_code, record, in_size, out_size, bytes, ov);
}

// Waits for (or looks at) the request started on `ov`. The simulator's
// requests are complete when device_io_control returns: true, nothing done.
inline bool device_overlapped_result(DeviceRef device, platform::Overlapped* ov,
                                     std::uint32_t* bytes, bool wait) {
  return transport_of(device).overlapped_result(ov, bytes, wait);
}

// Cancels the outstanding requests of a driver device; the simulator has
// none to cancel.
inline bool device_cancel(DeviceRef device) { return transport_of(device).cancel(); }

// Reads / writes `count` bytes at the 64-bit offset of `ov`. Only the
// simulator moves data this way (its 'R' / 'W' transfer); a driver device
// refuses with kErrorInvalidParameter.
inline bool device_read(DeviceRef device, void* buffer, std::uint32_t count, std::uint32_t* done,
                        platform::Overlapped* ov) {
  return transport_of(device).transfer(true, buffer, count, done, ov);
}
inline bool device_write(DeviceRef device, const void* buffer, std::uint32_t count,
                         std::uint32_t* done, platform::Overlapped* ov) {
  // The simulator reads the bytes out of this process; nothing is written here.
  return transport_of(device).transfer(false, const_cast<void*>(buffer), count, done, ov);
}

// The last error of a device call: the thread's error word for a driver
// device, always kErrorIoPending for the simulator.
inline std::uint32_t device_last_error(DeviceRef device) {
  return transport_of(device).last_error();
}

}  // namespace kx::sys
