// The progress line of orvixinfo --verify: region, share of the board done,
// and the time left once enough words were read to tell.
#include <gtest/gtest.h>

#include "orvixinfo/verify_progress.h"

namespace {

TEST(VerifyProgress, NamesTheRegionTheShareAndTheTimeLeft) {
  orvixinfo::VerifyProgress progress(2, 4, 100000);
  progress.start_region(1);
  progress.words_read(0, 1000);
  EXPECT_EQ(progress.text(1000), "Board 2, region 1 (1 of 4):   0%");
  // Half of region 1 in 5 s: the other 350000 words take 35 s.
  progress.words_read(50000, 6000);
  EXPECT_EQ(progress.text(6000), "Board 2, region 1 (1 of 4):  12%, about 0:35 left");
  progress.end_region();
  progress.start_region(6);
  progress.words_read(100000, 11000);
  EXPECT_EQ(progress.text(11000), "Board 2, region 6 (2 of 4):  37%, about 0:17 left");
}

}  // namespace
