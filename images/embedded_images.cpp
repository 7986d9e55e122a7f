#include "images/flash_image.h"
#include "images/image_table.h"

// Byte ranges that embedded_images.S places around each .bit file.
extern "C" {
extern const std::uint8_t orvix_image_0_begin[], orvix_image_0_end[];
extern const std::uint8_t orvix_image_1_begin[], orvix_image_1_end[];
extern const std::uint8_t orvix_image_2_begin[], orvix_image_2_end[];
extern const std::uint8_t orvix_image_3_begin[], orvix_image_3_end[];
extern const std::uint8_t orvix_image_4_begin[], orvix_image_4_end[];
}

namespace orvix::images {
namespace {

struct EmbeddedRange {
  const std::uint8_t* begin;
  const std::uint8_t* end;
};

const EmbeddedRange kRanges[kImageCount] = {
    {orvix_image_0_begin, orvix_image_0_end}, {orvix_image_1_begin, orvix_image_1_end},
    {orvix_image_2_begin, orvix_image_2_end}, {orvix_image_3_begin, orvix_image_3_end},
    {orvix_image_4_begin, orvix_image_4_end},
};

}  // namespace

FlashImage embedded_image(int entry) {
  if (entry < 0 || entry >= kImageCount) return {};
  const EmbeddedRange& range = kRanges[entry];
  // The build checked every file against the table, so this length is the
  // row's size; measuring it keeps a reader inside the embedded bytes anyway.
  auto length =
      reinterpret_cast<std::uintptr_t>(range.end) - reinterpret_cast<std::uintptr_t>(range.begin);
  return {range.begin, kImageSpecs[entry].version, static_cast<std::int32_t>(length)};
}

}  // namespace orvix::images
