// The library's simulator connection and the two ways a message travels on
// it: the interface's own exchange through the system's named objects
// (simulator_plain_exchange.cpp), which every simulator answers, and our
// extension's fast channel (transport/extension/), which the connection
// holds only where the simulator announced it. Internal to transport/.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

#include "platform/last_error.h"
#include "platform/named_event.h"
#include "platform/named_mutex.h"
#include "platform/process.h"
#include "platform/shared_section.h"
#include "platform/wait_result.h"
#include "protocol/simulator_interface.h"
#include "protocol/driver_records.h"
#include "transport/interface/announced_extension.h"

namespace kx::sys {

struct SimulatorConnection {
  std::uint32_t ticket = 0;
  std::atomic<std::int32_t> unit{0};

  std::unique_ptr<platform::SharedSection> map;
  std::unique_ptr<platform::SharedSection> status_map;
  unsigned char* status_view = nullptr;
  std::uint32_t status_size = 0;

  std::unique_ptr<platform::NamedEvent> host_to_device_trigger;
  std::unique_ptr<platform::NamedEvent> host_to_device_ready;
  std::unique_ptr<platform::NamedMutex> host_to_device_mutex;
  unsigned char* host_to_device_area = nullptr;

  // Opened with the others (the interface has them), never used by a client.
  std::unique_ptr<platform::NamedEvent> device_to_host_trigger;
  std::unique_ptr<platform::NamedEvent> device_to_host_ready;
  std::unique_ptr<platform::NamedMutex> device_to_host_mutex;

  // What our simulator announced; null when it announced nothing.
  std::unique_ptr<AnnouncedExtension> extension;
};

// Which mutex results let a message go on.
enum class MutexRule {
  signaled_or_abandoned,  // 'O', 'C' and the 'I' of the I/O control
  signaled_only,          // 'R', 'W' and the 'I' of the post
};

// A read or write: where the host's bytes are and where they go on the device.
struct TransferArgs {
  std::uint64_t address = 0;
  std::uint32_t count = 0;
  std::uint32_t offset_high = 0;
  std::uint32_t offset_low = 0;
};

// One message: its command, and for 'I' the request record (`size` bytes),
// for 'R' / 'W' the transfer.
struct Message {
  std::uint32_t command = 0;
  MutexRule rule = MutexRule::signaled_or_abandoned;
  void* record = nullptr;
  std::uint32_t size = 0;
  const TransferArgs* transfer = nullptr;
};

// Time limits of a message's two waits, in milliseconds (transport/interface/simulator_limits.h).
int simulator_mutex_limit_ms();
int simulator_ready_limit_ms();
// The limit of the wait for the answer to `message`: kNoAnswerLimit
// (transport/answer_limits.h) for a request that is slow by nature on a simulator
// whose liveness is watched, else a number of milliseconds.
int simulator_answer_limit_ms(const SimulatorConnection& c, const Message& message);

// How often a wait looks at the simulator's process.
inline constexpr int kLivenessSliceMs = 100;

// False once an announcing simulator's process has ended (always true for a
// simulator that announced nothing: only the time limits end its waits).
inline bool simulator_alive(const SimulatorConnection& c) {
  return c.extension == nullptr || c.extension->simulator_alive();
}

// Waits in slices (`wait_slice(ms)` waits on the object), checking the
// simulator between them. Returns the object's result, or `failed`
// (last_error kErrorDeviceGone) when the simulator is gone, or `timeout`
// (last_error kErrorTimeout) at the limit (negative: none).
template <typename WaitSlice>
platform::WaitResult wait_for_simulator(const SimulatorConnection& c, WaitSlice wait_slice,
                                        int limit_ms) {
  // The first slice usually ends the wait (every request of a running
  // simulator passes here), so the clock is read only once it ran out: the
  // deadline counts from the start of that slice.
  using Clock = std::chrono::steady_clock;
  platform::WaitResult result = wait_slice(kLivenessSliceMs);
  if (result != platform::WaitResult::timeout) return result;
  const auto deadline = Clock::now() + std::chrono::milliseconds(limit_ms - kLivenessSliceMs);
  for (;;) {
    if (!simulator_alive(c)) {
      platform::set_last_error(platform::kErrorDeviceGone);
      return platform::WaitResult::failed;
    }
    if (limit_ms >= 0 && Clock::now() >= deadline) {
      platform::set_last_error(platform::kErrorTimeout);
      return platform::WaitResult::timeout;
    }
    result = wait_slice(kLivenessSliceMs);
    if (result != platform::WaitResult::timeout) return result;
  }
}

// Takes the lock of a message's path (the interface's mutex or the fast
// channel's lock) under the message's rule; false (nothing held) when the
// message may not go on.
template <typename Lock>
bool take_lock(const SimulatorConnection& c, Lock& lock, MutexRule rule) {
  const platform::WaitResult taken = wait_for_simulator(
      c, [&](int ms) { return lock.wait(ms); }, simulator_mutex_limit_ms());
  const bool owned =
      taken == platform::WaitResult::signaled || taken == platform::WaitResult::abandoned;
  if (!owned) return false;
  if (taken == platform::WaitResult::abandoned && rule == MutexRule::signaled_only) {
    // The ownership came with the wait; hand it back untouched.
    lock.release();
    return false;
  }
  return true;
}

// Writes the words of a message's header at the interface's offsets with
// `store(offset, value)`: the sender, the connection's ticket and unit, and
// for a read or write its transfer.
template <typename Store>
void store_header(const SimulatorConnection& c, const Message& m, Store store) {
  namespace sim = kx::simulator;
  store(sim::kCommandOffset, m.command);
  store(sim::kProcessIdOffset, platform::process_id());
  store(sim::kThreadIdOffset, platform::thread_id());
  store(sim::kTicketOffset, c.ticket);
  store(sim::kUnitOffset, static_cast<std::uint32_t>(c.unit.load(std::memory_order_relaxed)));
  store(sim::kReservedOffset, 0u);
  if (m.transfer != nullptr) {
    store(sim::kAddressHighOffset, kx::wire::address_high(m.transfer->address));
    store(sim::kAddressLowOffset, kx::wire::address_low(m.transfer->address));
    store(sim::kCountOffset, m.transfer->count);
    store(sim::kDeviceOffsetHighOffset, m.transfer->offset_high);
    store(sim::kDeviceOffsetLowOffset, m.transfer->offset_low);
  }
}

// Sends `message` through the interface's own objects. Answers 0 when the
// simulator answered (for 'I' the record holds the reply; for the others the
// announced result word, else 0), or KX_ERROR_TRANSFER when the message was
// not sent or not answered.
int plain_exchange(SimulatorConnection& c, const Message& message);

// Takes the reply to an answered `message` from the words of its header
// (`header`, at the interface's offsets) and its record (`record`): for 'I'
// copies the record back with the length that was sent (the caller's size
// word stays as the caller wrote it) and answers 0; for the others answers
// `result` (the result word, or 0 where there is none) and, after a
// successful 'O', takes the new ticket.
int take_reply(SimulatorConnection& c, const Message& message, const unsigned char* header,
               const unsigned char* record, int result);

}  // namespace kx::sys
