#include "sim/fast_channel/fast_channel_server.h"

#include <cstring>

#include "dedoda.h"
#include "sim/work_wait.h"
#include "platform/wait_policy.h"
#include "protocol/driver_records.h"

namespace orvixsim {

namespace sim = kx::simulator;

namespace {

// How long one sleep for a message lasts before the loop looks at its flags.
constexpr int kIdleSliceMs = 100;
// Idle slices between two looks for clients that died.
constexpr int kSlicesPerCleanup = 10;

// Counts one more; this thread alone writes the word, so no locked step.
void count(std::atomic<std::uint32_t>& word) {
  word.store(word.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

}  // namespace

FastChannelServer::FastChannelServer(void* map_view, SharedBoard& board)
    : channel_(sim::channel_of(map_view)),
      progress_(sim::channel_progress_of(map_view)),
      board_(board) {}

bool FastChannelServer::create(std::string& failed) {
  std::memset(channel_.base, 0, sim::kChannelSize);
  channel_.processors()->server.store(-1, std::memory_order_relaxed);
  channel_.processors()->client.store(-1, std::memory_order_relaxed);
  if (!(lock_ = platform::SharedLock::create(channel_.lock(), sim::kChannelLockName))) {
    failed = sim::kChannelLockName;
    return false;
  }
  if (!(server_wake_ = platform::WordWake::create(sim::kChannelServerWakeName))) {
    failed = sim::kChannelServerWakeName;
    return false;
  }
  if (!(client_wake_ = platform::WordWake::create(sim::kChannelClientWakeName))) {
    failed = sim::kChannelClientWakeName;
    return false;
  }
  return true;
}

bool FastChannelServer::wait_for_message(int slice_ms) {
  sim::ChannelTurn* turn = channel_.turn();
  auto posted = [turn] {
    return sim::turn_state(turn->turn.load(std::memory_order_acquire)) == sim::kTurnPosted;
  };
  for (int look = 0; look < sim::kQuickLooks; ++look) {
    platform::detail::cpu_relax();
    if (posted()) return true;
  }
  sim::ChannelProcessors* processors = channel_.processors();
  if (platform::detail::spin_until(
          posted, [&] { return processors->client.load(std::memory_order_relaxed); },
          &processors->server)) {
    return true;
  }
  turn->server_sleeping.store(1, std::memory_order_seq_cst);
  const std::uint32_t seen = turn->turn.load(std::memory_order_seq_cst);
  if (!posted()) server_wake_->sleep(&turn->turn, seen, slice_ms);
  turn->server_sleeping.store(0, std::memory_order_relaxed);
  return posted();
}

void FastChannelServer::serve(const std::atomic<bool>& stop, const std::atomic<bool>& also_stop) {
  stop_ = &stop;
  sim::ChannelTurn* turn = channel_.turn();
  int idle_slices = 0;
  while (!stop.load(std::memory_order_relaxed) && !also_stop.load(std::memory_order_relaxed)) {
    const std::uint32_t seen = turn->turn.load(std::memory_order_acquire);
    if (sim::turn_state(seen) == sim::kTurnPosted) {
      answer(seen);
      continue;
    }
    if (wait_for_message(kIdleSliceMs)) continue;
    if (++idle_slices >= kSlicesPerCleanup) {
      idle_slices = 0;
      std::lock_guard<std::recursive_mutex> hold(board_.lock());
      board_.messages.forget_dead_clients();
    }
  }
}

void FastChannelServer::answer(std::uint32_t posted) {
  sim::ChannelTurn* turn = channel_.turn();
  count(progress_->taken);
  // Copy the message out: from here on the client's bytes cannot change
  // what the board sees.
  unsigned char* header = channel_.header();
  std::memcpy(message_, header, 64);
  const std::uint32_t command = sim::load_word(message_, sim::kCommandOffset);
  std::uint32_t size = 0;
  if (command == sim::kCommandIoControl) {
    // What the handler reads and writes lies inside the channel: at least
    // the header (where a refusal goes), at most the channel's room, and a
    // size word beyond that room is refused as too large.
    const std::uint32_t claimed = sim::load_word(channel_.record(), 0);
    size = claimed < sim::kMinRecordSize
               ? sim::kMinRecordSize
               : (claimed > sim::kChannelMaxRecord ? sim::kChannelMaxRecord : claimed);
    std::memcpy(message_ + sim::kRecordOffset, channel_.record(), size);
    if (claimed > sim::kChannelMaxRecord)
      sim::store_word(message_ + sim::kRecordOffset, 0, 0xFFFFFFFFu);
  }
  // A read or write moves bytes of the client's own memory: claim it
  // first, and carry it out only when its client has not withdrawn it.
  // Other messages are answered in the channel alone and need no claim: a
  // client that gives up on one leaves it posted, and the next client waits
  // for its answer before it writes the channel.
  if (command == sim::kCommandRead || command == sim::kCommandWrite) {
    std::uint32_t expected = posted;
    if (!turn->turn.compare_exchange_strong(expected, sim::with_state(posted, sim::kTurnTaken),
                                            std::memory_order_acq_rel)) {
      count(progress_->answered);
      return;
    }
  }
  {
    std::lock_guard<std::recursive_mutex> hold(board_.lock());
    board_.messages.answer(message_);
  }
  // A request that keeps the board busy is answered once the work is done.
  wait_for_board_work(board_.board, message_, *stop_);
  if (command == sim::kCommandIoControl) {
    sim::put_record(channel_.record(), message_ + sim::kRecordOffset, size);
  } else {
    sim::store_word(header, sim::kTicketOffset, sim::load_word(message_, sim::kTicketOffset));
    sim::store_word(header, sim::kResultOffset, sim::load_word(message_, sim::kResultOffset));
  }
  turn->turn.store(sim::with_state(posted, sim::kTurnAnswered), std::memory_order_seq_cst);
  if (turn->client_sleeping.load(std::memory_order_seq_cst) != 0) client_wake_->wake(&turn->turn);
  count(progress_->answered);
}

}  // namespace orvixsim
