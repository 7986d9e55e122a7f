// I/O mode word: kx_iomode_parse, kx_iomode_format, names and suffixes.
#include <gtest/gtest.h>

#include <string>

#include "case_format.h"
#include "dedoda.h"

namespace {

using modestest::format_guarded;
using modestest::hex;
using modestest::shown;

struct ParseCase {
  const char* text;
  int start;
  int want;
};

TEST(IoMode, Parse) {
  const std::string long31(31, 'H');
  const std::string long32_head = std::string(31, 'x') + "yHEAD";  // 32nd char lost
  const std::string long31_then_head = "RGB/" + long31 + "/HEAD";
  const std::string long_cut = "RGB/" + long32_head;
  const ParseCase cases[] = {
      {"RGB/12/HEAD/601", 0, 0x50009},
      {"RGBA/12", 0, 6},
      {"RGBA/8", 0, 17},
      {"RGBA_SHIFT2", 0, 6},
      {"RGB/8", 0, 12},
      {"RGB_8/FULL", 0, 0x2000C},
      {"YUV/12", 0, 7},
      {"YUV422/12", 0, 7},
      {"YUV422_12", 0, 7},
      {"YUV", 0, 0},
      {"YUV444/12/274", 0, 0x80008},
      {"YUV422A/12", 0, 18},
      {"YUV422A_12/CLIP", 0, 0x1000012},
      {"YUV444A", 0, 5},
      {"YUV422STEREO", 0, 10},
      {"XYZ/12", 0, 13},
      {"YCC422", 0, 14},
      {"YCC/12/FULL/601/CLIP", 0, 0x1060010},
      {"RGB/HEAD/FULL", 0, 0x30001},  // nothing is cleared
      {"RGB/601/274/601", 0, 0xC0001},
      {"YUV422/BOGUS", 0, -1},
      {"YUV422/head", 0, -1},
      {"YUV444/8", 0, -1},  // "8" only after RGB and RGBA
      {"YUV422STEREO/12", 0, -1},
      {"RGB//HEAD", 0, -1},  // empty keyword
      {"RGB/", 0, 1},
      {"", 0, 0},
      {"HEAD", 0, -1},
      {"/RGB", 0, -1},
      {"rgb", 0, -1},
      {"RGB/12/HEAD/601/274/FULL/CLIP/HEAD/BOGUS", 0, 0x10F0009},  // ninth token unread
      {"RGB/HEAD/HEAD/HEAD/HEAD/HEAD/HEAD/BOGUS", 0, -1},          // eighth token read
      {long31_then_head.c_str(), 0, -1},
      {long_cut.c_str(), 0, -1},
      {"RGB/\xC3\x9C", 0, -1},
      // A start index other than 0 keeps slot 0 at "YUV422".
      {"RGB/12/HEAD", 4, 0x10007},
      {"RGB/HEAD", 4, 0x10000},
      {"RGB/HEAD", 3, -1},  // a '/' at the start gives an empty token
      {"RGB", 3, 0},
      {"RGB/8", 4, -1},  // "8" is no keyword for YUV422
      {"x/HEAD/HEAD/HEAD/HEAD/HEAD/HEAD/HEAD/BOGUS", 2, 0x10000},
      {"RGB", 4, -1},  // past the text
      {"RGB", -2, -1},
  };
  for (const ParseCase& c : cases) {
    EXPECT_EQ(hex(kx_iomode_parse(c.text, c.start)), hex(c.want))
        << "input " << shown(c.text) << " start " << c.start;
  }
  EXPECT_EQ(kx_iomode_parse(nullptr, 0), -1);
}

struct FormatCase {
  int word;
  const char* want;
};

TEST(IoMode, Format) {
  const FormatCase cases[] = {
      {0x50009, "RGB/12/HEAD/601"},
      {0x30000, "YUV422"},  // both range bits: no suffix
      {0xC0001, "RGB"},
      {0x208109, "RGB/12RGB/FULL"},
      {0x1000006, "RGBA_SHIFT2/CLIP"},
      {19, "unknown"},
      {0x113, "unknown"},
      {0x20A, "YUV422STEREO"},  // second code without bit 15: unread
      {0x8000, "YUV422YUV422"},
      {0xF000, "YUV422unknown"},                                        // second code 0x70
      {0x1000000 | 0x100000 | 0x8000 | 0x0100, "YUV422/CLIPRGB/HEAD"},  // no second CLIP
      {0x0F000000, "YUV422/CLIP"},
      // Longest: 47 characters.
      {static_cast<int>(0x01598A0Au), "YUV422STEREO/HEAD/274/CLIPYUV422STEREO/HEAD/601"},
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(format_guarded(48, [&](char* buffer) { kx_iomode_format(c.word, buffer); }), c.want)
        << "input " << hex(c.word);
  }
}

TEST(IoMode, NamesAndSuffixes) {
  const FormatCase names[] = {
      {0, "YUV422"},      {6, "RGBA_SHIFT2"}, {10, "YUV422STEREO"},   {18, "YUV422A/12"},
      {0x113, "unknown"}, {0xFF, "unknown"},  {0x7FFFFF09, "RGB/12"}, {-256, "YUV422"},
  };
  for (const FormatCase& c : names) {
    EXPECT_STREQ(kx_iomode_name(c.word), c.want) << "input " << hex(c.word);
  }
  struct SuffixCase {
    const char* (*function)(int);
    const char* function_name;
    int word;
    const char* want;
  };
  const SuffixCase suffixes[] = {
      {kx_iomode_range_suffix, "range", 0x10000, "/HEAD"},
      {kx_iomode_range_suffix, "range", 0x20000, "/FULL"},
      {kx_iomode_range_suffix, "range", 0x30000, ""},
      {kx_iomode_range_suffix, "range", 0x300000, ""},  // second mode's range
      {kx_iomode_standard_suffix, "standard", 0x40000, "/601"},
      {kx_iomode_standard_suffix, "standard", 0x80000, "/274"},
      {kx_iomode_standard_suffix, "standard", 0xC0000, ""},
      {kx_iomode_standard_suffix, "standard", static_cast<int>(0xFFF3FFFFu), ""},
      {kx_iomode_clip_suffix, "clip", 0x1000000, "/CLIP"},
      {kx_iomode_clip_suffix, "clip", static_cast<int>(0xFEFFFFFFu), ""},
  };
  for (const SuffixCase& c : suffixes) {
    EXPECT_STREQ(c.function(c.word), c.want) << c.function_name << " of " << hex(c.word);
  }
}

// Words with a named code, at most one range and one standard bit and
// clipping format to texts that parse back to the same word.
TEST(IoMode, FormattedWordsParseBack) {
  const int ranges[] = {0, KX_IOMODE_RANGE_HEAD, KX_IOMODE_RANGE_FULL};
  const int standards[] = {0, KX_IOMODE_STANDARD_601, KX_IOMODE_STANDARD_274};
  const int clips[] = {0, KX_IOMODE_CLIP};
  for (int code = KX_IOMODE_YUV422; code <= KX_IOMODE_YUV422A_12; ++code) {
    for (int range : ranges) {
      for (int standard : standards) {
        for (int clip : clips) {
          const int word = code | range | standard | clip;
          char text[48];
          kx_iomode_format(word, text);
          EXPECT_EQ(hex(kx_iomode_parse(text, 0)), hex(word))
              << "input " << hex(word) << " text " << shown(text);
        }
      }
    }
  }
}

}  // namespace
