// Layout of a device endpoint file, shared by the client (device.cpp) and the
// server (sim/device/posix/device_server.cpp).
//
// The file holds a header and kSlotCount request slots. A client claims the
// lowest free slot, copies its record in, marks the slot submitted and rings
// the doorbell only when the server sleeps. The server watches the state
// words of the slots in use (below `high_water`), answers each request in
// place (done, or pending and done later) and wakes the client only when it
// sleeps on the slot's state word. So a request moves the slot's first cache
// line to the server and back, and nothing else; both sides spin briefly
// before they sleep, so a busy channel makes no system call at all.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/device.h"

namespace platform::detail {

inline constexpr std::uint32_t kEndpointMagic = 0x4B584450;  // "KXDP"
inline constexpr std::uint32_t kEndpointVersion = 2;         // 2: cancels marked in the slot
inline constexpr std::uint32_t kSlotCount = 64;

// Slot state word: the state in the low byte, kSlotWaiterBit while the
// client sleeps on the word (whoever changes the state then wakes it), and
// kSlotCancelBit once the client asked to cancel the request. The client sets
// the cancel bit only on a submitted or pending request, and the final answer
// clears it, so it never outlives its request; the slot's bit in the header's
// `cancels` word only tells the server to look.
inline constexpr std::uint32_t kSlotFree = 0;       // nobody's
inline constexpr std::uint32_t kSlotClaimed = 1;    // a client fills it
inline constexpr std::uint32_t kSlotSubmitted = 2;  // waits for the server
inline constexpr std::uint32_t kSlotPending = 3;    // answered "pending"
inline constexpr std::uint32_t kSlotDone = 4;       // final answer in place
inline constexpr std::uint32_t kSlotStateMask = 0xff;
inline constexpr std::uint32_t kSlotWaiterBit = 0x100;
inline constexpr std::uint32_t kSlotCancelBit = 0x200;

struct alignas(64) ChannelSlot {
  std::atomic<std::uint32_t> state;
  std::uint32_t session;  // open that submitted the request
  std::uint32_t control_code;
  std::uint32_t in_size;
  std::uint32_t out_size;
  std::uint32_t bytes;  // reply length (server)
  std::uint32_t error;  // 0, or the request's error (server)
  std::uint32_t reserved;
  std::uint8_t record[kMaxRecordSize];
};

// Owner word: session number in the high half, client process id in the low
// half (0: the endpoint is free). One atomic word ties the two together.
inline std::uint32_t owner_pid(std::uint64_t owner) { return static_cast<std::uint32_t>(owner); }
inline std::uint32_t owner_session(std::uint64_t owner) {
  return static_cast<std::uint32_t>(owner >> 32);
}
inline std::uint64_t make_owner(std::uint32_t session, std::uint32_t pid) {
  return (static_cast<std::uint64_t>(session) << 32) | pid;
}

struct EndpointHeader {
  // Written once by the server before the file appears.
  std::uint32_t magic;
  std::uint32_t version;
  std::uint32_t slot_count;
  std::uint32_t slot_size;
  std::uint32_t server_pid;
  std::uint32_t reserved;
  std::uint64_t server_stamp;  // process_start_stamp of the server
  std::atomic<std::uint32_t> server_stopped;

  // Written by clients only now and then; read by the server while it spins.
  alignas(64) std::atomic<std::uint32_t> high_water;  // slots below it may be in use
  std::atomic<std::uint32_t> doorbell;                // futex word of the sleeping server
  std::atomic<std::uint64_t> cancels;                 // slot bits
  std::atomic<std::int32_t> client_processor;         // where a client last waited for an answer

  // Written by the server only when it goes to sleep and wakes up.
  alignas(64) std::atomic<std::uint32_t> server_sleeping;
  std::atomic<std::int32_t> server_processor;  // where the server last waited

  alignas(64) std::atomic<std::uint64_t> owner;

  alignas(64) ChannelSlot slots[kSlotCount];
};

static_assert(std::atomic<std::uint64_t>::is_always_lock_free);
static_assert(std::atomic<std::int32_t>::is_always_lock_free);

static_assert(std::atomic<std::uint32_t>::is_always_lock_free);
static_assert(sizeof(ChannelSlot) % 64 == 0);

inline constexpr std::size_t kEndpointSize = sizeof(EndpointHeader);

// Marks a filled slot submitted and wakes the server if it sleeps. The store
// and the load of server_sleeping are sequentially consistent, as is the
// server's store of server_sleeping before its last look: either the server
// sees the request before it sleeps, or we see it sleeping and wake it.
void submit_slot(EndpointHeader* header, std::uint32_t index);
// Asks the server to cancel the requests of the slots in `bits`: marks each
// slot's request that is still submitted or pending, then tells the server.
void cancel_slots(EndpointHeader* header, std::uint64_t bits);
// Wakes the server if it sleeps (after a change the server must notice).
void nudge_server(EndpointHeader* header);

// Sets a slot's state and wakes the client sleeping on it, if any. A cancel
// asked for stays asked for while the request goes pending; the final answer
// ends it.
void publish_slot_state(ChannelSlot* slot, std::uint32_t state);

}  // namespace platform::detail
