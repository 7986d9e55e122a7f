// The settings of one emulated board, parsed from the simulator's
// "--board KEY=VALUE[,KEY=VALUE...]" text. Every key has a default that
// gives an Orvix board that the updater accepts; the fault keys make the
// board misbehave in one chosen way. Numbers are decimal or 0x-hexadecimal.
//
//   devtype=21 serial=1001 driver=2.9.1.0 epld=0x10055 options=0
//   flashsize=33554432 cpld=2.0.0.0 trace=0    what the board reports
//   flash=FILE          persistent flash (created with the older image set)
//   log=FILE            driver log (trace lines, text commands); default stderr
//   sleep=N             KX_ERROR_SLEEPING to the first N requests after an open
//   corrupt=REGION:OFFSET  that word reads back inverted (repeatable)
//   failprogram=CODE    every flash programming request answers CODE
//   fail=REQ[.SUB][:CODE][/...]  request code REQ answers CODE (default
//                       KX_ERROR_NOTIMPLEMENTED), e.g. fail=26:88/42; with
//                       .SUB only when the record's word at offset 16 (the
//                       query code of a query, the sub-command of a debug
//                       request) is SUB, e.g. fail=74.126:83
//   firmware=LAYOUT[:matching|old|base|unknown]  firmware record layout word
//                       (default 9) and how the board's firmware differs from
//                       the recommended one: not at all, an older extra word,
//                       other b.c.d, or an unknown family (a = 3)
//   clock=unset         real-time clock answers KX_ERROR_WRONG_TIME (reading
//                       counts from 2000-01-01 at start)
//   blocks=N            length of the block stream of request 38 (default 4096)
//   overreport=1        block read claims 64 bytes more than it was asked for
//   programtime=MS      each flash programming request takes MS milliseconds
//   refreshtime=MS      each flash information refresh takes MS milliseconds
//                       (answered that late, as by a real board)
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace board {

// One request code that the board answers with a chosen error status.
struct FailRule {
  std::uint32_t request_code = 0;
  std::optional<std::uint32_t> selector;  // the record's word at offset 16, if given
  std::int32_t status = 0;
};

// How the firmware record (request 96) compares the board's firmware with the
// recommended one.
enum class FirmwareVariant {
  matching,      // current equals recommended
  old_extra,     // the extra version word of the board is older
  other_base,    // b.c.d of the base version differ
  unknown_base,  // the board's first field is 3 (an unknown firmware family)
};

struct BoardConfig {
  std::int32_t devtype = 21;  // KX_DEVTYPE_ORVIX
  std::int32_t serial = 1001;
  std::uint32_t driver = 0x00020901;   // 2.9.1.0 in driver form
  std::int32_t epld = 0x10055;         // chip pair FX100 / SX55
  std::int32_t options = 0;            // card option bits
  std::uint32_t flashsize = 33554432;  // 32 MiB: eight 4 MiB regions
  std::uint32_t cpld = 0x00020000;     // 2.0.0.0 in driver form
  std::uint32_t trace = 0;             // trace flags of the open reply
  std::string flash_file;              // persistent flash; empty: in memory
  std::string log_file;                // driver log (trace and text commands); empty: stderr
  std::int32_t sleep = 0;              // KX_ERROR_SLEEPING to the first N requests after an open
  struct Corrupt {
    std::int32_t region;
    std::uint32_t offset;
  };
  std::vector<Corrupt> corrupt;             // words that read back wrong
  std::optional<std::int32_t> failprogram;  // status of every programming request
  std::vector<FailRule> fail;               // requests answered with an error
  std::int32_t firmware_layout = 9;         // layout word of the firmware record
  FirmwareVariant firmware_variant = FirmwareVariant::matching;
  bool clock_unset = false;      // real-time clock marked not set
  std::int32_t blocks = 4096;    // total length of the block stream (request 38)
  bool overreport = false;       // block read reports more than it was asked for
  std::int32_t programtime = 0;  // ms a flash programming request takes
  std::int32_t refreshtime = 0;  // ms a flash information refresh takes
};

// Version text "a.b.c.d" (major.minor.patch.fix, each 0..255) to the driver
// form of a version word: fix << 24 | major << 16 | minor << 8 | patch.
std::optional<std::uint32_t> parse_version(std::string_view text);

// Number in decimal or 0x-hexadecimal, optionally negative; the whole text
// must be the number and it must fit in 32 bits (signed or unsigned).
std::optional<std::int64_t> parse_number(std::string_view text);

// Parses "KEY=VALUE,KEY=VALUE..." over the defaults. On an unknown key or a
// bad value returns nothing and puts a one-line message into `error`.
std::optional<BoardConfig> parse_board_config(std::string_view text, std::string& error);

}  // namespace board
