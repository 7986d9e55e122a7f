// Board settings: every key, its defaults, and the messages for bad input.
#include <gtest/gtest.h>

#include "sim/board/board_config.h"

namespace {

using board::BoardConfig;
using board::parse_board_config;

// An empty settings string parses successfully and leaves each field at its default, with the
// optional and list fields empty.
TEST(BoardConfig, DefaultsDescribeAnOrvixBoardTheUpdaterAccepts) {
  std::string error;
  const auto config = parse_board_config("", error);
  ASSERT_TRUE(config.has_value()) << error;
  EXPECT_EQ(config->devtype, 21);
  EXPECT_EQ(config->serial, 1001);
  EXPECT_EQ(config->driver, 0x00020901u);  // 2.9.1.0, driver form
  EXPECT_EQ(config->epld, 0x10055);
  EXPECT_EQ(config->options, 0);
  EXPECT_EQ(config->flashsize, 33554432u);
  EXPECT_EQ(config->cpld, 0x00020000u);
  EXPECT_EQ(config->trace, 0u);
  EXPECT_TRUE(config->flash_file.empty());
  EXPECT_EQ(config->sleep, 0);
  EXPECT_TRUE(config->corrupt.empty());
  EXPECT_FALSE(config->failprogram.has_value());
}

TEST(BoardConfig, VersionTextsBecomeDriverFormWords) {
  struct Row {
    const char* text;
    bool ok;
    std::uint32_t word;
  };
  const Row rows[] = {
      {"2.9.1.0", true, 0x00020901},
      {"2.9.1.5", true, 0x05020901},
      {"1.0.32.29", true, 0x1D010020},
      {"0x2.9.1.0", true, 0x00020901},
      {"2.9.1", false, 0},
      {"2.9.1.0.0", false, 0},
      {"2.9.256.0", false, 0},
      {"2.9.-1.0", false, 0},
      {"2..1.0", false, 0},
      {"a.b.c.d", false, 0},
  };
  // The word is compared only for rows meant to parse, so a wrongly accepted bad row fails on
  // has_value alone.
  for (const Row& row : rows) {
    const auto word = board::parse_version(row.text);
    EXPECT_EQ(word.has_value(), row.ok) << "input " << row.text;
    if (row.ok && word) {
      EXPECT_EQ(*word, row.word) << "input " << row.text << " got 0x" << std::hex << *word;
    }
  }
}

TEST(BoardConfig, KeysSetTheirFields) {
  struct Row {
    const char* text;
    bool (*check)(const BoardConfig&);
  };
  const Row rows[] = {
      {"devtype=7", [](const BoardConfig& c) { return c.devtype == 7; }},
      {"serial=0x10", [](const BoardConfig& c) { return c.serial == 16; }},
      {"driver=2.6.5.0", [](const BoardConfig& c) { return c.driver == 0x00020605u; }},
      {"epld=0x10056", [](const BoardConfig& c) { return c.epld == 0x10056; }},
      {"options=1", [](const BoardConfig& c) { return c.options == 1; }},
      {"flashsize=8388608", [](const BoardConfig& c) { return c.flashsize == 8388608u; }},
      {"cpld=1.9.0.0", [](const BoardConfig& c) { return c.cpld == 0x00010900u; }},
      {"trace=2", [](const BoardConfig& c) { return c.trace == 2u; }},
      {"flash=/tmp/f.bin", [](const BoardConfig& c) { return c.flash_file == "/tmp/f.bin"; }},
      {"log=/tmp/board.log", [](const BoardConfig& c) { return c.log_file == "/tmp/board.log"; }},
      {"sleep=3", [](const BoardConfig& c) { return c.sleep == 3; }},
      {"corrupt=1:0x100",
       [](const BoardConfig& c) {
         // corrupt takes a region and an offset separated by a colon.
         return c.corrupt.size() == 1 && c.corrupt[0].region == 1 && c.corrupt[0].offset == 0x100;
       }},
      {"corrupt=1:4,corrupt=2:8", [](const BoardConfig& c) { return c.corrupt.size() == 2; }},
      {"failprogram=163", [](const BoardConfig& c) { return c.failprogram == 163; }},
      {"fail=26",
       [](const BoardConfig& c) {
         // A rule without a status takes the default status 3.
         return c.fail.size() == 1 && c.fail[0].request_code == 26 && c.fail[0].status == 3;
       }},
      {"fail=26:88/42:75/15",
       [](const BoardConfig& c) {
         // Slash-separated rules form a list. Each rule without a colon gets the default status,
         // and a rule without a dot has no selector.
         return c.fail.size() == 3 && c.fail[0].status == 88 && c.fail[1].request_code == 42 &&
                c.fail[1].status == 75 && c.fail[2].request_code == 15 && c.fail[2].status == 3 &&
                !c.fail[0].selector;
       }},
      {"fail=74.126:83/18.0x49",
       [](const BoardConfig& c) {
         // A dot after the request code adds a selector, and the selector may be hex: 0x49 gives
         // 73.
         return c.fail.size() == 2 && c.fail[0].request_code == 74 && c.fail[0].selector == 126u &&
                c.fail[0].status == 83 && c.fail[1].request_code == 18 &&
                c.fail[1].selector == 73u && c.fail[1].status == 3;
       }},
      {"firmware=6",
       [](const BoardConfig& c) {
         // firmware without a variant name means the matching variant.
         return c.firmware_layout == 6 && c.firmware_variant == board::FirmwareVariant::matching;
       }},
      {"firmware=9:old",
       [](const BoardConfig& c) {
         return c.firmware_layout == 9 && c.firmware_variant == board::FirmwareVariant::old_extra;
       }},
      {"firmware=4:unknown",
       [](const BoardConfig& c) {
         return c.firmware_variant == board::FirmwareVariant::unknown_base;
       }},
      {"clock=unset", [](const BoardConfig& c) { return c.clock_unset; }},
      {"blocks=1300", [](const BoardConfig& c) { return c.blocks == 1300; }},
      {"overreport=1", [](const BoardConfig& c) { return c.overreport; }},
      {"programtime=35000,refreshtime=0x7530",
       [](const BoardConfig& c) { return c.programtime == 35000 && c.refreshtime == 30000; }},
      {"devtype=6,serial=5,trace=2",
       [](const BoardConfig& c) { return c.devtype == 6 && c.serial == 5 && c.trace == 2u; }},
      {"serial=0xFFFFFFFF", [](const BoardConfig& c) { return c.serial == -1; }},
  };
  for (const Row& row : rows) {
    std::string error;
    const auto config = parse_board_config(row.text, error);
    ASSERT_TRUE(config.has_value()) << "input " << row.text << ": " << error;
    EXPECT_TRUE(row.check(*config)) << "input " << row.text;
  }
}

TEST(BoardConfig, BadSettingsAreRefusedWithAMessageNamingThem) {
  struct Row {
    const char* text;
    const char* in_message;
  };
  // Each message must contain the given text, which names the key or the fault.
  const Row rows[] = {
      {"colour=red", "unknown board key 'colour'"},
      {"devtype", "not KEY=VALUE"},
      {"devtype=", "for board key 'devtype'"},
      {"devtype=12x", "bad value '12x'"},
      {"serial=0x", "for board key 'serial'"},
      {"serial=4294967296", "for board key 'serial'"},
      {"driver=2.9", "wanted a version a.b.c.d"},
      {"flashsize=0", "flashsize"},
      {"flashsize=3", "flashsize"},
      {"flashsize=0x20000000", "flashsize"},
      {"sleep=-1", "sleep"},
      {"corrupt=1", "corrupt"},
      {"corrupt=1:4194304", "corrupt"},
      {"corrupt=-1:0", "corrupt"},
      {"fail=26:x", "fail"},
      {"fail=", "fail"},
      {"fail=74.", "fail"},
      {"fail=74.x:83", "fail"},
      {"fail=74.1.2", "fail"},
      {"firmware=9:new", "firmware"},
      {"clock=maybe", "clock"},
      {"blocks=-5", "blocks"},
      {"overreport=yes", "overreport"},
      {"programtime=-1", "programtime"},
      {"refreshtime=1s", "refreshtime"},
      {"flash=", "flash"},
      {"devtype=1,,serial=2", "not KEY=VALUE"},
  };
  for (const Row& row : rows) {
    std::string error;
    const auto config = parse_board_config(row.text, error);
    EXPECT_FALSE(config.has_value()) << "input " << row.text;
    // A refusal must return no value and also set a message that contains the expected text.
    EXPECT_NE(error.find(row.in_message), std::string::npos)
        << "input " << row.text << " wanted message with '" << row.in_message << "' got '" << error
        << "'";
  }
}

}  // namespace
