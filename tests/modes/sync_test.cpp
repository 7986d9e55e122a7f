// Sync mode and sync output words: parsers, formatters, sync source names.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "case_format.h"
#include "dedoda.h"

namespace {

using modestest::format_guarded;
using modestest::hex;
using modestest::shown;

struct SyncModeParseCase {
  const char* text;
  // Null means no second word; for most modes a second word is ignored, but analog and auto accept
  // only null or an empty one, and hvttl takes it as the sync polarity.
  const char* second;  // may be null
  int want;
};

// Base names map to small numbers, and one sdtv-, pal- or ntsc- prefix adds 0x100000 to those that
// allow it; hvttl adds 0x10000 for a reversed H and 0x20000 for a reversed V, so "sdtv-hvttl" with
// "hrvr" is 0x100000 | 0x30000 | 9 = 0x130009. Matching is case-sensitive.
TEST(SyncMode, Parse) {
  const SyncModeParseCase cases[] = {
      {"internal", nullptr, 0},
      {"int", "", 0},
      {"ext", nullptr, 1},
      {"external", "anything", 1},  // ignored
      {"device", nullptr, 1},
      {"analog", "", 2},
      {"analog", "hfvf", -1},
      {"digital", nullptr, 3},
      {"slave", nullptr, 4},
      {"auto", nullptr, 5},
      {"auto", "x", -1},
      {"bilevel", nullptr, 7},
      {"trilevel", "x", 8},
      {"ltc", nullptr, 10},
      {"sdtv-bilevel", nullptr, 0x100007},
      {"pal-trilevel", nullptr, 0x100008},
      {"ntsc-ext", nullptr, 0x100001},
      {"ntsc-ltc", "y", 0x10000A},
      {"sdtv-internal", nullptr, -1},
      {"pal-slave", "", -1},
      {"hvttl", nullptr, 9},
      {"hvttl", "hfvf", 9},
      {"hvttl", "hrvf", 0x10009},
      {"hvttl", "hfvr", 0x20009},
      {"hvttl", "hrvr", 0x30009},
      {"hvttl", "", -1},
      {"hvttl", "HRVR", -1},
      {"sdtv-hvttl", "hrvr", 0x130009},
      {"genlock", nullptr, -1},
      {"genlock analog", nullptr, -1},  // the formatter's name, not a mode word
      {"Internal", nullptr, -1},
      {"sdtv-", nullptr, -1},
      {"sdtv", nullptr, -1},
      {"pal-pal-ext", nullptr, -1},  // one prefix only
      {"", nullptr, -1},
      {"ext\xC3\xA9", nullptr, -1},
  };
  for (const SyncModeParseCase& c : cases) {
    EXPECT_EQ(hex(kx_syncmode_parse(c.text, c.second)), hex(c.want))
        << "input " << shown(c.text) << " second " << shown(c.second);
  }
  EXPECT_EQ(kx_syncmode_parse(nullptr, nullptr), -1);
}

struct FormatCase {
  int word;
  const char* want;
};

TEST(SyncMode, FormatAndSource) {
  const FormatCase formats[] = {
      {0, "internal"},
      {0x100008, "sdtv-trilevel"},
      {0x10009, "hvttl hrvf"},
      {0x30009, "hvttl hrvr"},
      {0x40009, "hvttl"},
      {0x100002, "sdtv-genlock analog"},
      {0x100003, "sdtv-genlock digital"},  // longest named text: 20 characters
      {0x10000A, "sdtv-ltc"},
      {0x100006, "mode=6(00100006)"},  // the prefix is not kept
      {11, "mode=11(0000000b)"},
      {-1, "mode=65535(ffffffff)"},
  };
  for (const FormatCase& c : formats) {
    // 21 bytes fit the longest named text, 20 characters, and its terminator.
    EXPECT_EQ(format_guarded(21, [&](char* buffer) { kx_syncmode_format(c.word, buffer); }), c.want)
        << "input " << hex(c.word);
  }

  // Only the low 16 bits choose the source: 0x10000 reduces to 0, Freerun, and 0x100007 to 7, Ref
  // In.
  const FormatCase sources[] = {
      {0, "Freerun"},       {1, "Video In"},     {2, "Ref In"},  {3, "Ref In"},
      {0x100007, "Ref In"}, {0x30008, "Ref In"}, {4, "unknown"}, {9, "unknown"},
      {0x10000, "Freerun"}, {-1, "unknown"},
  };
  for (const FormatCase& c : sources) {
    EXPECT_STREQ(kx_syncsource_name(c.word), c.want) << "input " << hex(c.word);
  }
}

struct SyncOutParseCase {
  std::vector<const char*> words;
  int want;
};

// Builds the failure message text as the shown form of each word inside braces, separated by
// commas.
std::string joined(const std::vector<const char*>& words) {
  std::string out;
  for (const char* word : words) out += (out.empty() ? "" : ", ") + shown(word);
  return "{" + out + "}";
}

// Reading the cases, base words set the low byte (bilevel 1, trilevel 2, hvttl 3, or 7, 8 and 9
// with hrvf, hfvr and hrvr), main adds 0x1000, module 0x2000, green or ongreen 0x4000, and a level
// sets bits 16..23; an unknown word fails the result until a later base word starts it afresh.
TEST(SyncOutput, Parse) {
  const SyncOutParseCase cases[] = {
      {{"bilevel", "main", "2.5"}, 0x00191001},
      {{"hvttl", "hrvf"}, 7},
      {{"hvttl", "hfvf"}, 3},
      {{"hvttl", "hfvr"}, 8},
      {{"hvttl", "hrvr", "module"}, 0x2009},
      {{"hvttl"}, 3},
      {{"hvttl", "bilevel"}, 1},  // the second word is a base word of its own
      {{"trilevel", "green", "module"}, 0x6002},
      {{"off", "ongreen"}, 0x4000},
      {{"default"}, 6},
      {{"user"}, 4},
      {{"auto"}, 10},
      {{"automatic"}, 10},
      {{"main"}, -1},
      {{"bilevel", "500"}, -1},
      {{"500", "bilevel"}, 1},
      {{"bilevel", "xyz"}, -1},
      {{"bilevel", ""}, -1},
      {{"bilevel", "Main"}, -1},
      {{}, -1},
      // Levels: tenths of a volt, truncated, up to what bits 16..23 hold.
      {{"bilevel", "0.1"}, 0x00010001},
      {{"bilevel", "2.59"}, 0x00190001},
      {{"bilevel", "25.5"}, 0x00FF0001},
      {{"bilevel", "25.59"}, 0x00FF0001},
      {{"bilevel", "25.6"}, -1},
      {{"bilevel", "409.4"}, -1},
      {{"bilevel", "2.5", "1.2"}, 0x000C0001},  // a later level replaces
      {{"bilevel", "2.5", "0"}, 1},             // 0: no level
      {{"bilevel", "2.5v"}, 0x00190001},        // trailing letters are ignored
      {{"bilevel", "1e1"}, 0x00640001},
      {{"bilevel", "1e999"}, -1},
      {{"bilevel", "99999999999999999999999999999999"}, -1},
      {{"bilevel", "500", "trilevel"}, 2},  // a base word after a failed level
      {{"bilevel", "500", "2.5"}, -1},      // a level does not revive a failure
      // A level before any base word leaves the result a failure.
      {{"2.5"}, -1},
      {{"2.5", "main"}, -1},
      {{"2.5", "bilevel"}, 1},
  };
  for (const SyncOutParseCase& c : cases) {
    // The count is the vector's size, so each case passes exactly its own words.
    EXPECT_EQ(hex(kx_syncout_parse(static_cast<int>(c.words.size()), c.words.data())), hex(c.want))
        << "input " << joined(c.words);
  }
  const char* words[] = {"bilevel", "main"};
  EXPECT_EQ(kx_syncout_parse(1, words), 1) << "only `count` words are read";
  // A negative count, a null array or a null word inside the counted range each give -1.
  EXPECT_EQ(kx_syncout_parse(-3, words), -1);
  EXPECT_EQ(kx_syncout_parse(2, nullptr), -1);
  const char* with_null[] = {"bilevel", nullptr};
  EXPECT_EQ(kx_syncout_parse(2, with_null), -1);
}

// The level in bits 16..23 is written as tenths with a trailing v, bit 15 writes nothing, and an
// unnamed base value is written as mode=, its low byte in decimal, then the whole word in hex, as
// in 0x00FF20FF.
TEST(SyncOutput, Format) {
  const FormatCase cases[] = {
      {0x00191001, "bilevel main 2.5v"},
      {0x6002, "trilevel"},  // two selection bits: none written
      {0x4000, "off green"},
      {0x2009, "hvttl hrvr module"},
      {0x8001, "bilevel"},
      {10, "automatic"},
      {5, "mode=5(00000005)"},
      {0x0F000004, "userdef"},  // bits 24..31 are not read
      {0x00050006, "default 0.5v"},
      {0x00FF20FF, "mode=255(00ff20ff) module 25.5v"},  // longest: 31 characters
  };
  for (const FormatCase& c : cases) {
    // 32 bytes fit the longest text, 31 characters, and its terminator.
    EXPECT_EQ(format_guarded(32, [&](char* buffer) { kx_syncout_format(c.word, buffer); }), c.want)
        << "input " << hex(c.word);
  }
}

// Every level the parser accepts comes back from the formatter.
TEST(SyncOutput, LevelsRoundTrip) {
  // Covers every nonzero value bits 16..23 can hold.
  for (int tenths = 1; tenths <= 255; ++tenths) {
    char level[16];
    // Writes the tenths as a decimal level, e.g. 25 becomes "2.5" and 255 becomes "25.5".
    std::snprintf(level, sizeof level, "%d.%d", tenths / 10, tenths % 10);
    const char* words[] = {"trilevel", "module", level};
    const int word = kx_syncout_parse(3, words);
    char want[48];
    std::snprintf(want, sizeof want, "trilevel module %sv", level);
    EXPECT_EQ(format_guarded(32, [&](char* buffer) { kx_syncout_format(word, buffer); }), want)
        << "input level " << level << " word " << hex(word);
  }
}

}  // namespace
