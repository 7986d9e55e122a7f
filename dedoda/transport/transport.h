// One way of reaching a board, chosen once when its device is opened
// (transport/device.h): the board driver's device (driver_device.cpp), or the
// shared-memory simulator (interface/simulator_device.cpp), which carries a
// message through our extension's fast channel where the simulator
// announced it. Every device operation of the library goes through this
// interface; the handle holds the open transport.
#pragma once

#include <cstdint>

namespace platform {
struct Overlapped;
}

namespace kx::sys {

class Transport {
 public:
  virtual ~Transport() = default;

  // I/O control with a record sent in place; the meaning of the answer and
  // of `bytes` as platform::device_io_control (false with last error
  // kErrorIoPending: the request completes later).
  virtual bool io_control(std::uint32_t control_code, void* record, std::uint32_t in_size,
                          std::uint32_t out_size, std::uint32_t* bytes,
                          platform::Overlapped* ov) = 0;
  // Waits for (or looks at) the request started on `ov`.
  virtual bool overlapped_result(platform::Overlapped* ov, std::uint32_t* bytes, bool wait) = 0;
  // Cancels the outstanding requests.
  virtual bool cancel() = 0;
  // Moves `count` bytes at the 64-bit offset of `ov` (`read`: from the
  // device into `buffer`).
  virtual bool transfer(bool read, void* buffer, std::uint32_t count, std::uint32_t* done,
                        platform::Overlapped* ov) = 0;
  // The last error of a call of this transport.
  virtual std::uint32_t last_error() const = 0;
};

}  // namespace kx::sys
