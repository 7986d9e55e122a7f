// Timecode word <-> text, as case tables.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dedoda.h"

namespace {

struct FormatCase {
  unsigned word;
  const char* want;
};

TEST(TimecodeFormat, Cases) {
  constexpr FormatCase kCases[] = {
      {0x01000000u, "01:00:00:00"},
      {0x23595929u, "23:59:59:29"},
      {0x00000000u, "00:00:00:00"},
      {0x10203040u, "10:20:30.00"},  // bit 6 of the frames byte: drop frame
      {0x10203064u, "10:20:30.24"},
      {0x10208000u, "10:20:00:00*"},  // bit 15
      {0x80000000u, "00:00:00:00*"},  // bit 31
      {0x80008040u, "00:00:00.00*"},
      // Flag bits outside the printed fields do not leak into the digits.
      {0x40808080u, "00:00:00:00*"},
      {0xFFFFFFFFu, "3f:7f:7f.3f*"},
  };
  for (const FormatCase& c : kCases) {
    char buffer[32];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(kx_timecode_format(nullptr, static_cast<int>(c.word), buffer), KX_OK);
    EXPECT_STREQ(buffer, c.want) << "word 0x" << std::hex << c.word;
    // Never more than 13 bytes, terminator included.
    for (std::size_t i = 13; i < sizeof buffer; ++i) {
      ASSERT_EQ(buffer[i], '#') << "word 0x" << std::hex << c.word << " wrote byte " << std::dec
                                << i;
    }
  }
}

TEST(TimecodeFormat, NullBufferIsRefused) {
  EXPECT_EQ(kx_timecode_format(nullptr, 0x01000000, nullptr), KX_ERROR_PARAMETER);
}

struct ParseCase {
  const char* text;
  unsigned want;
};

TEST(TimecodeParse, Cases) {
  const std::string long_digits(100, '7');
  const std::string many_groups = "1:2:3:4:5:6:7:8:9:10:11:12";
  const std::string high_bytes =
      "\xC3\xA9"
      "12:\xFF"
      "34";
  const ParseCase kCases[] = {
      {"01:00:00:00", 0x01000000u},
      {"01000000", 0x01000000u},
      {"1.0.0.0", 0x01000000u},
      {"10:20", 0x10200000u},
      {"-1000000", 0x01000000u},  // the sign is dropped
      {"1:2", 0x01020000u},
      {"12;34+56.78", 0x12345678u},
      {"123:4567", 0x12450000u},  // digits past two in a group are ignored
      {"1a:b2", 0x01020000u},     // other characters are skipped
      {":::5", 0x00000005u},      // empty groups stay 00
      {"", 0x00000000u},
      {"abc", 0x00000000u},
      {"12345", 0x00012345u},       // fewer than eight digits, no separator
      {"1234567899", 0x12345678u},  // only the first eight characters count
      {"  123", 0x00000123u},
      {long_digits.c_str(), 0x77777777u},
      {many_groups.c_str(), 0x01020304u},  // the walk stops after four groups
      {high_bytes.c_str(), 0x12340000u},
  };
  for (const ParseCase& c : kCases) {
    int word = -1;
    EXPECT_EQ(kx_timecode_parse(nullptr, c.text, &word), KX_OK) << "text '" << c.text << "'";
    EXPECT_EQ(static_cast<unsigned>(word), c.want)
        << "text '" << c.text << "' want 0x" << std::hex << c.want << " got 0x"
        << static_cast<unsigned>(word);
  }
}

TEST(TimecodeParse, NullArguments) {
  EXPECT_EQ(kx_timecode_parse(nullptr, "01:00:00:00", nullptr), KX_OK);
  int word = 42;
  EXPECT_EQ(kx_timecode_parse(nullptr, nullptr, &word), KX_ERROR_PARAMETER);
  EXPECT_EQ(word, 42);
}

TEST(Timecode, FormatThenParseRoundTrips) {
  for (unsigned word : {0x01000000u, 0x23595929u, 0x00010203u, 0x12345612u}) {
    char buffer[13];
    kx_timecode_format(nullptr, static_cast<int>(word), buffer);
    int back = 0;
    kx_timecode_parse(nullptr, buffer, &back);
    EXPECT_EQ(static_cast<unsigned>(back), word) << "text " << buffer;
  }
}

}  // namespace
