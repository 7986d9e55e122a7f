// The emulated board: answers the driver's request records in place.
//
// One model serves both fronts of the simulator (the shared-memory simulator
// and the device endpoints). A front hands each request over with
// handle_request(); the board checks the record's size against the layout of
// its request code before it touches a field, writes the status word and the
// reply fields, and says whether the request completed at once or stays
// pending (the open request, until the client cancels it or closes).
//
// The board is safe to call from several threads; requests are answered one
// at a time.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "sim/board/board_config.h"
#include "sim/board/flash.h"

namespace board {

enum class Completion {
  done,      // the record holds the final reply (status word written)
  pending,   // the record holds the reply fields; the request stays pending
  rejected,  // not a request the board can take at all (record shorter than
             // its header, unknown control code); nothing was written
};

// A version module as the version request (63) reports it.
struct VersionModule {
  std::string name;
  std::string comment;
  std::uint32_t version = 0;  // driver form
  std::uint32_t date = 0;
  std::uint32_t time = 0;
  std::uint32_t flags = 0;
};

class Board {
 public:
  // `index` is the board's device index (in log lines and ticket words).
  // Answers nullptr with a message in `error` when the flash cannot be set up.
  static std::unique_ptr<Board> create(const BoardConfig& config, int index, std::string& error);
  ~Board();
  Board(const Board&) = delete;
  Board& operator=(const Board&) = delete;

  // Answers one request record in place. `record` holds `size` bytes (the
  // transport's buffer); `client_pid` is the process that sent it, whose
  // memory the flash programming request reads the image from.
  Completion handle_request(std::uint32_t control_code, void* record, std::size_t size,
                            std::uint32_t client_pid);

  // The open request of a client ended (cancelled, closed, or the client
  // died). Only bookkeeping; never fails.
  void open_ended(std::uint32_t client_pid);

  // Moves `count` bytes between the board's memory at `device_offset` and a
  // client buffer at `address` (read: board to client). Answers KX_OK or a
  // KX_ERROR_* code.
  std::int32_t transfer(bool read, std::uint32_t client_pid, std::uint64_t address,
                        std::uint32_t count, std::uint64_t device_offset);

  const BoardConfig& config() const { return config_; }
  int index() const { return index_; }

  // The lock under which the board answers one request at a time. A front
  // that keeps state of its own beside the board (its connections) holds it
  // around a whole message instead of a lock of its own: the board's calls
  // then take it again without a locked instruction (it is recursive), where
  // a second lock would cost two more on every request.
  std::recursive_mutex& request_lock() const { return mutex_; }

  // The version modules as the last flash information refresh left them.
  std::vector<VersionModule> modules() const;

  // Adds one line to the board's log (the log file, or standard error).
  void log(std::string_view line);

  // Size of the board's memory that transfers reach.
  static constexpr std::uint32_t kMemorySize = 4u * 1024u * 1024u;

 private:
  Board(const BoardConfig& config, int index);

  std::int32_t answer(std::uint32_t code, unsigned char* record, std::size_t size,
                      std::uint32_t client_pid, Completion& completion);
  void refresh_modules();

  std::int32_t open_request(unsigned char* record, Completion& completion);
  std::int32_t debug_request(unsigned char* record, std::size_t size);
  std::int32_t query_request(unsigned char* record);
  std::int32_t version_request(unsigned char* record);
  std::int32_t flash_program_request(unsigned char* record, std::uint32_t client_pid);
  std::int32_t trace_request(unsigned char* record);
  std::int32_t block_read_request(unsigned char* record);
  std::int32_t window_request(unsigned char* record);

  friend struct RecordFillers;

  BoardConfig config_;
  int index_ = 0;
  std::unique_ptr<Flash> flash_;
  std::vector<VersionModule> modules_;
  std::vector<unsigned char> memory_;
  std::FILE* log_ = nullptr;

  mutable std::recursive_mutex mutex_;
  std::uint32_t opens_ = 0;           // open requests answered so far
  std::int32_t sleep_left_ = 0;       // KX_ERROR_SLEEPING answers still due
  std::uint32_t block_position_ = 0;  // position in the block stream
  std::uint32_t signals_ = 0;         // debug signals seen
  std::uint64_t start_ms_ = 0;        // for the tick and frame counters
};

}  // namespace board
