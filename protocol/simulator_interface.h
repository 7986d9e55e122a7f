// The shared-memory board simulator's names and message layout, shared by
// the library's simulator connection and orvixsim's simulator front.
//
// The simulator publishes two sections and six named objects (every name is
// prefixed with KX_SIM_NAMESPACE by the platform layer). A message goes
// through the host-to-device area of the main section:
//   client: take the host-to-device mutex, write the message, reset the
//           ready event, set the trigger, wait for the ready event, read the
//           reply, release the mutex;
//   simulator: wait for the trigger, reset it, answer the message in place,
//           set the ready event.
// This is the interface that every simulator and client speaks, ours or not.
// The first and the last 0x4000 bytes of the main section carry no messages:
// our own simulator announces its extension there (protocol/simulator_extension.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kx::simulator {

// Object names (before the namespace prefix).
inline constexpr const char* kMapName = "QMXSIMULATOR_MAP";
inline constexpr const char* kStatusMapName = "QMXSIMULATOR_STATUSMAP";
inline constexpr const char* kHostToDeviceTriggerName = "QMXSIMULATOR_HOST2DEVICE_TRIGGER";
inline constexpr const char* kHostToDeviceReadyName = "QMXSIMULATOR_HOST2DEVICE_READY";
inline constexpr const char* kHostToDeviceMutexName = "QMXSIMULATOR_HOST2DEVICE_MUTEX";
inline constexpr const char* kDeviceToHostTriggerName = "QMXSIMULATOR_DEVICE2HOST_TRIGGER";
inline constexpr const char* kDeviceToHostReadyName = "QMXSIMULATOR_DEVICE2HOST_READY";
inline constexpr const char* kDeviceToHostMutexName = "QMXSIMULATOR_DEVICE2HOST_MUTEX";

// Main section geometry.
inline constexpr std::size_t kMapSize = 0x10000;
inline constexpr std::size_t kHostToDeviceOffset = 0x4000;
inline constexpr std::size_t kDeviceToHostOffset = 0x8000;
inline constexpr std::size_t kAreaSize = 0x4000;

// Size of the status section, which also serves as the mapped memory window.
inline constexpr std::size_t kStatusMapSize = 0x100000;

// Message words (byte offsets in an area).
inline constexpr std::size_t kCommandOffset = 0;
inline constexpr std::size_t kProcessIdOffset = 4;
inline constexpr std::size_t kThreadIdOffset = 8;
inline constexpr std::size_t kTicketOffset = 12;  // in the reply to 'O': the new ticket
inline constexpr std::size_t kUnitOffset = 16;
inline constexpr std::size_t kReservedOffset = 20;
// Bytes 24 to 39 are unused by the interface (our extension puts its result
// word there, protocol/simulator_extension.h).
inline constexpr std::size_t kAddressHighOffset = 40;  // 'R'/'W': host buffer address
inline constexpr std::size_t kAddressLowOffset = 44;
inline constexpr std::size_t kCountOffset = 48;  // 'R'/'W': byte count
inline constexpr std::size_t kDeviceOffsetHighOffset = 52;
inline constexpr std::size_t kDeviceOffsetLowOffset = 56;
inline constexpr std::size_t kRecordOffset = 128;  // 'I': the request record

// Largest request record a message carries, and the smallest (its header).
inline constexpr std::uint32_t kMaxRecordSize =
    static_cast<std::uint32_t>(kAreaSize - kRecordOffset);
inline constexpr std::uint32_t kMinRecordSize = 16;
static_assert(kMaxRecordSize == 16256);

// Commands, stored as 32-bit values.
inline constexpr std::uint32_t kCommandOpen = 'O';
inline constexpr std::uint32_t kCommandClose = 'C';
inline constexpr std::uint32_t kCommandIoControl = 'I';
inline constexpr std::uint32_t kCommandRead = 'R';
inline constexpr std::uint32_t kCommandWrite = 'W';

// Reads / writes a 32-bit word of an area.
// The event handshake orders these accesses between the two processes.
inline std::uint32_t load_word(const unsigned char* area, std::size_t offset) {
  std::uint32_t value;
  std::memcpy(&value, area + offset, sizeof value);
  return value;
}
inline void store_word(unsigned char* area, std::size_t offset, std::uint32_t value) {
  std::memcpy(area + offset, &value, sizeof value);
}

}  // namespace kx::simulator
