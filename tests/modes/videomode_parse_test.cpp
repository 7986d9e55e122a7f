// kx_videomode_parse: families and rates, keywords, numbers, token splitting
// and start indices; and agreement between the parser's tables and the name
// functions.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "case_format.h"
#include "dedoda.h"
#include "modes/videomode_tables.h"

namespace {

using modestest::hex;
using modestest::shown;

struct ParseCase {
  const char* text;
  int start;
  int want;
};

void run_cases(std::initializer_list<ParseCase> cases) {
  for (const ParseCase& c : cases) {
    EXPECT_EQ(hex(kx_videomode_parse(c.text, c.start)), hex(c.want))
        << "input " << shown(c.text) << " start " << c.start;
  }
}

TEST(VideoModeParse, FamiliesAndRates) {
  run_cases({
      {"", 0, 0},
      {"PAL", 0, 0},
      {"PAL/25I", 0, 0},
      {"PAL/50P", 0, 17},
      {"PAL/100P", 0, 18},
      {"NTSC/29P", 0, 0x1013},
      {"NTSC/119P", 0, 0x1015},
      {"NTSC", 0, 1},
      {"SMPTE274/25I/10B/YUV444/FRAME", 0, 0x42060028},
      {"SMPTE274/50P", 0, 109},
      // An unrecognised rate falls back to the family's raster and is read
      // as a keyword.
      {"SMPTE274/YUV444", 0, 0x00060025},
      {"SMPTE274/99P", 0, -1},
      {"SMPTE240", 0, 36},
      {"SMPTE240/30I", 0, 33},
      {"SMPTE274_2560/23P", 0, 0x103D},
      {"VESA_1600x1200/RGB", 0, 0x000B0060},
      {"VESA_1024x768/29I", 0, 0x1054},
      {"VESASDI_1024x768/60P", 0, 14},
      {"FILM2K", 0, 70},
      {"FILM2K/48P", 0, 71},
      {"FILM2K_1556/19sF", 0, 0x106B},
      {"FILM2K_2048x1080/47P", 0, 0x1097},
      {"FILM2K_1080/FRAME", 0, 0x40000069},
      {"FILM4K_4096x3112/5sF", 0, 116},
      {"FILM4K_4096x2304", 0, 183},
      {"HD360", 0, 10},
      {"NTSCHRC", 0, 10},
      {"HD360/25I", 0, -1},  // no rates: "25I" is read as a keyword
      {"STREAMER", 0, 97},
      {"STREAMERDF/FRAME", 0, 0x40000062},
      {"STREAMERSD/RGB", 0, 0x000B0063},
      {"TEST", 0, 13},
      {"TEST/RGB", 0, 0x000B000D},
      // Families with a 10-bit depth in their word; keywords may replace it.
      {"PAL10B", 0, 0x02000000},
      {"PAL10B/8B", 0, 0},
      {"PAL10B/25I/12B", 0, 0x08000000},
      {"NTSCHR10B/29I", 0, 0x02000003},
      // Rasters that are named but have no parseable family name.
      {"1980x1152_25I/25I", 0, -1},  // read as the number 1980; "25I" is no keyword
      {"QUADSDI_3840x2160/24P", 0, -1},
      {"VESA_1600x1200/30I", 0, -1},
      // Whole-token, case-sensitive comparisons.
      {"pal", 0, -1},
      {"PAL/25i", 0, -1},
      {"PAL /25I", 0, -1},
      {"PALX", 0, -1},
  });
}

TEST(VideoModeParse, PixelClockTokens) {
  run_cases({
      {"SMPTE296/72P/89MHZ", 0, 51},
      {"SMPTE296/72P/74MHZ", 0, 49},
      {"SMPTE296/72P/RGB", 0, 0x000B0031},
      {"SMPTE296/71P/89MHZ", 0, 52},
      {"SMPTE296/71P/74MHZ", 0, 50},
      {"SMPTE296/24P/30MHZ", 0, 62},
      {"SMPTE296/24P/74MHZ", 0, 63},
      {"SMPTE296/24P/89MHZ", 0, -1},  // not a clock of this rate: a keyword
      {"SMPTE296/60P/74MHZ", 0, -1},  // this rate takes no clock
      {"SMPTE296/74MHZ", 0, -1},      // a clock needs its rate
      {"SMPTE296/72P/89MHZ/FRAME", 0, 0x40000033},
      {"SMPTE296", 0, 38},
  });
}

TEST(VideoModeParse, Keywords) {
  run_cases({
      {"PAL/25I/AUDIO8CH/16", 0, 0x04600000},
      {"PAL/25I/8CH/NOAUDIO", 0, 0},
      {"PAL/25I/6CH", 0, 0x00200000},
      {"PAL/25I/1CH", 0, 0x00400000},
      {"PAL/25I/AUDIO2CH", 0, 0x00800000},
      {"PAL/25I/4CH", 0, 0x00C00000},
      {"PAL/25I/FRAME/FIELD", 0, 0},
      {"PAL/25I/16/32", 0, 0},
      {"PAL/25I/10B/8B", 0, 0},
      {"PAL/25I/16BLE/10BRABEV2", 0, 0x2A000000},
      {"PAL/25I/16B", 0, 0x09000000},
      {"PAL/25I/10BRALE", 0, 0x02000000},
      {"PAL/25I/10BLABE", 0, 0x03000000},
      {"PAL/25I/AUDIO6CH/AUDIO1CH", 0, 0x00400000},
      {"PAL/25I/AUDIO4CH/AUDIO2CH", 0, 0x00800000},
      {"PAL/25I/12BDPXLE/16", 0, 0x2F000000},  // bit 26 is kept apart
      {"PAL/25I/YUYV/MONO", 0, 0x00020000},
      {"PAL/25I/BAYER_RGGB", 0, 0x001D0000},
      {"PAL/25I/RGB/YUV422_UYVY", 0, 0},
      {"PAL/25I/PACKED", 0, 0x00004000},
      // Bit 31 makes the word negative; it is still a result, not -1.
      {"PAL/25I/BOTTOM2TOP", 0, KX_MODE_STORAGE_BOTTOM2TOP},
      {"NTSC/BOTTOM2TOP/FRAME/PACKED/RGB/10B/AUDIO8CH/16", 0, static_cast<int>(0xC66B4001u)},
      {"PAL/25I/YUV2QT", 0, -1},  // named colour mode without a keyword
      {"PAL/25I/frame", 0, -1},
      {"PAL/25I/FRAME/", 0, 0x40000000},  // a trailing slash adds no token
  });
}

TEST(VideoModeParse, NumbersAsRasters) {
  run_cases({
      {"1234/RGB", 0, 0x000B04D2},
      {"0", 0, 0},
      {"8191", 0, 0x1FFF},
      {"8192/RGB", 0, 0x000B2000},   // unmasked: spills past the raster field
      {"12abc/RGB", 0, 0x000B000C},  // leading digits only
      {"4157", 0, 0x103D},
      {"99999999999", 0, static_cast<int>(0x4876E7FFu)},  // kept modulo 2^32
  });
}

TEST(VideoModeParse, TokenSplitting) {
  const std::string long31(31, 'X');
  const std::string long40(40, 'X');
  const std::string zeros29(29, '0');
  const std::string zeros30(30, '0');
  const std::string cut31 = zeros29 + "13/RGB";  // 31-character first token
  const std::string cut32 = zeros30 + "13";      // 32 characters: the 32nd is lost
  const std::string long_keyword = "PAL/25I/" + long40;
  const std::string long_then_frame = "PAL/25I/" + long31 + "/FRAME";
  run_cases({
      {"/25I", 0, -1},  // leading slash: empty first token
      {"/", 0, -1},
      {"PAL//FRAME", 0, -1},
      {"PAL//", 0, -1},
      {"PAL/", 0, 0},
      {cut31.c_str(), 0, 0x000B000D},
      {cut32.c_str(), 0, 1},
      {long_keyword.c_str(), 0, -1},
      {long_then_frame.c_str(), 0, -1},
      // Eight slots: the eighth token is read, a ninth never is.
      {"PAL/25I/FRAME/FRAME/FRAME/FRAME/FRAME/FRAME/BOGUS", 0, 0x40000000},
      {"PAL/25I/FRAME/FRAME/FRAME/FRAME/FRAME/BOGUS", 0, -1},
      {"PAL/25I/FRAME/FRAME/FRAME/FRAME/FRAME/FRAME/BOGUS/"
       "\xFF",
       0, 0x40000000},
      // Bytes outside ASCII are ordinary, unknown characters.
      {"PAL/\xC3\xA9", 0, -1},
      {"\xFF\xFE", 0, -1},
      {"PAL/25I/FRAME\x01", 0, -1},
  });
}

TEST(VideoModeParse, StartIndex) {
  run_cases({
      {"PAL/25I/FRAME", 7, 0x40000000},  // the slash at index 7 is skipped
      {"PAL/25I", 7, 0},                 // nothing after the start: 0
      {"PAL/25I", 3, -1},                // "25I" is no keyword
      {"x///", 1, 0},
      {"x/RGB/PACKED", 1, 0x000B4000},
      {"x/SMPTE274", 1, -1},  // slot 0 is not examined
      // Seven slots after the start: the seventh is read, an eighth never is.
      {"x/FRAME/FRAME/FRAME/FRAME/FRAME/FRAME/FRAME/BOGUS", 1, 0x40000000},
      {"x/FRAME/FRAME/FRAME/FRAME/FRAME/FRAME/BOGUS", 1, -1},
      // A start outside the text is refused rather than read from.
      {"PAL/25I", 8, -1},
      {"PAL", 100, -1},
      {"PAL/25I", -1, -1},
      {"", 1, -1},
  });
  EXPECT_EQ(kx_videomode_parse(nullptr, 0), -1);
}

// Every family and rate of the parser's table parses to its word, and the
// raster named for that word is the family with that rate, so the parser
// and the raster name table agree.
TEST(VideoModeParse, FamilyTableAgreesWithRasterNames) {
  // First tokens that are other spellings of a family, or whose word
  // carries more than a raster.
  const std::string aliases[] = {"FILM2K", "FILM2K_1556", "FILM2K_1080", "NTSCHRC",
                                 "PAL10B", "PALHR10B",    "NTSC10B",     "NTSCHR10B"};
  int checked = 0;
  for (const kx::modes::FamilyRow& family : kx::modes::video_families()) {
    const std::string first(family.first);
    EXPECT_EQ(hex(kx_videomode_parse(first.c_str(), 0)), hex(static_cast<int>(family.fallback)))
        << "input " << first;
    for (const kx::modes::RateRow& rate : family.rates) {
      const std::string text = first + "/" + std::string(rate.rate);
      const int word = kx_videomode_parse(text.c_str(), 0);
      EXPECT_EQ(hex(word), hex(static_cast<int>(rate.word))) << "input " << text;
      if (std::find(std::begin(aliases), std::end(aliases), first) != std::end(aliases)) continue;
      const std::string name = kx_raster_name(word);
      EXPECT_TRUE(name == text || name == first)  // rasters named by family alone
          << "input " << text << " names raster " << hex(word) << " \"" << name << "\"";
      ++checked;
    }
    for (const kx::modes::ClockRow& clock : family.clocks) {
      const std::string text =
          first + "/" + std::string(clock.rate) + "/" + std::string(clock.clock);
      const int word = kx_videomode_parse(text.c_str(), 0);
      EXPECT_EQ(hex(word), hex(static_cast<int>(clock.word))) << "input " << text;
      const std::string name = kx_raster_name(word);
      const std::string without_clock = first + "/" + std::string(clock.rate);
      EXPECT_TRUE(name == text || (clock.clock == "74MHZ" && name == without_clock))
          << "input " << text << " names raster " << hex(word) << " \"" << name << "\"";
    }
  }
  EXPECT_GT(checked, 100);
}

// Every colour mode and bit depth name that has a keyword parses back to its
// field, whatever the other fields hold.
TEST(VideoModeParse, FieldNamesParseBack) {
  for (int value = 0; value < 32; ++value) {
    const int color = value << 16;
    const std::string name = kx_colormode_name(color);
    if (name == "?colormode?" || name == "YUV2QT") continue;
    const std::string text = "SMPTE274/25I/10B/" + name;
    EXPECT_EQ(hex(kx_videomode_parse(text.c_str(), 0)), hex(0x02000028 | color))
        << "input " << text;
  }
  for (int bits = 0; bits < 64; ++bits) {
    const int depth = ((bits & 0x3) << 24) | ((bits >> 2) << 27);
    if ((depth & ~KX_MODE_NBITMASK) != 0) continue;
    const std::string name = kx_nbits_name(depth);
    if (name == "?nbits?") continue;
    const std::string text = "PAL/25I/RGB/16/" + name;
    EXPECT_EQ(hex(kx_videomode_parse(text.c_str(), 0)), hex(0x040B0000 | depth))
        << "input " << text;
  }
}

}  // namespace
