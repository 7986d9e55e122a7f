// The progress of a whole upgrade on the operator's terminal: which region of
// how many, whether it is being written or verified, the share of the
// read-back done, and an estimate of the time left. Drawn through
// ProgressLine, so only when standard error is a terminal, and erased before
// the log goes on. While a region is being written (one request that a real
// board takes tens of seconds over) the line shows how long the write has
// been waited for, redrawn every second by a thread of its own.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "updater/console.h"

namespace orvixup {

// Milliseconds on a steady clock (a stand-in in tests).
using MillisecondClock = std::int64_t (*)();
std::int64_t steady_milliseconds();

// The estimate alone, from the times the steps took so far: the mean time of
// a finished write, and the time per word of the read-back.
class ProgressEstimate {
 public:
  // `regions` to program, each written and (when `verify`) read back in
  // `words_per_region` words.
  ProgressEstimate(int regions, bool verify, std::uint32_t words_per_region);

  void start_write(std::int64_t now_ms);
  void end_write(std::int64_t now_ms);
  void start_verify(std::int64_t now_ms);
  // `words` of the current region read back by `now_ms`.
  void verified(std::uint32_t words, std::int64_t now_ms);
  void end_region();

  // Milliseconds left for the whole upgrade; -1 while there is not enough
  // to go on (no finished write yet, or too little of the read-back).
  std::int64_t left_ms(std::int64_t now_ms) const;

 private:
  int regions_;
  bool verify_;
  std::uint32_t words_per_region_;
  int regions_done_ = 0;
  bool writing_ = false;
  bool verifying_ = false;
  std::int64_t step_start_ms_ = 0;
  int writes_done_ = 0;
  std::int64_t write_ms_ = 0;     // all finished writes
  std::uint64_t words_done_ = 0;  // finished regions' read-backs
  std::int64_t verify_ms_done_ = 0;
  std::uint32_t current_words_ = 0;  // of the region being read back
  std::int64_t current_verify_ms_ = 0;
};

// "1:05", or "1:02:03" from an hour on.
std::string duration_text(std::int64_t ms);

// Redraws a progress line every second, from a thread of its own, while one
// slow request is waited for (the calling thread draws nothing meanwhile).
// Only when standard error is a terminal: on a redirected log nothing would
// be drawn. The redraw stops when the object goes away.
class WaitTicker {
 public:
  explicit WaitTicker(std::function<void()> redraw);
  ~WaitTicker();
  WaitTicker(const WaitTicker&) = delete;
  WaitTicker& operator=(const WaitTicker&) = delete;

 private:
  std::function<void()> redraw_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable stop_;
  bool stopping_ = false;
};

// A wait of `waited_ms` as the progress line shows it: whole seconds
// ("0:41"), or "" below one second.
std::string waited_text(std::int64_t waited_ms);

class UpgradeProgress {
 public:
  UpgradeProgress(int regions, bool verify, MillisecondClock clock = steady_milliseconds);

  // The next region: `region` is its flash region number.
  void start_region(int region);
  // The region's write request is sent / has been answered. In between, on
  // a terminal, the line is redrawn every second ("writing, 0:41").
  void writing();
  void written();
  // `offset` bytes of the region read back so far, of `length`.
  void verifying(std::uint32_t offset, std::uint32_t length);
  void end_region();
  // Erases the line before anything is printed.
  void clear() { line_.clear(); }

  // The text of the line as it is drawn now.
  std::string text() const;

 private:
  void draw();

  int regions_;
  MillisecondClock clock_;
  ProgressEstimate estimate_;
  ProgressLine line_;
  int step_ = 0;
  int region_ = 0;
  bool verifying_ = false;
  unsigned percent_ = 0;
  bool writing_ = false;
  std::int64_t write_start_ms_ = 0;
  // Redraws the line while a write is waited for.
  std::unique_ptr<WaitTicker> ticker_;
};

}  // namespace orvixup
