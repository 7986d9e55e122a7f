/*
 * Fills every image table entry from the embedded images, then labels each planned region with its
 * prefix, the image's date number and its version, cut to kLabelSize - 1 characters.
 */
#include "updater/image_set.h"

#include <cstdio>

namespace orvixup {

ImageSet embedded_image_set() {
  namespace img = orvix::images;
  ImageSet set;
  for (int entry = 0; entry < img::kImageCount; ++entry)
    set.table[entry] = img::embedded_image(entry);
  for (int k = 0; k < img::kImageCount; ++k) {
    const img::FlashImage& image = set.table[kRegionPlan[k].entry];
    std::snprintf(set.labels[k], kLabelSize, "%s %d %s", kRegionPlan[k].label_prefix,
                  img::image_date_stamp(image.data, image.size), image.version);
  }
  return set;
}

}  // namespace orvixup
