// The progress of orvixinfo --verify on the operator's terminal: the board
// and region being read back, the share of the board done and an estimate of
// the time left. Drawn only when standard error is a terminal, and erased
// again when the read-back ends, so the output itself never changes.
#pragma once

#include <cstdint>
#include <string>

#include "updater/console.h"

namespace orvixinfo {

class VerifyProgress {
 public:
  // `regions` to read back on board `board`, each of `words_per_region` words.
  VerifyProgress(int board, int regions, std::uint32_t words_per_region);

  void start_region(int region);
  // `words` of the current region read by `now_ms`.
  void words_read(std::uint32_t words, std::int64_t now_ms);
  void end_region();
  void clear() { line_.clear(); }

  // The line as drawn: "Board 0, region 2 (2 of 5): 37%, about 0:04 left".
  std::string text(std::int64_t now_ms) const;

 private:
  int board_;
  int regions_;
  std::uint32_t words_per_region_;
  int step_ = 0;
  int region_ = 0;
  std::uint32_t current_words_ = 0;
  std::uint64_t words_done_ = 0;  // in the regions before the current one
  std::int64_t start_ms_ = -1;    // when the first word was read
  orvixup::ProgressLine line_;
};

}  // namespace orvixinfo
