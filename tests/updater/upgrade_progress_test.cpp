// The progress line's estimate of the time left and its text, over scripted
// times.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "updater/upgrade_progress.h"

namespace {

using orvixup::ProgressEstimate;

TEST(ProgressEstimate, FromTheMeanWriteAndTheTimePerWordRead) {
  // Two regions of 100000 words each.
  ProgressEstimate estimate(2, true, 100000);
  estimate.start_write(0);
  EXPECT_EQ(estimate.left_ms(500), -1) << "no write finished yet";
  estimate.end_write(1000);
  estimate.start_verify(1000);
  EXPECT_EQ(estimate.left_ms(1000), -1) << "nothing read back yet";
  estimate.verified(10000, 2000);
  EXPECT_EQ(estimate.left_ms(2000), -1) << "too little read back to go on";
  estimate.verified(20000, 3000);
  // 0.1 ms a word: the second write (1000) and 180000 words (18000).
  EXPECT_EQ(estimate.left_ms(3000), 19000);

  estimate.verified(100000, 11000);
  estimate.end_region();
  estimate.start_write(11000);
  // The write under way counts with what is left of the mean.
  EXPECT_EQ(estimate.left_ms(11500), 500 + 10000);
  EXPECT_EQ(estimate.left_ms(12500), 10000) << "a write that takes longer than the mean";
  estimate.end_write(12000);
  estimate.start_verify(12000);
  estimate.verified(50000, 17000);
  EXPECT_EQ(estimate.left_ms(17000), 5000);
  estimate.end_region();
  EXPECT_EQ(estimate.left_ms(17000), 0);
}

TEST(ProgressEstimate, WithoutReadBackOnlyTheWritesCount) {
  ProgressEstimate estimate(3, false, 100000);
  estimate.start_write(0);
  estimate.end_write(2000);
  estimate.end_region();
  EXPECT_EQ(estimate.left_ms(2000), 4000);
}

TEST(ProgressEstimate, DurationText) {
  const struct {
    std::int64_t ms;
    const char* text;
  } cases[] = {{0, "0:00"},     {1, "0:01"},        {59000, "0:59"},
               {65000, "1:05"}, {3599000, "59:59"}, {3723000, "1:02:03"}};
  for (const auto& c : cases) EXPECT_EQ(orvixup::duration_text(c.ms), c.text) << c.ms;
}

std::int64_t g_now_ms = 0;
std::int64_t scripted_clock() { return g_now_ms; }

TEST(UpgradeProgress, NamesTheStepTheActionTheShareAndTheTimeLeft) {
  g_now_ms = 0;
  orvixup::UpgradeProgress progress(5, true, scripted_clock);
  progress.start_region(1);
  progress.writing();
  EXPECT_EQ(progress.text(), "Region 1 of 5 (flash region 1): writing");
  g_now_ms = 1000;
  progress.written();
  progress.verifying(0, 4194240);
  EXPECT_EQ(progress.text(), "Region 1 of 5 (flash region 1): verifying   0%");
  // A quarter of the region in 2 s: 6 s more for it, 8 s and a write of 1 s
  // for each of the four others.
  g_now_ms = 3000;
  progress.verifying(4194240 / 4, 4194240);
  EXPECT_EQ(progress.text(), "Region 1 of 5 (flash region 1): verifying  25%, about 0:42 left");
  progress.end_region();
  progress.start_region(6);
  progress.writing();
  EXPECT_EQ(progress.text().rfind("Region 2 of 5 (flash region 6): writing, about ", 0), 0u)
      << progress.text();
}

}  // namespace

TEST(UpgradeProgress, AWriteThatIsWaitedForShowsHowLongSoFar) {
  g_now_ms = 0;
  orvixup::UpgradeProgress progress(5, false, scripted_clock);
  progress.start_region(1);
  progress.writing();
  g_now_ms = 999;
  EXPECT_EQ(progress.text(), "Region 1 of 5 (flash region 1): writing")
      << "a quick write adds nothing";
  g_now_ms = 41900;
  EXPECT_EQ(progress.text(), "Region 1 of 5 (flash region 1): writing, 0:41");
  progress.written();
  progress.end_region();
  progress.start_region(2);
  progress.writing();
  g_now_ms += 61000;
  // The first write's 41.9 s stand for each of the four writes still to come.
  EXPECT_EQ(progress.text(), "Region 2 of 5 (flash region 2): writing, 1:01, about 2:06 left");
  progress.written();
}
