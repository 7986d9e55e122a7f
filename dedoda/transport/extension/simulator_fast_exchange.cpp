// A message through our simulator's fast channel (protocol in
// protocol/simulator_extension.h): the channel lock, the message and the turn
// word are plain memory of the main section, so a request that the
// simulator answers while both sides run makes no system call at all.
#include <chrono>
#include <cstring>

#include "dedoda.h"
#include "platform/wait_policy.h"
#include "transport/extension/simulator_extension.h"
#include "transport/interface/simulator_connection.h"

namespace kx::sys {

namespace sim = kx::simulator;

namespace {

// Waits until `ready()`, spinning first (the simulator usually answers
// within a microsecond), then sleeping with the flag-and-recheck protocol,
// looking at the simulator's process between slices. False at the limit
// that `limit_ms()` gives (negative: none; last_error kErrorTimeout) or when
// the simulator is gone (kErrorDeviceGone). The limit is asked for only once
// the spin is over: a request that a running simulator answers never needs it.
template <typename Ready, typename Limit>
bool wait_for_turn(const SimulatorConnection& c, const SimulatorExtension& x, Ready ready,
                   Limit limit_ms) {
  for (int look = 0; look < sim::kQuickLooks; ++look) {
    platform::detail::cpu_relax();
    if (ready()) return true;
  }
  sim::ChannelProcessors* processors = x.channel.processors();
  if (platform::detail::spin_until(
          ready, [&] { return processors->server.load(std::memory_order_relaxed); },
          &processors->client)) {
    return true;
  }
  // Then sleeps in slices: sets the flag, looks once more, sleeps on the
  // turn word.
  sim::ChannelTurn* turn = x.channel.turn();
  auto sleep_slice = [&](int ms) {
    turn->client_sleeping.store(1, std::memory_order_seq_cst);
    const std::uint32_t seen = turn->turn.load(std::memory_order_seq_cst);
    if (!ready()) x.client_wake->sleep(&turn->turn, seen, ms);
    turn->client_sleeping.store(0, std::memory_order_relaxed);
    return ready() ? platform::WaitResult::signaled : platform::WaitResult::timeout;
  };
  return wait_for_simulator(c, sleep_slice, limit_ms()) == platform::WaitResult::signaled;
}

void put(unsigned char* header, std::size_t offset, std::uint32_t value) {
  if (sim::load_word(header, offset) != value) sim::store_word(header, offset, value);
}

}  // namespace

bool SimulatorExtension::join_fast_channel() {
  if (!channel_offered) return false;
  channel = sim::channel_of(view);
  channel_lock = platform::SharedLock::open(channel.lock(), sim::kChannelLockName);
  server_wake = platform::WordWake::open(sim::kChannelServerWakeName);
  client_wake = platform::WordWake::open(sim::kChannelClientWakeName);
  if (channel_lock && server_wake && client_wake) return true;
  channel = sim::ChannelView{nullptr};
  channel_lock.reset();
  server_wake.reset();
  client_wake.reset();
  return false;
}

int SimulatorExtension::exchange(SimulatorConnection& c, const Message& m) {
  platform::SharedLock& lock = *channel_lock;
  platform::set_last_error(0);
  if (!take_lock(c, lock, m.rule)) {
    if (platform::last_error() != platform::kErrorTimeout) return KX_ERROR_TRANSFER;
    // Not had within the limit: this message and the later ones go through
    // the interface's exchange.
    channel_given_up.store(true, std::memory_order_relaxed);
    return plain_exchange(c, m);
  }

  sim::ChannelTurn* turn = channel.turn();
  // A message that an earlier sender left in the simulator's hands (it died
  // or gave up after the simulator claimed it) is answered first, so that
  // its late answer never mixes with this message.
  std::uint32_t last = turn->turn.load(std::memory_order_acquire);
  if (!sim::turn_settled(last)) {
    if (!wait_for_turn(
            c, *this, [&] { return sim::turn_settled(turn->turn.load(std::memory_order_acquire)); },
            simulator_ready_limit_ms)) {
      lock.release();
      return KX_ERROR_TRANSFER;
    }
    last = turn->turn.load(std::memory_order_acquire);
  }

  unsigned char* header = channel.header();
  store_header(c, m,
               [header](std::size_t offset, std::uint32_t value) { put(header, offset, value); });
  if (m.record != nullptr) {
    sim::put_record(channel.record(), static_cast<const unsigned char*>(m.record), m.size);
  } else {
    sim::store_word(header, sim::kResultOffset, KX_ERROR_TRANSFER);
  }

  const std::uint32_t posted = sim::next_post(last);
  const std::uint32_t answered_turn = sim::with_state(posted, sim::kTurnAnswered);
  turn->turn.store(posted, std::memory_order_seq_cst);
  if (turn->server_sleeping.load(std::memory_order_seq_cst) != 0) server_wake->wake(&turn->turn);
  auto is_answered = [&] { return turn->turn.load(std::memory_order_acquire) == answered_turn; };
  bool answered =
      wait_for_turn(c, *this, is_answered, [&] { return simulator_answer_limit_ms(c, m); });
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
      while (!answered && simulator_alive()) {
        answered = wait_for_turn(c, *this, is_answered, [] { return kLivenessSliceMs * 10; });
      }
    }
  }

  const int answer =
      answered ? take_reply(c, m, header, channel.record(), result(header)) : KX_ERROR_TRANSFER;
  lock.release();
  return answer;
}

}  // namespace kx::sys
