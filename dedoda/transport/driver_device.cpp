/*
 * Wraps an opened platform driver device as a Transport that owns it and closes it when deleted.
 * Each call forwards to the matching platform device function, and data transfers are refused. A
 * shared instance holding a null device stands in for handles that have no device.
 */
#include "transport/driver_device.h"

#include <new>

#include "platform/device.h"
#include "platform/last_error.h"

namespace kx::sys {
namespace {

class DriverDevice final : public Transport {
 public:
  explicit DriverDevice(platform::Device* device) : device_(device) {}
  ~DriverDevice() override {
    if (device_ != nullptr) platform::device_close(device_);
  }
  DriverDevice(const DriverDevice&) = delete;
  DriverDevice& operator=(const DriverDevice&) = delete;

  bool io_control(std::uint32_t control_code, void* record, std::uint32_t in_size,
                  std::uint32_t out_size, std::uint32_t* bytes, platform::Overlapped* ov) override {
    return platform::device_io_control(device_, control_code, record, in_size, out_size, bytes, ov);
  }
  bool overlapped_result(platform::Overlapped* ov, std::uint32_t* bytes, bool wait) override {
    return platform::device_overlapped_result(device_, ov, bytes, wait);
  }
  bool cancel() override { return platform::device_cancel(device_); }
  // The driver moves no data this way.
  bool transfer(bool, void*, std::uint32_t, std::uint32_t*, platform::Overlapped*) override {
    // Fails as a platform call does, so callers read the reason through last_error().
    platform::set_last_error(platform::kErrorInvalidParameter);
    return false;
  }
  std::uint32_t last_error() const override { return platform::last_error(); }

 private:
  platform::Device* device_;
};

}  // namespace

Transport& no_device() {
  // A function-local static, built on first use and shared by every caller, so no handle ever owns
  // or deletes it.
  static DriverDevice none(nullptr);
  return none;
}

Transport* open_driver_device(const char* path) {
  platform::Device* device = platform::device_open(path);
  if (device == nullptr) return nullptr;
  // On allocation failure the device is closed here, since no wrapper exists to own it, and the
  // failure reads as out of memory.
  auto* transport = new (std::nothrow) DriverDevice(device);
  if (transport == nullptr) {
    platform::device_close(device);
    platform::set_last_error(platform::kErrorNotEnoughMemory);
  }
  return transport;
}

}  // namespace kx::sys
