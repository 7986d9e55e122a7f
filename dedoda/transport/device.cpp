#include "transport/device.h"

#include "platform/last_error.h"
#include "transport/driver_device.h"
#include "transport/interface/simulator_device.h"

namespace kx::sys {

DeviceRef device_open(const char* path) {
  if (Transport* device = open_driver_device(path)) return device;
  // Saved so that a failed simulator attempt cannot replace the driver device's own error.
  const std::uint32_t error = platform::last_error();
  if (Transport* simulator = open_simulator_device(path)) return simulator;
  platform::set_last_error(error);
  return nullptr;
}

void device_close(DeviceRef device) { delete device; }

Transport& transport_of(DeviceRef device) { return device != nullptr ? *device : no_device(); }

bool is_simulator(DeviceRef device) { return simulator_connection_of(device) != nullptr; }

}  // namespace kx::sys
