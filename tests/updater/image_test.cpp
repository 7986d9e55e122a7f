// The embedded images: exact sizes, header items as the table lists them, the
// bitstream's sync word, and the date number that goes into each label.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "images/bitstream_format.h"
#include "images/flash_image.h"
#include "images/image_table.h"

namespace {

namespace img = orvix::images;

// Makes a byte vector from a string; a string built with an explicit length keeps embedded NULs.
std::vector<std::uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }

TEST(ImageDateStamp, FindsTheFirstDateInTheFirst256Bytes) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> data;
    std::int32_t wanted;
  };
  // 256 filler bytes put the date's start at 256, one past the last start searched.
  std::vector<std::uint8_t> late(256, 'x');
  late.insert(late.end(), {'2', '0', '1', '1', '/', '0', '4', '/', '0', '8'});
  std::vector<std::uint8_t> last_start(246, 'x');  // date starting at 246, ending at 255
  last_start.insert(last_start.end(), {'2', '0', '1', '1', '/', '0', '4', '/', '0', '8'});
  // Starting at 255, the date ends at 264, which shows that only its start position must lie in
  // the first 256 bytes.
  std::vector<std::uint8_t> start_255(255, 'x');
  start_255.insert(start_255.end(), {'2', '0', '1', '1', '/', '0', '4', '/', '0', '8'});
  const Case cases[] = {
      {"plain date", bytes("2011/04/08"), 20110408},
      {"date inside text", bytes(std::string("\x01\x02" "c\x00\x0b" "2014/07/31", 15)), 20140731},
      {"digit before the date", bytes("12011/04/08"), 20110408},
      {"dashes", bytes("2011-04-08"), 0},
      {"dashes, then a slash date", bytes("2011-04-08 1999/12/31"), 19991231},
      {"cut at the end of the image", bytes("2011/04/0"), 0},
      {"letter inside", bytes("2011/O4/08"), 0},
      {"first of two dates", bytes("2001/01/01 2002/02/02"), 20010101},
      {"starts at 255", start_255, 20110408},
      {"starts at 256", late, 0},
      {"ends at 255", last_start, 20110408},
      {"empty", {}, 0},
  };
  for (const Case& c : cases) {
    // A match is a whole YYYY/MM/DD returned as the number YYYYMMDD; dashes or any non-digit stop
    // it, and no match gives 0.
    std::int32_t got = img::image_date_stamp(c.data.data(), static_cast<std::int32_t>(c.data.size()));
    EXPECT_EQ(got, c.wanted) << c.what;
  }
  // A null pointer with size 0 gives 0.
  EXPECT_EQ(img::image_date_stamp(nullptr, 0), 0);
}

TEST(ImageDateStamp, SizeLimitsTheSearch) {
  const std::string text = "2011/04/08";
  // Same bytes, but the image is declared one byte shorter: no whole window.
  EXPECT_EQ(img::image_date_stamp(reinterpret_cast<const std::uint8_t*>(text.data()), 9), 0);
}

TEST(EmbeddedImages, MatchTheirTable) {
  // Listed in table order, one date per entry index.
  const std::int32_t wanted_dates[img::kImageCount] = {20110408, 20140731, 20091016, 20100608,
                                                       20120416};
  for (int entry = 0; entry < img::kImageCount; ++entry) {
    const img::ImageSpec& spec = img::kImageSpecs[entry];
    const img::FlashImage image = img::embedded_image(entry);
    SCOPED_TRACE(spec.file_name);
    ASSERT_NE(image.data, nullptr);
    EXPECT_EQ(image.size, spec.size);
    // Each table size is the sum of its header and bitstream parts.
    EXPECT_EQ(spec.size, spec.header_bytes + spec.bitstream_bytes);
    EXPECT_LT(image.size, img::kFlashRegionSize);
    EXPECT_STREQ(image.version, spec.version);
    // An empty message means the check found nothing wrong.
    EXPECT_EQ(img::check_image_file(image.data, static_cast<std::size_t>(image.size), spec), "");
    EXPECT_EQ(img::image_date_stamp(image.data, image.size), wanted_dates[entry]);
    std::uint32_t first;
    std::memcpy(&first, image.data, sizeof first);
    EXPECT_NE(first, 0xFFFFFFFFu);
  }
  // Out-of-range indices at both ends give no data and size 0.
  EXPECT_EQ(img::embedded_image(img::kImageCount).data, nullptr);
  EXPECT_EQ(img::embedded_image(-1).size, 0);
}

// The header of the XC3S50 image, byte for byte as the .bit form lays it out.
TEST(EmbeddedImages, HeaderBytesOfTheSmallestImage) {
  // Each piece has an explicit length because it contains NUL bytes, where a plain literal would
  // stop.
  const std::string wanted = std::string("\x00\x09\x0f\xf0\x0f\xf0\x0f\xf0\x0f\xf0\x00\x00\x01", 13) +
                             std::string("a\x00\x0fXC3S50_top.ncd\x00", 18) +
                             std::string("b\x00\x0a" "3s50tq144\x00", 13) +
                             std::string("c\x00\x0b" "2009/10/16\x00", 14) +
                             std::string("d\x00\x09" "17:35:44\x00", 12) +
                             std::string("e\x00\x00\xd6\x7c", 5) +
                             std::string("\xff\xff\xff\xff\xaa\x99\x55\x66", 8);
  const img::FlashImage image = img::embedded_image(img::kXc3s50Image);
  // This ASSERT guarantees the image is long enough before the comparison reads wanted.size()
  // bytes.
  ASSERT_GE(image.size, static_cast<std::int32_t>(wanted.size()));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.data), wanted.size()), wanted);
}

TEST(EmbeddedImages, GeneratedBitstreamsAreDeterministicAndDistinct) {
  const img::ImageSpec& spec = img::kImageSpecs[img::kSx55Image2010];
  // Two builds from the same table entry must come out byte for byte equal.
  EXPECT_EQ(img::build_image_file(spec, img::kSx55Image2010),
            img::build_image_file(spec, img::kSx55Image2010));
  // The two SX55 builds have equal sizes but are different images.
  const img::FlashImage a = img::embedded_image(img::kSx55Image2010);
  const img::FlashImage b = img::embedded_image(img::kSx55Image2012);
  ASSERT_EQ(a.size, b.size);
  EXPECT_NE(std::memcmp(a.data, b.data, static_cast<std::size_t>(a.size)), 0);
}

TEST(ImageFileCheck, RejectsFilesThatDoNotMatchTheTable) {
  const img::ImageSpec& spec = img::kImageSpecs[img::kXc3s50Image];
  // Every case starts from a fresh copy of a file built from the table entry.
  const std::vector<std::uint8_t> good = img::build_image_file(spec, img::kXc3s50Image);
  struct Case {
    const char* what;
    std::size_t position;  // byte to change; SIZE_MAX: drop the last byte
  };
  const Case cases[] = {
      {"preamble", 3},
      {"design name", 20},
      {"date", 0x30},
      {"bitstream length", 0x48},
      {"sync word", 75 + 5},
      {"short file", SIZE_MAX},
  };
  // The unmodified file passes first, so each later message comes from the single change made.
  EXPECT_EQ(img::check_image_file(good.data(), good.size(), spec), "");
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bad = good;
    if (c.position == SIZE_MAX)
      bad.pop_back();
    else
      bad[c.position] ^= 0x01;
    EXPECT_NE(img::check_image_file(bad.data(), bad.size(), spec), "") << c.what;
  }
}

}  // namespace
