// Analog output, VTR status, operating mode and track selection texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "case_format.h"
#include "dedoda.h"

namespace {

using modestest::format_guarded;
using modestest::hex;
using modestest::shown;

struct FormatCase {
  int word;
  const char* want;
};

TEST(SettingTexts, AnalogOutput) {
  const FormatCase cases[] = {
      {0x4421, "colorbar forcentsc blacklevel0 RGBS "},
      {0, "auto blacklevel7.5 YC "},
      {0x1110, "input forcepal blacklevel7.5 YUV "},
      {0x5322, "black forcentsc CVBS "},       // black level 2 writes nothing
      {0x3240, "output blacklevel7.5 YUVS "},  // forced standard 4 writes nothing
      {0x6500, "blacklevel7.5 "},              // source 5, format 6: nothing
      {0x7FF0000, "auto blacklevel7.5 YC "},   // bits above 15 are not read
      {0x6532, ""},                            // no field has a word
      {0x3412, "colorbar forcepal YUVS "},
      {0x4420, "colorbar forcentsc blacklevel7.5 RGBS "},  // longest: 38 characters
      {0x4424, "colorbar forcentsc RGBS "},
  };
  for (const FormatCase& c : cases) {
    // Starting at -1 makes the length check fail if the formatter is never called, since a text
    // size is never negative.
    int written = -1;
    const std::string got =
        format_guarded(39, [&](char* buffer) { written = kx_analog_format(c.word, buffer); });
    EXPECT_EQ(got, c.want) << "input " << hex(c.word);
    // The formatter's return value must be the number of characters it wrote, not counting the
    // terminator.
    EXPECT_EQ(written, static_cast<int>(got.size())) << "input " << hex(c.word);
  }
}

// Names come out in a fixed table order whatever their bit positions, and a set bit with no name,
// such as 0x4, adds nothing; -1 sets every bit and yields all 16 names, so 127 is that
// 126-character text plus the terminator.
TEST(SettingTexts, VtrStatus) {
  const FormatCase cases[] = {
      {0x12000, "Stop Local "},  // table order, not bit order
      {0x1000110, "Offline Play Jog "},
      {0x4, ""},
      {0, ""},
      {0x38, "Jog Var Shuttle "},
      {0x3C0000, "CassetteOut RefVideoMissing TapeTrouble HardError "},
      {-1,
       "Offline Standby Stop Eject Rewind Forward Record Play Jog Var Shuttle "
       "CassetteOut RefVideoMissing TapeTrouble HardError Local "},  // 126 characters
  };
  for (const FormatCase& c : cases) {
    int written = -1;
    const std::string got = format_guarded(
        127, [&](char* buffer) { written = kx_vtrstatus_format(buffer, 12345, c.word); });
    EXPECT_EQ(got, c.want) << "input " << hex(c.word);
    EXPECT_EQ(written, static_cast<int>(got.size())) << "input " << hex(c.word);
  }
}

TEST(SettingTexts, OperatingModes) {
  const FormatCase cases[] = {
      {0, "Unknown"},  {1, "Black"},    {2, "Live"},        {3, "Display"},  {4, "Record"},
      {5, "VtrLoad"},  {6, "VtrSave"},  {7, "VtrEdit"},     {8, "Timeline"}, {9, "Colorbar"},
      {10, "Unknown"}, {-1, "Unknown"}, {0x101, "Unknown"},
  };
  for (const FormatCase& c : cases) {
    EXPECT_STREQ(kx_opmode_name(c.word), c.want) << "input " << c.word;
  }
  // EXPECT_EQ on two const char* compares addresses, so repeated calls must return the same
  // constant text rather than a fresh buffer.
  EXPECT_EQ(kx_opmode_name(3), kx_opmode_name(3)) << "same pointer";
}

// Reading the cases, bit 0 writes V, bit 4 T, bit 3 K, and bits 1, 2 and 6..11 each a channel pair
// 12, 34, 56 through fg, in the order V, T, pairs, K; 0x00B holds bits 0, 1 and 3 and gives V12K,
// and bits from 0x1000 up are not read.
TEST(SettingTexts, TrackFormat) {
  const FormatCase cases[] = {
      {0x00B, "V12K"},
      {0x020, ""},
      {0, ""},
      {0x010, "T"},
      {0xFC0, "56789abcdefg"},
      {0x0FFF, "VT123456789abcdefgK"},  // longest: 19 characters
      {-1, "VT123456789abcdefgK"},
      {0x1000, ""},
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(format_guarded(20, [&](char* buffer) { kx_tracks_format(c.word, buffer); }), c.want)
        << "input " << hex(c.word);
  }
}

struct TrackParseCase {
  const char* letters;
  int want;
};

// Letters match in either case, and either channel of a pair sets that pair's bit; "13579bdf" sets
// bits 1, 2 and 6..11, giving 0xFC6, while any unknown character, space or non-ASCII byte makes
// the whole result -1.
TEST(SettingTexts, TrackParse) {
  const TrackParseCase cases[] = {
      {"V12K", 0x00B},
      {"v1", 0x003},
      {"Vfg", 0x801},
      {"VS", 0x021},
      {"s", 0x020},
      {"VA", -1},
      {"D", 0},
      {"", 0},
      {"tk", 0x018},
      {"2", 0x002},  // either channel of a pair
      {"13579bdf", 0xFC6},
      {"VT123456789abcdefgK", 0xFDF},
      {"0", -1},
      {"B", -1},
      {"C", -1},
      {"E", -1},
      {"F", -1},
      {"G", -1},
      {"h", -1},
      {"d", 0x400},
      {"V ", -1},
      {"V\xC3\xA9", -1},
      {"\xFF", -1},
  };
  for (const TrackParseCase& c : cases) {
    EXPECT_EQ(hex(kx_tracks_parse(c.letters)), hex(c.want)) << "input " << shown(c.letters);
  }
  EXPECT_EQ(kx_tracks_parse(nullptr), -1);
}

// Whatever the formatter writes parses back to the bits it wrote.
TEST(SettingTexts, TracksRoundTrip) {
  for (int word = 0; word < 0x1000; ++word) {
    // The parser reads S as 0x020 but the formatter never writes it, so that bit cannot survive
    // the trip.
    const int written_bits = word & ~0x020;  // bit 0x20 writes nothing
    // Twenty bytes hold the longest text, 19 characters, and its terminator.
    char text[20];
    kx_tracks_format(word, text);
    EXPECT_EQ(hex(kx_tracks_parse(text)), hex(written_bits)) << "input " << hex(word);
  }
}

}  // namespace
