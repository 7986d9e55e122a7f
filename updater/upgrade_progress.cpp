/*
 * Tracks the operator's progress line and its time estimate for a whole upgrade. UpgradeProgress
 * receives each region's steps in order (start_region, writing, written, verifying calls,
 * end_region), hands their times from its clock to ProgressEstimate, and redraws the line through
 * ProgressLine. While a write is waited for, a WaitTicker thread calls draw(), and so text(),
 * every second until written() destroys it.
 */
#include "updater/upgrade_progress.h"

#include <chrono>
#include <cstdio>
#include <utility>

#include "platform/terminal.h"
#include "protocol/driver_records.h"

namespace orvixup {
namespace {

// Less of the read-back than this gives too rough a time per word.
constexpr std::uint32_t kWordsBeforeEstimate = 16384;
// How often the line is redrawn while a write is waited for.
constexpr std::chrono::seconds kTick{1};
// A write waited for this long shows how long it has taken so far.
constexpr std::int64_t kShowWaitFromMs = 1000;

}  // namespace

std::int64_t steady_milliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

ProgressEstimate::ProgressEstimate(int regions, bool verify, std::uint32_t words_per_region)
    : regions_(regions), verify_(verify), words_per_region_(words_per_region) {}

void ProgressEstimate::start_write(std::int64_t now_ms) {
  writing_ = true;
  step_start_ms_ = now_ms;
}

void ProgressEstimate::end_write(std::int64_t now_ms) {
  // An end without a matching start changes neither the summed write time nor the count of writes.
  if (!writing_) return;
  writing_ = false;
  write_ms_ += now_ms - step_start_ms_;
  ++writes_done_;
}

void ProgressEstimate::start_verify(std::int64_t now_ms) {
  verifying_ = true;
  step_start_ms_ = now_ms;
  current_words_ = 0;
  current_verify_ms_ = 0;
}

void ProgressEstimate::verified(std::uint32_t words, std::int64_t now_ms) {
  current_words_ = words;
  current_verify_ms_ = now_ms - step_start_ms_;
}

void ProgressEstimate::end_region() {
  if (verifying_) {
    // Only a region that was read back adds its words and read-back time to the totals; the
    // current figures are then zeroed for the next region.
    words_done_ += current_words_;
    verify_ms_done_ += current_verify_ms_;
  }
  verifying_ = false;
  writing_ = false;
  current_words_ = 0;
  current_verify_ms_ = 0;
  ++regions_done_;
}

std::int64_t ProgressEstimate::left_ms(std::int64_t now_ms) const {
  // With no finished write there is no mean write time, so there is no estimate at all.
  if (writes_done_ == 0) return -1;
  const double write_ms = static_cast<double>(write_ms_) / writes_done_;
  const int regions_left = regions_ - regions_done_;
  if (regions_left <= 0) return 0;

  // Writes still to come; the one under way counts with what it has left.
  double left = write_ms * (regions_left - (writing_ || verifying_ ? 1 : 0));
  if (writing_) {
    const double spent = static_cast<double>(now_ms - step_start_ms_);
    left += spent < write_ms ? write_ms - spent : 0;
  }
  if (verify_) {
    const std::uint64_t words_measured = words_done_ + current_words_;
    // Below this many words read back in all, the whole estimate is withheld, not only its
    // read-back part.
    if (words_measured < kWordsBeforeEstimate) return -1;
    const double ms_per_word = static_cast<double>(verify_ms_done_ + current_verify_ms_) /
                               static_cast<double>(words_measured);
    // regions_left still counts the region under way, so its words already read back are taken
    // off: 1000 words per region, 3 regions left, 400 read gives 2600 words.
    const double words_left =
        static_cast<double>(words_per_region_) * regions_left - (verifying_ ? current_words_ : 0);
    left += ms_per_word * words_left;
  }
  return static_cast<std::int64_t>(left + 0.5);
}

std::string duration_text(std::int64_t ms) {
  // Seconds round up: 1001 ms shows as "0:02", and 0 ms as "0:00".
  const std::int64_t seconds = (ms + 999) / 1000;
  char text[32];
  if (seconds >= 3600)
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  else
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
  return text;
}

UpgradeProgress::UpgradeProgress(int regions, bool verify, MillisecondClock clock)
    : regions_(regions),
      clock_(clock),
      estimate_(regions, verify, kx::wire::kFlashVerifyLength / 4) {}

void UpgradeProgress::start_region(int region) {
  // step_ counts the regions started from 1, whatever their flash region numbers.
  ++step_;
  region_ = region;
  verifying_ = false;
  percent_ = 0;
}

WaitTicker::WaitTicker(std::function<void()> redraw) : redraw_(std::move(redraw)) {
  // No thread is started, so the destructor finds nothing joinable and returns at once.
  if (!platform::standard_error_is_terminal()) return;
  thread_ = std::thread([this] {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_.wait_for(lock, kTick, [this] { return stopping_; })) redraw_();
  });
}

WaitTicker::~WaitTicker() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Setting the flag under the mutex keeps the thread from missing it between testing the
    // predicate and starting to wait.
    stopping_ = true;
  }
  stop_.notify_all();
  thread_.join();
}

std::string waited_text(std::int64_t waited_ms) {
  // Whole seconds waited so far (duration_text rounds up, as an estimate should).
  return waited_ms < kShowWaitFromMs ? std::string() : duration_text(waited_ms / 1000 * 1000);
}

void UpgradeProgress::writing() {
  write_start_ms_ = clock_();
  writing_ = true;
  estimate_.start_write(write_start_ms_);
  draw();
  ticker_ = std::make_unique<WaitTicker>([this] { draw(); });
}

void UpgradeProgress::written() {
  // Destroying the ticker joins its thread, so no redraw runs while the state below changes or the
  // line is erased.
  ticker_.reset();
  writing_ = false;
  estimate_.end_write(clock_());
  line_.clear();
}

void UpgradeProgress::verifying(std::uint32_t offset, std::uint32_t length) {
  const std::int64_t now = clock_();
  if (!verifying_) {
    verifying_ = true;
    estimate_.start_verify(now);
  }
  estimate_.verified(offset / 4, now);
  // A zero length counts as done; the 64-bit product keeps offset × 100 from overflowing for
  // offsets beyond about 42 million bytes.
  percent_ = length == 0 ? 100 : static_cast<unsigned>(std::uint64_t{offset} * 100 / length);
  draw();
}

void UpgradeProgress::end_region() {
  estimate_.end_region();
  line_.clear();
}

std::string UpgradeProgress::text() const {
  char head[96];
  if (verifying_)
    std::snprintf(head, sizeof head, "Region %d of %d (flash region %d): verifying %3u%%", step_,
                  regions_, region_, percent_);
  else
    std::snprintf(head, sizeof head, "Region %d of %d (flash region %d): writing", step_, regions_,
                  region_);
  std::string text = head;
  const std::int64_t now = clock_();
  const std::string waited = writing_ ? waited_text(now - write_start_ms_) : std::string();
  if (!waited.empty()) text += ", " + waited;
  const std::int64_t left = estimate_.left_ms(now);
  if (left >= 0) text += ", about " + duration_text(left) + " left";
  return text;
}

void UpgradeProgress::draw() { line_.show("%s", text().c_str()); }

}  // namespace orvixup
