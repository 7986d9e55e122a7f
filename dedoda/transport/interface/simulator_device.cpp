#include "transport/interface/simulator_device.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "dedoda.h"
#include "platform/device.h"
#include "platform/last_error.h"
#include "protocol/driver_records.h"
#include "transport/interface/simulator_transport.h"

namespace kx::sys {
namespace {

constexpr const char kSimulatorFamily[] = "QMXDriver";

class SimulatorDevice;

// The process's simulator device, or null.
std::atomic<SimulatorDevice*> g_simulator{nullptr};

class SimulatorDevice final : public Transport {
 public:
  explicit SimulatorDevice(SimulatorConnection* connection) : connection_(connection) {}
  ~SimulatorDevice() override {
    simulator_close(connection_);
    SimulatorDevice* self = this;
    g_simulator.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
  }
  SimulatorDevice(const SimulatorDevice&) = delete;
  SimulatorDevice& operator=(const SimulatorDevice&) = delete;

  SimulatorConnection* connection() const { return connection_; }

  // 0x103 is the simulator's I/O control, 0x100 its post, any other code
  // fails; its answer 0 counts as "pending" (false, last error 997) and any
  // other answer as completed at once (true; a failure of the exchange
  // itself is put into the record's status word).
  bool io_control(std::uint32_t control_code, void* record, std::uint32_t, std::uint32_t out_size,
                  std::uint32_t* bytes, platform::Overlapped*) override {
    int answer = KX_ERROR_PROGRAM;
    if (control_code == kx::wire::kIoControlRequest) {
      answer = simulator_io_control(connection_, record);
    } else if (control_code == kx::wire::kIoControlPost) {
      answer = simulator_post(connection_, record);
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
  // Every request is complete when io_control returns; none to cancel.
  bool overlapped_result(platform::Overlapped*, std::uint32_t*, bool) override { return true; }
  bool cancel() override { return true; }
  // The simulator moves the bytes itself (its 'R' / 'W' transfer).
  bool transfer(bool read, void* buffer, std::uint32_t count, std::uint32_t* done,
                platform::Overlapped* ov) override {
    const std::uint64_t offset = ov != nullptr ? ov->offset : 0;
    const int answer =
        simulator_transfer(connection_, read, buffer, count, kx::wire::address_high(offset),
                           kx::wire::address_low(offset));
    if (answer != 0) {
      platform::set_last_error(platform::kErrorInvalidParameter);
      return false;
    }
    if (done != nullptr) *done = count;
    return true;
  }
  std::uint32_t last_error() const override { return platform::kErrorIoPending; }

 private:
  SimulatorConnection* connection_;
};

}  // namespace

bool simulator_index_of(const char* path, int* index) {
  const char* found = std::strstr(path, kSimulatorFamily);
  if (found == nullptr) return false;
  const char* after = found + sizeof kSimulatorFamily - 1;
  *index = *after == 'X' ? -1 : std::atoi(after);
  return true;
}

Transport* open_simulator_device(const char* path) {
  int index = 0;
  if (!simulator_index_of(path, &index) || g_simulator.load(std::memory_order_acquire) != nullptr) {
    return nullptr;
  }
  SimulatorConnection* connection = simulator_open(0, index);
  if (connection == nullptr) return nullptr;
  auto* device = new (std::nothrow) SimulatorDevice(connection);
  if (device == nullptr) {
    simulator_close(connection);
    return nullptr;
  }
  SimulatorDevice* expected = nullptr;
  if (!g_simulator.compare_exchange_strong(expected, device, std::memory_order_acq_rel)) {
    delete device;
    return nullptr;
  }
  return device;
}

SimulatorConnection* simulator_connection_of(Transport* transport) {
  SimulatorDevice* device = g_simulator.load(std::memory_order_acquire);
  if (device == nullptr || transport != device) return nullptr;
  return device->connection();
}

}  // namespace kx::sys
