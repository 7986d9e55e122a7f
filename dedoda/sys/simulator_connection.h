// The library's simulator connection and the two ways a message travels on
// it: the interface's own exchange through the system's named objects
// (simulator_plain_exchange.cpp), which every simulator answers, and our
// extension's fast channel (simulator_fast_exchange.cpp), used only where the
// simulator announces it. Internal to sys/.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

#include "platform/last_error.h"
#include "platform/named_event.h"
#include "platform/named_mutex.h"
#include "platform/shared_lock.h"
#include "platform/shared_section.h"
#include "platform/wait_result.h"
#include "platform/word_wake.h"
#include "sys/simulator_extension.h"

namespace kx::sys {

struct SimulatorConnection {
  int in_use = 0;
  std::uint32_t ticket = 0;
  int variant = 0;
  int index = 0;
  std::atomic<std::int32_t> unit{0};
  std::int32_t reserved = 0;

  std::unique_ptr<platform::SharedSection> map;
  std::unique_ptr<platform::SharedSection> status_map;
  unsigned char* status_view = nullptr;
  std::uint32_t status_size = 0;

  std::unique_ptr<platform::NamedEvent> host_to_device_trigger;
  std::unique_ptr<platform::NamedEvent> host_to_device_ready;
  std::unique_ptr<platform::NamedMutex> host_to_device_mutex;
  unsigned char* host_to_device_area = nullptr;
  std::uint32_t host_to_device_size = 0;

  std::unique_ptr<platform::NamedEvent> device_to_host_trigger;
  std::unique_ptr<platform::NamedEvent> device_to_host_ready;
  std::unique_ptr<platform::NamedMutex> device_to_host_mutex;
  unsigned char* device_to_host_area = nullptr;
  std::uint32_t device_to_host_size = 0;

  // What the simulator announced (all zero when it announced nothing).
  bool extended = false;
  std::uint32_t simulator_pid = 0;
  std::uint64_t simulator_stamp = 0;

  // The fast channel, when the simulator offers it and it could be joined.
  kx::simulator::ChannelView channel{nullptr};
  std::unique_ptr<platform::SharedLock> channel_lock;
  std::unique_ptr<platform::WordWake> server_wake;
  std::unique_ptr<platform::WordWake> client_wake;
  // Set once the channel's lock could not be had within the message limit
  // (a holder that stopped, or one that keeps it very long): from then on
  // this connection's messages take the interface's exchange, so a stopped
  // holder costs one limit, not one per message.
  std::atomic<bool> channel_given_up{false};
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

// Time limits of a message's two waits, in milliseconds (sys/simulator_limits.h).
int simulator_mutex_limit_ms();
int simulator_ready_limit_ms();
// The limit of the wait for the answer to `message`: kNoAnswerLimit
// (sys/answer_limits.h) for a request that is slow by nature on a simulator
// whose liveness is watched, else a number of milliseconds.
int simulator_answer_limit_ms(const SimulatorConnection& c, const Message& message);

// How often a wait looks at the simulator's process.
inline constexpr int kLivenessSliceMs = 100;

// False once an announcing simulator's process has ended (always true for a
// simulator that announced nothing: only the time limits end its waits).
bool simulator_alive(const SimulatorConnection& c);

// Waits in slices (`wait_slice(ms)` waits on the object), checking the
// simulator between them. Returns the object's result, or `failed`
// (last_error kErrorDeviceGone) when the simulator is gone, or `timeout`
// (last_error kErrorTimeout) at the limit (negative: none).
template <typename WaitSlice>
platform::WaitResult wait_for_simulator(const SimulatorConnection& c, WaitSlice wait_slice, int limit_ms) {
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

// Sends `message` through the interface's own objects. Answers 0 when the
// simulator answered (for 'I' the record holds the reply; for the others the
// announced result word, else 0), or KX_ERROR_TRANSFER when the message was
// not sent or not answered.
int plain_exchange(SimulatorConnection& c, const Message& message);

// Takes the reply to an answered `message` from the words of its header
// (`header`, at the interface's offsets) and its record (`record`): for 'I'
// copies the record back with the length that was sent (the caller's size
// word stays as the caller wrote it) and answers 0; for the others answers
// the result word when `has_result` (else 0) and, after a successful 'O',
// takes the new ticket.
int take_reply(SimulatorConnection& c, const Message& message, const unsigned char* header,
               const unsigned char* record, bool has_result);

// Joins the fast channel that the simulator announced; false (and nothing
// joined) when it cannot.
bool join_fast_channel(SimulatorConnection& c);
// Sends `message` through the fast channel; the same answers as plain_exchange.
// Only for records of at most kChannelMaxRecord bytes. When the channel's
// lock is not had within the limit, gives the channel up for the connection
// (channel_given_up) and sends the message through plain_exchange.
int fast_exchange(SimulatorConnection& c, const Message& message);

}  // namespace kx::sys
