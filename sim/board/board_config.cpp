/*
 * Turns the simulator's comma-separated KEY=VALUE board text into a BoardConfig that starts from
 * the header's defaults. parse_board_config splits the text on commas and finds each key in the
 * kKeys table. It then hands the value to that row's apply function, which parses it with
 * parse_number or parse_version and writes the field. An apply function may write its field before
 * rejecting the value; that is harmless because any failure makes the whole parse return nothing,
 * with a message built from the row's wanted text. Scalar keys given twice keep the last value,
 * while fail and corrupt append one entry per occurrence.
 */
#include "sim/board/board_config.h"

#include <array>
#include <charconv>
#include <limits>

namespace board {
namespace {

constexpr std::uint32_t kMaxFlashSize = 256u * 1024u * 1024u;
// Together with the check for 0 in the blocks row this keeps the stream length within 0..67108864.
constexpr std::int32_t kMaxBlocks = 64 * 1024 * 1024;

// Always returns at least one part, so callers may read parts[0] unchecked: "" gives one empty
// part, "a,,b" gives "a", "", "b", and a trailing separator adds an empty part that then fails to
// parse.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return parts;
}

// Accepts everything parse_number accepts, -2147483648..4294967295; values above INT32_MAX wrap,
// so 0xFFFFFFFF becomes -1 and 0x80000000 becomes INT32_MIN.
bool to_int32(std::string_view text, std::int32_t& out) {
  const auto value = parse_number(text);
  if (!value) return false;
  // Unsigned 32-bit values (0xFFFFFFFF) keep their bits.
  out = static_cast<std::int32_t>(static_cast<std::uint32_t>(*value));
  return true;
}

bool to_uint32(std::string_view text, std::uint32_t& out) {
  const auto value = parse_number(text);
  if (!value || *value < 0) return false;
  out = static_cast<std::uint32_t>(*value);
  return true;
}

using Apply = bool (*)(BoardConfig&, std::string_view);

struct KeyRule {
  std::string_view key;
  std::string_view wanted;  // what a good value looks like, for the message
  Apply apply;
};

// Each '/'-separated item becomes one FailRule appended to config.fail, so "26:88/42" gives code
// 26 with status 88 plus code 42 with status 3, and "74.126:83" gives code 74, selector 126,
// status 83. An empty item fails because an empty code does not parse.
bool apply_fail(BoardConfig& config, std::string_view value) {
  // fail=CODE[.SELECTOR][:STATUS][/...]; the default status is
  // KX_ERROR_NOTIMPLEMENTED (3).
  for (std::string_view item : split(value, '/')) {
    const auto parts = split(item, ':');
    // A second ':' or '.' in an item rejects the whole value, and with it the whole board text.
    if (parts.size() > 2) return false;
    const auto request = split(parts[0], '.');
    if (request.size() > 2) return false;
    FailRule rule;
    std::uint32_t code = 0;
    if (!to_uint32(request[0], code)) return false;
    rule.request_code = code;
    if (request.size() == 2) {
      std::uint32_t selector = 0;
      if (!to_uint32(request[1], selector)) return false;
      rule.selector = selector;
    }
    rule.status = 3;
    if (parts.size() == 2 && !to_int32(parts[1], rule.status)) return false;
    config.fail.push_back(rule);
  }
  return true;
}

bool apply_firmware(BoardConfig& config, std::string_view value) {
  // firmware=LAYOUT[:matching|old|base|unknown]
  struct Variant {
    std::string_view name;
    FirmwareVariant variant;
  };
  static constexpr std::array<Variant, 4> kVariants{{
      {"matching", FirmwareVariant::matching},
      {"old", FirmwareVariant::old_extra},
      {"base", FirmwareVariant::other_base},
      {"unknown", FirmwareVariant::unknown_base},
  }};
  const auto parts = split(value, ':');
  // The layout is written before the variant is checked; without a variant the board reports
  // matching firmware, so "12" gives layout 12 and matching, "9:old" gives layout 9 and old_extra.
  if (parts.size() > 2 || !to_int32(parts[0], config.firmware_layout)) return false;
  config.firmware_variant = FirmwareVariant::matching;
  if (parts.size() == 2) {
    for (const Variant& v : kVariants) {
      if (v.name == parts[1]) {
        config.firmware_variant = v.variant;
        return true;
      }
    }
    // A name not in kVariants, including an empty one after ':', rejects the value.
    return false;
  }
  return true;
}

// The value must be exactly REGION:OFFSET; here only a negative region is rejected, and the offset
// must lie below 4194304 (4 MiB).
bool apply_corrupt(BoardConfig& config, std::string_view value) {
  const auto parts = split(value, ':');
  BoardConfig::Corrupt corrupt{};
  if (parts.size() != 2 || !to_int32(parts[0], corrupt.region) ||
      !to_uint32(parts[1], corrupt.offset))
    return false;
  if (corrupt.region < 0 || corrupt.offset >= 4194304u) return false;
  config.corrupt.push_back(corrupt);
  return true;
}

// Only the exact texts "1" and "0" pass; "true" or "01" fail.
bool apply_flag(bool& flag, std::string_view value) {
  if (value == "1")
    flag = true;
  else if (value == "0")
    flag = false;
  else
    return false;
  return true;
}

constexpr std::array<KeyRule, 20> kKeys{{
    {"devtype", "a number",
     [](BoardConfig& c, std::string_view v) { return to_int32(v, c.devtype); }},
    {"serial", "a number",
     [](BoardConfig& c, std::string_view v) { return to_int32(v, c.serial); }},
    {"driver", "a version a.b.c.d",
     [](BoardConfig& c, std::string_view v) {
       const auto word = parse_version(v);
       if (word) c.driver = *word;
       return word.has_value();
     }},
    {"epld", "a number", [](BoardConfig& c, std::string_view v) { return to_int32(v, c.epld); }},
    {"options", "a number",
     [](BoardConfig& c, std::string_view v) { return to_int32(v, c.options); }},
    {"flashsize", "a positive multiple of 4 up to 268435456",
     [](BoardConfig& c, std::string_view v) {
       std::uint32_t size = 0;
       // 33554432 passes; 0, 6 (not a multiple of 4) and 268435460 (above kMaxFlashSize) fail.
       if (!to_uint32(v, size) || size == 0 || size % 4 != 0 || size > kMaxFlashSize) return false;
       c.flashsize = size;
       return true;
     }},
    {"cpld", "a version a.b.c.d",
     [](BoardConfig& c, std::string_view v) {
       const auto word = parse_version(v);
       if (word) c.cpld = *word;
       return word.has_value();
     }},
    {"trace", "a number", [](BoardConfig& c, std::string_view v) { return to_uint32(v, c.trace); }},
    {"flash", "a file path",
     [](BoardConfig& c, std::string_view v) {
       c.flash_file = std::string(v);
       // An empty path is rejected, so the in-memory flash or stderr log is had only by leaving
       // the key out.
       return !v.empty();
     }},
    {"log", "a file path",
     [](BoardConfig& c, std::string_view v) {
       c.log_file = std::string(v);
       return !v.empty();
     }},
    {"sleep", "a count from 0",
     [](BoardConfig& c, std::string_view v) { return to_int32(v, c.sleep) && c.sleep >= 0; }},
    {"corrupt", "REGION:OFFSET with an offset below 4194304", apply_corrupt},
    {"failprogram", "an error code",
     [](BoardConfig& c, std::string_view v) {
       std::int32_t code = 0;
       if (!to_int32(v, code)) return false;
       c.failprogram = code;
       return true;
     }},
    {"fail", "CODE[.SELECTOR][:STATUS][/CODE[.SELECTOR][:STATUS]...]", apply_fail},
    {"firmware", "LAYOUT[:matching|old|base|unknown]", apply_firmware},
    {"clock", "set or unset",
     [](BoardConfig& c, std::string_view v) {
       if (v == "unset")
         c.clock_unset = true;
       else if (v == "set")
         c.clock_unset = false;
       else
         return false;
       return true;
     }},
    {"blocks", "a length from 0",
     [](BoardConfig& c, std::string_view v) {
       return to_int32(v, c.blocks) && c.blocks >= 0 && c.blocks <= kMaxBlocks;
     }},
    {"overreport", "0 or 1",
     [](BoardConfig& c, std::string_view v) { return apply_flag(c.overreport, v); }},
    {"programtime", "milliseconds from 0",
     [](BoardConfig& c, std::string_view v) {
       return to_int32(v, c.programtime) && c.programtime >= 0;
     }},
    {"refreshtime", "milliseconds from 0",
     [](BoardConfig& c, std::string_view v) {
       return to_int32(v, c.refreshtime) && c.refreshtime >= 0;
     }},
}};

}  // namespace

// An optional leading '-', then 0x or 0X for hexadecimal; std::from_chars must consume the whole
// rest, so "+5", " 5" and "1e3" fail. Results span -2147483648..4294967295, which lets both
// to_int32 and to_uint32 build on it.
std::optional<std::int64_t> parse_number(std::string_view text) {
  bool negative = false;
  if (!text.empty() && text.front() == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  int base = 10;
  // size > 2 demands a digit after the prefix; "0x" alone stays decimal, parses the 0 and then
  // fails the whole-text check.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value, base);
  if (result.ec != std::errc() || result.ptr != end) return std::nullopt;
  if (negative) {
    // A magnitude of 2147483648 is allowed, so "-2147483648" succeeds and "-2147483649" fails.
    if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()) + 1)
      return std::nullopt;
    return -static_cast<std::int64_t>(value);
  }
  if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::int64_t>(value);
}

std::optional<std::uint32_t> parse_version(std::string_view text) {
  const auto parts = split(text, '.');
  if (parts.size() != 4) return std::nullopt;
  std::array<std::uint32_t, 4> field{};
  for (std::size_t i = 0; i < 4; ++i) {
    const auto value = parse_number(parts[i]);
    if (!value || *value < 0 || *value > 255) return std::nullopt;
    field[i] = static_cast<std::uint32_t>(*value);
  }
  // major.minor.patch.fix -> fix << 24 | major << 16 | minor << 8 | patch
  return field[3] << 24 | field[0] << 16 | field[1] << 8 | field[2];
}

// Empty text returns the defaults unchanged. Each item is split at its first '=', so "log=a=b"
// sets log_file to "a=b"; a trailing comma yields an empty item and the "not KEY=VALUE" error.
std::optional<BoardConfig> parse_board_config(std::string_view text, std::string& error) {
  BoardConfig config;
  if (text.empty()) return config;
  for (std::string_view item : split(text, ',')) {
    const std::size_t equals = item.find('=');
    if (equals == std::string_view::npos) {
      error = "board setting '" + std::string(item) + "' is not KEY=VALUE";
      return std::nullopt;
    }
    const std::string_view key = item.substr(0, equals);
    const std::string_view value = item.substr(equals + 1);
    const KeyRule* rule = nullptr;
    for (const KeyRule& candidate : kKeys) {
      if (candidate.key == key) rule = &candidate;
    }
    if (rule == nullptr) {
      error = "unknown board key '" + std::string(key) + "'";
      return std::nullopt;
    }
    if (!rule->apply(config, value)) {
      error = "bad value '" + std::string(value) + "' for board key '" + std::string(key) +
              "' (wanted " + std::string(rule->wanted) + ")";
      return std::nullopt;
    }
  }
  return config;
}

}  // namespace board
