/*
 * Tracks the position of a read-back and redraws one progress line for it. For each region the
 * caller calls start_region, then words_read as words arrive, then end_region, which adds that
 * region's words to the finished total. The percentage is counted against regions times words per
 * region.
 */
#include "orvixinfo/verify_progress.h"

#include <cstdio>

#include "updater/upgrade_progress.h"

namespace orvixinfo {
namespace {

// Less of the read-back than this gives too rough a time per word.
constexpr std::uint64_t kWordsBeforeEstimate = 16384;

}  // namespace

VerifyProgress::VerifyProgress(int board, int regions, std::uint32_t words_per_region)
    : board_(board), regions_(regions), words_per_region_(words_per_region) {}

void VerifyProgress::start_region(int region) {
  ++step_;
  region_ = region;
  current_words_ = 0;
}

void VerifyProgress::words_read(std::uint32_t words, std::int64_t now_ms) {
  // The clock starts at the first report of read words, so time spent before reading begins is not
  // counted.
  if (start_ms_ < 0) start_ms_ = now_ms;
  current_words_ = words;
  line_.show("%s", text(now_ms).c_str());
}

void VerifyProgress::end_region() {
  words_done_ += current_words_;
  current_words_ = 0;
  line_.clear();
}

std::string VerifyProgress::text(std::int64_t now_ms) const {
  const std::uint64_t total =
      std::uint64_t{words_per_region_} * static_cast<std::uint64_t>(regions_);
  const std::uint64_t done = words_done_ + current_words_;
  // An empty total shows 100%. For example, 5 regions of 65536 words, with 2 finished and 13107
  // read in the third, gives 144179 * 100 / 327680 = 44%.
  const unsigned percent = total == 0 ? 100 : static_cast<unsigned>(done * 100 / total);
  char head[96];
  std::snprintf(head, sizeof head, "Board %d, region %d (%d of %d): %3u%%", board_, region_, step_,
                regions_, percent);
  std::string text = head;
  // No estimate is shown before kWordsBeforeEstimate words, nor once more words were reported than
  // the total, since total - done would then wrap.
  if (start_ms_ >= 0 && done >= kWordsBeforeEstimate && done <= total) {
    const double ms_per_word = static_cast<double>(now_ms - start_ms_) / static_cast<double>(done);
    const auto left =
        static_cast<std::int64_t>(ms_per_word * static_cast<double>(total - done) + 0.5);
    text += ", about " + orvixup::duration_text(left) + " left";
  }
  return text;
}

}  // namespace orvixinfo
