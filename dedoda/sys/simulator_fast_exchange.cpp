// A message through our simulator's fast channel (protocol in
// sys/simulator_extension.h): the channel lock, the message and the turn
// word are plain memory of the main section, so a request that the
// simulator answers while both sides run makes no system call at all.
#include <chrono>
#include <cstring>

#include "dedoda.h"
#include "platform/process.h"
#include "platform/wait_policy.h"
#include "sys/simulator_connection.h"
#include "wire/kx_wire.h"

namespace kx::sys {

namespace sim = kx::simulator;

namespace {

// Waits until `ready()`, spinning first (the simulator usually answers
// within a microsecond), then sleeping with the flag-and-recheck protocol,
// looking at the simulator's process between slices. False at the limit
// (negative: none; last_error kErrorTimeout) or when the simulator is gone
// (kErrorDeviceGone).
template <typename Ready>
bool wait_for_turn(SimulatorConnection& c, Ready ready, int limit_ms) {
  for (int look = 0; look < sim::kQuickLooks; ++look) {
    platform::detail::cpu_relax();
    if (ready()) return true;
  }
  sim::ChannelProcessors* processors = c.channel.processors();
  if (platform::detail::spin_until(ready, [&] { return processors->server.load(std::memory_order_relaxed); },
                                   &processors->client)) {
    return true;
  }
  sim::ChannelTurn* turn = c.channel.turn();
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(limit_ms);
  for (;;) {
    turn->client_sleeping.store(1, std::memory_order_seq_cst);
    const std::uint32_t seen = turn->turn.load(std::memory_order_seq_cst);
    if (ready()) {
      turn->client_sleeping.store(0, std::memory_order_relaxed);
      return true;
    }
    c.client_wake->sleep(&turn->turn, seen, kLivenessSliceMs);
    turn->client_sleeping.store(0, std::memory_order_relaxed);
    if (ready()) return true;
    if (!simulator_alive(c)) {
      platform::set_last_error(platform::kErrorDeviceGone);
      return false;
    }
    if (limit_ms >= 0 && Clock::now() >= deadline) {
      platform::set_last_error(platform::kErrorTimeout);
      return false;
    }
  }
}

void put(unsigned char* header, std::size_t offset, std::uint32_t value) {
  if (sim::load_word(header, offset) != value) sim::store_word(header, offset, value);
}

}  // namespace

bool join_fast_channel(SimulatorConnection& c) {
  c.channel = sim::channel_of(c.map->data());
  c.channel_lock = platform::SharedLock::open(c.channel.lock(), sim::kChannelLockName);
  c.server_wake = platform::WordWake::open(sim::kChannelServerWakeName);
  c.client_wake = platform::WordWake::open(sim::kChannelClientWakeName);
  if (c.channel_lock && c.server_wake && c.client_wake) return true;
  c.channel = sim::ChannelView{nullptr};
  c.channel_lock.reset();
  c.server_wake.reset();
  c.client_wake.reset();
  return false;
}

int fast_exchange(SimulatorConnection& c, const Message& m) {
  platform::SharedLock& lock = *c.channel_lock;
  const platform::WaitResult taken =
      wait_for_simulator(c, [&](int ms) { return lock.wait(ms); }, simulator_mutex_limit_ms());
  if (taken == platform::WaitResult::timeout) {
    c.channel_given_up.store(true, std::memory_order_relaxed);
    return plain_exchange(c, m);
  }
  const bool owned = taken == platform::WaitResult::signaled || taken == platform::WaitResult::abandoned;
  if (!owned) return KX_ERROR_TRANSFER;
  if (taken == platform::WaitResult::abandoned && m.rule == MutexRule::signaled_only) {
    lock.release();
    return KX_ERROR_TRANSFER;
  }

  sim::ChannelTurn* turn = c.channel.turn();
  // A message that an earlier sender left in the simulator's hands (it died
  // or gave up after the simulator claimed it) is answered first, so that
  // its late answer never mixes with this message.
  const int ready_limit = simulator_ready_limit_ms();
  std::uint32_t last = turn->turn.load(std::memory_order_acquire);
  if (!sim::turn_settled(last)) {
    if (!wait_for_turn(c, [&] { return sim::turn_settled(turn->turn.load(std::memory_order_acquire)); },
                       ready_limit)) {
      lock.release();
      return KX_ERROR_TRANSFER;
    }
    last = turn->turn.load(std::memory_order_acquire);
  }

  unsigned char* header = c.channel.header();
  put(header, sim::kCommandOffset, m.command);
  put(header, sim::kProcessIdOffset, platform::process_id());
  put(header, sim::kThreadIdOffset, platform::thread_id());
  put(header, sim::kTicketOffset, c.ticket);
  put(header, sim::kUnitOffset, static_cast<std::uint32_t>(c.unit.load(std::memory_order_relaxed)));
  put(header, sim::kReservedOffset, static_cast<std::uint32_t>(c.reserved));
  if (m.record != nullptr) {
    sim::copy_changed(c.channel.record(), static_cast<const unsigned char*>(m.record), m.size);
  } else {
    sim::store_word(header, sim::kResultOffset, KX_ERROR_TRANSFER);
  }
  if (m.transfer != nullptr) {
    put(header, sim::kAddressHighOffset, kx::wire::address_high(m.transfer->address));
    put(header, sim::kAddressLowOffset, kx::wire::address_low(m.transfer->address));
    put(header, sim::kCountOffset, m.transfer->count);
    put(header, sim::kDeviceOffsetHighOffset, m.transfer->offset_high);
    put(header, sim::kDeviceOffsetLowOffset, m.transfer->offset_low);
  }

  const std::uint32_t posted = sim::next_post(last);
  const std::uint32_t answered_turn = sim::with_state(posted, sim::kTurnAnswered);
  turn->turn.store(posted, std::memory_order_seq_cst);
  if (turn->server_sleeping.load(std::memory_order_seq_cst) != 0) c.server_wake->wake(&turn->turn);
  auto is_answered = [&] { return turn->turn.load(std::memory_order_acquire) == answered_turn; };
  bool answered = wait_for_turn(c, is_answered, simulator_answer_limit_ms(c, m));
  if (!answered && m.transfer != nullptr) {
    // A read or write is withdrawn unless the simulator claimed it already;
    // a claimed one moves bytes of this process's memory, so its end is
    // waited for as long as the simulator lives, and it never writes into a
    // buffer the caller has moved on from. (Any other message stays posted:
    // its late answer goes into the channel, which the next sender waits
    // for.)
    std::uint32_t expected = posted;
    if (!turn->turn.compare_exchange_strong(expected, sim::with_state(posted, sim::kTurnWithdrawn),
                                            std::memory_order_acq_rel)) {
      answered = expected == answered_turn;
      while (!answered && simulator_alive(c)) answered = wait_for_turn(c, is_answered, kLivenessSliceMs * 10);
    }
  }

  const int answer = answered ? take_reply(c, m, header, c.channel.record(), true) : KX_ERROR_TRANSFER;
  lock.release();
  return answer;
}

}  // namespace kx::sys
