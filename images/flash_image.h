// One entry of the updater's image table, and the date number of an image.
#pragma once

#include <cstdint>

namespace orvix::images {

// An image handed to the flash programming. An empty entry has no data, no
// version and size 0.
struct FlashImage {
  const std::uint8_t* data = nullptr;
  const char* version = nullptr;
  std::int32_t size = 0;
};

// The date in the first 256 bytes of an image, as the number yyyymmdd: the
// first ten bytes of the form dddd/dd/dd (d a decimal digit) that lie wholly
// inside the image. 0 when there is none.
std::int32_t image_date_stamp(const std::uint8_t* data, std::int32_t size);

// The embedded image of table row `entry` (0 to kImageCount - 1); an empty
// entry for any other index.
FlashImage embedded_image(int entry);

}  // namespace orvix::images
