// Device endpoints of our own (the stand-in for the boards' kernel driver)
// exist only on the other systems: here a device path belongs to the board's
// driver. Every call reports kErrorNotSupported.
#include "sim/device/device_server.h"

#include "platform/last_error.h"

namespace platform {

bool device_endpoints_supported() { return false; }

bool make_endpoint_folder(const std::string& /*dir*/) {
  set_last_error(kErrorNotSupported);
  return false;
}

struct DeviceServer::State {};

DeviceServer::DeviceServer(std::unique_ptr<State> state) : state_(std::move(state)) {}

DeviceServer::~DeviceServer() = default;

std::unique_ptr<DeviceServer> DeviceServer::create(std::string_view /*path*/) {
  set_last_error(kErrorNotSupported);
  return nullptr;
}

void DeviceServer::serve(DeviceHandler& /*handler*/, const std::atomic<bool>* /*stop*/) {}

int DeviceServer::serve_once(DeviceHandler& /*handler*/, int /*timeout_ms*/) { return 0; }

void DeviceServer::request_stop() {}

bool DeviceServer::complete(std::uint64_t /*id*/, std::uint32_t /*bytes*/,
                            std::uint32_t /*error*/) {
  set_last_error(kErrorNotSupported);
  return false;
}

std::uint8_t* DeviceServer::pending_record(std::uint64_t /*id*/) { return nullptr; }

}  // namespace platform
