// The image set of this release as the upgrade writes it: the image table,
// which table entry goes into which flash region, and the label that each
// region receives ("<prefix> <date number> <version>").
#pragma once

#include "images/flash_image.h"
#include "images/image_table.h"

namespace orvixup {

inline constexpr int kImageTableSize = 8;
inline constexpr int kLabelSize = 64;

// One region that the upgrade programs, in programming order.
struct RegionPlan {
  int entry;                 // image table entry
  int region;                // flash region (4 MiB each)
  const char* label_prefix;  // first word of the region's label
};

inline constexpr RegionPlan kRegionPlan[orvix::images::kImageCount] = {
    {orvix::images::kFx100Image, 1, "fx"},    {orvix::images::kXc3s1000Image, 2, "s1"},
    {orvix::images::kXc3s50Image, 3, "s2"},   {orvix::images::kSx55Image2010, 4, "sx"},
    {orvix::images::kSx55Image2012, 6, "sx"},
};

// The table filled from the embedded images (entries 0 to 4; 5 to 7 stay
// empty) and the label of every planned region, in the order of kRegionPlan.
struct ImageSet {
  orvix::images::FlashImage table[kImageTableSize] = {};
  char labels[orvix::images::kImageCount][kLabelSize] = {};
};

ImageSet embedded_image_set();

}  // namespace orvixup
