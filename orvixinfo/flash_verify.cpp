/*
 * Reads back each region of the upgrade's region plan and compares it with the built-in image that
 * its driver-reported label names. verify_board first makes one RegionVerify per plan entry and
 * picks that entry's image. Then, for each region that has one, it fills a buffer with the image
 * and runs read_back_region with a RegionCompare, whose callbacks fill the region's counts and
 * track progress, stops and the failing offset.
 */
#include "orvixinfo/flash_verify.h"

#include <cstdio>
#include <string>
#include <vector>

#include "orvixinfo/unanswered.h"
#include "orvixinfo/verify_progress.h"
#include "updater/region_readback.h"
#include "protocol/driver_records.h"

namespace orvixinfo {
namespace {

namespace img = orvix::images;

// Counts the differing words of one region, draws the progress, and stops
// at a stop request.
class RegionCompare : public orvixup::ReadBackObserver {
 public:
  RegionCompare(RegionVerify& result, VerifyProgress& progress, const std::atomic<bool>* stop)
      : result_(result), progress_(progress), stop_(stop) {}

  // Returning false ends the read-back, so a stop takes effect at the next progress point. The
  // byte offset becomes words for the display: offset 0x1000 is word 1024.
  bool progress(std::uint32_t offset, std::uint32_t /*length*/) override {
    if (stop_ != nullptr && stop_->load(std::memory_order_relaxed)) return false;
    last_progress_ms_ = now_ms();
    progress_.words_read(offset / 4, last_progress_ms_);
    return true;
  }
  bool differs(std::uint32_t offset, std::uint32_t /*read*/, std::uint32_t /*expected*/) override {
    // Only the first differing offset is kept, and returning true keeps the comparison going so
    // that every differing word is counted.
    if (!result_.first_offset) result_.first_offset = offset;
    ++result_.differing_words;
    return true;
  }
  void read_failed(std::uint32_t offset, std::uint32_t /*address*/, int status) override {
    failed_offset_ = offset;
    // The words between two progress points take milliseconds: a failure
    // this long after the last one is the failing request's own wait.
    unanswered_ = left_unanswered(status, now_ms() - last_progress_ms_);
  }
  std::uint32_t failed_offset() const { return failed_offset_; }
  bool unanswered() const { return unanswered_; }

 private:
  RegionVerify& result_;
  VerifyProgress& progress_;
  const std::atomic<bool>* stop_;
  // Starts at construction, so a read that fails before any progress point measures its wait from
  // just before read_back_region began.
  std::int64_t last_progress_ms_ = now_ms();
  std::uint32_t failed_offset_ = 0;
  bool unanswered_ = false;
};

// The label that the driver reports for `region`; nothing when it does not.
std::optional<std::string> region_label(const orvixup::FlashContents& contents, int region) {
  for (const orvixup::FlashModule& module : contents.modules)
    if (module.is_flash_region() && module.region() == region) return module.comment;
  return std::nullopt;
}

// The built-in image whose label is `label`; nothing when none is.
std::optional<img::FlashImage> image_labelled(const orvixup::ImageSet& set,
                                              const std::optional<std::string>& label) {
  if (!label) return std::nullopt;
  // The label is matched against the set's labels, and the matching index k picks the table entry
  // through kRegionPlan[k].entry.
  for (int k = 0; k < img::kImageCount; ++k)
    if (*label == set.labels[k]) return set.table[orvixup::kRegionPlan[k].entry];
  return std::nullopt;
}

std::string read_failure(int region, std::uint32_t offset) {
  char text[64];
  std::snprintf(text, sizeof text, "flash read (region %d, offset 0x%08x)", region, offset);
  return text;
}

}  // namespace

BoardVerify verify_board(kx_handle* kx, int board, const orvixup::FlashContents& contents,
                         const orvixup::ImageSet& set, const std::atomic<bool>* stop,
                         std::optional<InventoryError>& error) {
  BoardVerify verify;
  std::vector<std::optional<img::FlashImage>> images;
  int compared = 0;
  for (const orvixup::RegionPlan& plan : orvixup::kRegionPlan) {
    RegionVerify& region = verify.regions.emplace_back();
    region.region = plan.region;
    region.label = region_label(contents, plan.region);
    images.push_back(image_labelled(set, region.label));
    if (images.back()) ++compared;
  }

  // Passes the number of regions to compare and each one's length in words, which is
  // read_back_length() bytes divided by 4.
  VerifyProgress progress(board, compared, orvixup::read_back_length() / 4);
  std::vector<std::uint8_t> written(kx::wire::kFlashRegionSize);
  std::optional<int> unanswered_code;
  for (std::size_t k = 0; k < verify.regions.size(); ++k) {
    RegionVerify& region = verify.regions[k];
    // After an unanswered read no more requests go out: every later region is marked unread with
    // that same code.
    if (unanswered_code) {
      region.result = RegionCheck::unread;
      region.code = *unanswered_code;
      continue;
    }
    if (!images[k]) continue;  // not compared
    // After a stop the loop breaks at the next region that has an image, so that region and every
    // later one keep their default not_compared result.
    if (verify.stopped) break;
    orvixup::fill_region(written.data(), *images[k]);
    progress.start_region(region.region);
    RegionCompare compare(region, progress, stop);
    const orvixup::ReadBackEnd end =
        orvixup::read_back_region(kx, region.region, written.data(), compare);
    progress.end_region();
    if (end.stopped) {
      verify.stopped = true;
      region.result = RegionCheck::unread;
      // A stopped region is unread with code KX_OK, which tells a stop apart from a failed read.
      region.code = KX_OK;
      continue;
    }
    if (end.status != KX_OK) {
      region.result = RegionCheck::unread;
      region.code = end.status;
      if (!error)
        error = InventoryError{end.status, read_failure(region.region, compare.failed_offset()),
                               compare.unanswered()};
      if (compare.unanswered()) unanswered_code = end.status;
      continue;
    }
    region.result = region.differing_words == 0 ? RegionCheck::matches : RegionCheck::differs;
  }
  return verify;
}

}  // namespace orvixinfo
