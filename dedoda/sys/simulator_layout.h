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
// The first 0x4000 bytes of the main section carry no messages; the
// simulator publishes its presence there (process id and start stamp), so a
// client can tell a running simulator from objects that a crashed one left
// behind, and notices a simulator that dies while it waits.
#pragma once

#include <atomic>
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
inline constexpr std::size_t kPresenceOffset = 0;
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
// The simulator's outcome of an 'O', 'C', 'R' or 'W' message: 0 or a
// KX_ERROR_* code. The client sets it to KX_ERROR_TRANSFER before sending, so
// a message nobody answered never reads as done. ('I' answers in the record's
// own status word.)
inline constexpr std::size_t kResultOffset = 24;
inline constexpr std::size_t kAddressHighOffset = 40;  // 'R'/'W': host buffer address
inline constexpr std::size_t kAddressLowOffset = 44;
inline constexpr std::size_t kCountOffset = 48;        // 'R'/'W': byte count
inline constexpr std::size_t kDeviceOffsetHighOffset = 52;
inline constexpr std::size_t kDeviceOffsetLowOffset = 56;
inline constexpr std::size_t kRecordOffset = 128;      // 'I': the request record

// Largest request record a message carries, and the smallest (its header).
inline constexpr std::uint32_t kMaxRecordSize = static_cast<std::uint32_t>(kAreaSize - kRecordOffset);
inline constexpr std::uint32_t kMinRecordSize = 16;
static_assert(kMaxRecordSize == 16256);

// Commands, stored as 32-bit values.
inline constexpr std::uint32_t kCommandOpen = 'O';
inline constexpr std::uint32_t kCommandClose = 'C';
inline constexpr std::uint32_t kCommandIoControl = 'I';
inline constexpr std::uint32_t kCommandRead = 'R';
inline constexpr std::uint32_t kCommandWrite = 'W';

// Presence block at kPresenceOffset. The simulator writes pid and stamp
// first and the magic word last; it clears the magic word when it stops.
struct Presence {
  std::uint32_t magic;   // kPresenceMagic while a simulator serves
  std::uint32_t pid;     // the simulator's process id
  std::uint64_t stamp;   // platform::process_start_stamp(pid)
};
inline constexpr std::uint32_t kPresenceMagic = 0x4F535631;  // "1VSO"

// Progress words at kProgressOffset, after the presence block: the number of
// messages the simulator took (counted before it resets the trigger) and of
// those it answered (counted after it set the ready event). Equal counts with
// the trigger reset mean that no message is in the simulator's hands, so a
// client that finds the ready event reset (its last sender died or gave up)
// knows whether a late answer may still come.
struct Progress {
  std::atomic<std::uint32_t> taken;
  std::atomic<std::uint32_t> answered;
};
inline constexpr std::size_t kProgressOffset = 64;
static_assert(kProgressOffset >= sizeof(Presence) && kProgressOffset + sizeof(Progress) <= kHostToDeviceOffset);
static_assert(std::atomic<std::uint32_t>::is_always_lock_free);

inline Progress* progress_of(void* map_view) {
  return reinterpret_cast<Progress*>(static_cast<unsigned char*>(map_view) + kProgressOffset);
}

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
