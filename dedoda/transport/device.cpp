#include "transport/device.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/device.h"
#include "platform/last_error.h"
#include "transport/interface/simulator_transport.h"
#include "protocol/driver_records.h"

namespace kx::sys {
namespace {

// The process's simulator connection, or null.
std::atomic<SimulatorConnection*> g_simulator{nullptr};

constexpr const char kSimulatorFamily[] = "QMXDriver";

SimulatorConnection* as_simulator(DeviceRef device) {
  SimulatorConnection* connection = g_simulator.load(std::memory_order_acquire);
  if (connection != nullptr && device == static_cast<DeviceRef>(connection)) return connection;
  return nullptr;
}

platform::Device* as_platform(DeviceRef device) { return static_cast<platform::Device*>(device); }

}  // namespace

bool simulator_index_of(const char* path, int* index) {
  const char* found = std::strstr(path, kSimulatorFamily);
  if (found == nullptr) return false;
  const char* after = found + sizeof kSimulatorFamily - 1;
  *index = *after == 'X' ? -1 : std::atoi(after);
  return true;
}

DeviceRef device_open(const char* path) {
  // A successful open of a real device leaves the marker alone: it names a
  // connection that another handle of this process may still be using.
  if (platform::Device* device = platform::device_open(path)) return device;
  std::uint32_t error = platform::last_error();
  int index = 0;
  // One simulator connection per process: while the marker names one, the
  // simulator is not asked again (a second connection could not be told
  // apart from a platform device).
  if (simulator_index_of(path, &index) && g_simulator.load(std::memory_order_acquire) == nullptr) {
    if (SimulatorConnection* connection = simulator_open(0, index)) {
      SimulatorConnection* expected = nullptr;
      if (g_simulator.compare_exchange_strong(expected, connection, std::memory_order_acq_rel)) {
        return connection;
      }
      simulator_close(connection);
    }
  }
  platform::set_last_error(error);
  return nullptr;
}

bool is_simulator(DeviceRef device) { return as_simulator(device) != nullptr; }

void device_close(DeviceRef device) {
  if (device == nullptr) return;
  if (SimulatorConnection* connection = as_simulator(device)) {
    simulator_close(connection);
    g_simulator.store(nullptr, std::memory_order_release);
    return;
  }
  platform::device_close(as_platform(device));
}

bool device_io_control(DeviceRef device, std::uint32_t control_code, void* record, std::uint32_t in_size,
                       std::uint32_t out_size, std::uint32_t* bytes, platform::Overlapped* ov) {
  SimulatorConnection* connection = as_simulator(device);
  if (connection == nullptr) {
    return platform::device_io_control(as_platform(device), control_code, record, in_size, out_size, bytes,
                                       ov);
  }
  int answer = KX_ERROR_PROGRAM;
  if (control_code == kx::wire::kIoControlRequest) {
    answer = simulator_io_control(connection, record);
  } else if (control_code == kx::wire::kIoControlPost) {
    answer = simulator_post(connection, record);
  }
  if (answer == 0) {
    platform::set_last_error(platform::kErrorIoPending);
    return false;
  }
  // Completed at once: the caller reads the status word. When the exchange
  // itself failed (refused size, no answer), that failure must not read as
  // the success that a zeroed status word would say.
  auto* header = static_cast<kx::wire::morvantex_header*>(record);
  if (header->status != answer) header->status = answer;
  if (bytes != nullptr) *bytes = out_size;
  return true;
}

bool device_overlapped_result(DeviceRef device, platform::Overlapped* ov, std::uint32_t* bytes, bool wait) {
  if (is_simulator(device)) return true;
  return platform::device_overlapped_result(as_platform(device), ov, bytes, wait);
}

bool device_cancel(DeviceRef device) {
  if (is_simulator(device)) return true;
  return platform::device_cancel(as_platform(device));
}

namespace {

bool transfer(DeviceRef device, bool read, void* buffer, std::uint32_t count, std::uint32_t* done,
              platform::Overlapped* ov) {
  SimulatorConnection* connection = as_simulator(device);
  if (connection == nullptr) {
    platform::set_last_error(platform::kErrorInvalidParameter);
    return false;
  }
  std::uint64_t offset = ov != nullptr ? ov->offset : 0;
  int answer = simulator_transfer(connection, read, buffer, count, kx::wire::address_high(offset),
                                  kx::wire::address_low(offset));
  if (answer != 0) {
    platform::set_last_error(platform::kErrorInvalidParameter);
    return false;
  }
  if (done != nullptr) *done = count;
  return true;
}

}  // namespace

bool device_read(DeviceRef device, void* buffer, std::uint32_t count, std::uint32_t* done,
                 platform::Overlapped* ov) {
  return transfer(device, true, buffer, count, done, ov);
}

bool device_write(DeviceRef device, const void* buffer, std::uint32_t count, std::uint32_t* done,
                  platform::Overlapped* ov) {
  // The simulator reads the bytes out of this process; nothing is written here.
  return transfer(device, false, const_cast<void*>(buffer), count, done, ov);
}

std::uint32_t device_last_error(DeviceRef device) {
  if (is_simulator(device)) return platform::kErrorIoPending;
  return platform::last_error();
}

}  // namespace kx::sys
