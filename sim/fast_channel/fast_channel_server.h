// The simulator's side of the fast channel (protocol in
// protocol/simulator_extension.h): sets the channel up in the main section and
// answers the messages that clients of ours hand over through it.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "sim/board/board.h"
#include "sim/interface/simulator_messages.h"
#include "platform/shared_lock.h"
#include "platform/word_wake.h"
#include "protocol/simulator_extension.h"

namespace orvixsim {

// The board's message handler. One message at a time reaches it, whichever
// way the message came: its callers hold the board's own request lock around
// the whole message (lock()).
struct SharedBoard {
  explicit SharedBoard(board::Board& shared_board) : board(shared_board), messages(shared_board) {}
  std::recursive_mutex& lock() { return board.request_lock(); }
  board::Board& board;
  SimulatorMessages messages;
};

class FastChannelServer {
 public:
  FastChannelServer(void* map_view, SharedBoard& board);

  // Sets up the channel's lock, turn word and wake-ups; false with the name
  // of what failed.
  bool create(std::string& failed);

  // Answers messages until `stop` or `also_stop` becomes true. Idle, it
  // sleeps (looking at the flags ten times a second) and, about once a
  // second, ends the connections of clients that died.
  void serve(const std::atomic<bool>& stop, const std::atomic<bool>& also_stop);

 private:
  // Takes the posted message `posted`, answers it and hands the answer back.
  void answer(std::uint32_t posted);
  // Waits for a posted message up to `slice_ms`; true when one is there.
  bool wait_for_message(int slice_ms);

  const std::atomic<bool>* stop_ = nullptr;
  kx::simulator::ChannelView channel_;
  kx::simulator::Progress* progress_;
  SharedBoard& board_;
  std::unique_ptr<platform::SharedLock> lock_;
  std::unique_ptr<platform::WordWake> server_wake_;
  std::unique_ptr<platform::WordWake> client_wake_;
  // The message in the interface's layout, as the handler takes it.
  alignas(8) unsigned char message_[kx::simulator::kAreaSize];
};

}  // namespace orvixsim
