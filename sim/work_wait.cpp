/*
 * Holds back the reply to a control request for as long as the board would be busy with its work.
 * The time comes from board::work_time_ms, applied to the record in the area and the board's
 * configuration. The wait sleeps in slices no longer than kStopSlice, so a stop request ends it
 * within about that long.
 */
#include "sim/work_wait.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "sim/board/board.h"
#include "sim/board/work_time.h"
#include "protocol/simulator_interface.h"

namespace orvixsim {
namespace {

namespace sim = kx::simulator;

// How often the wait looks at the stop flag.
constexpr std::chrono::milliseconds kStopSlice{100};

}  // namespace

void wait_for_board_work(const board::Board& board, const unsigned char* area,
                         const std::atomic<bool>& stop) {
  // Only control requests carry a record whose work can take time.
  if (sim::load_word(area, sim::kCommandOffset) != sim::kCommandIoControl) return;
  const int busy_ms =
      board::work_time_ms(board.config(), area + sim::kRecordOffset, sim::kMaxRecordSize);
  // Zero or a negative time means an immediate reply.
  if (busy_ms <= 0) return;
  using Clock = std::chrono::steady_clock;
  const auto done = Clock::now() + std::chrono::milliseconds(busy_ms);
  for (auto now = Clock::now(); now < done && !stop.load(std::memory_order_relaxed);
       now = Clock::now()) {
    // Each sleep lasts whichever is shorter, the time left or one slice, and the loop then
    // rechecks both the clock and the stop flag.
    std::this_thread::sleep_for(std::min<Clock::duration>(done - now, kStopSlice));
  }
}

}  // namespace orvixsim
