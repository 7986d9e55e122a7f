/*
 * Turns the open setup string into SetupValues. choose_setup_text picks the caller's text or one
 * of two environment variables. parse_setup_text then matches a three-letter transport keyword
 * followed by comma-separated card, channel, type and openprogram options. Options override what
 * the caller already put in the values, and an unknown transport, option or type word fails the
 * whole parse with KX_ERROR_KXOPENSTRING. Numbers go through read_setup_number, which saturates
 * instead of overflowing.
 */
#include "handle/setup_string.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "dedoda.h"

namespace kx::sys {
namespace {

struct Keyword {
  const char* text;
  int value;
};

// Leading keywords, compared over exactly three characters.
constexpr Keyword kTransports[] = {
    {"RED", kTransportRed},
    {"RAW", kTransportRaw},
    {"USB", kTransportUsb},
    {"PCI", kTransportPci},
};

// Words of the "type" option, compared in this order over their own length.
constexpr Keyword kOpenTypes[] = {
    {"input", 0xc}, {"output", 3},        {"noio", static_cast<int>(0xa0000000u)},
    {"default", 0}, {"capture", 0x10000}, {"waitforclose", 0x20000},
};

// Values of KALTRIX_CMD that name another kind of transport; such a value is
// not a setup string for this library.
constexpr const char* kForeignCommandPrefixes[] = {"SHM", "TCPIP", "ETHER", "SCSI", "ASPI"};

enum class Option { card, channel, type, openprogram };

// Option keywords are matched as prefixes in this order, so ",cardx=3" still matches "card"; its
// value is read from "=3" and gives 0.
constexpr struct {
  const char* keyword;
  Option option;
} kOptions[] = {
    {"card", Option::card},
    {"channel", Option::channel},
    {"type", Option::type},
    {"openprogram", Option::openprogram},
};

// An empty prefix always matches.
bool starts_with(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool is_empty(const char* text) { return text == nullptr || *text == '\0'; }

}  // namespace

// Example: " -12x" sets negative, accumulates -1 then -12 and returns -12. "99999999999" is
// clamped during accumulation, negated to INT_MAX + 1 and returned as INT_MAX.
int read_setup_number(const char* text) {
  while (std::isspace(static_cast<unsigned char>(*text))) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') {
    negative = *text == '-';
    ++text;
  }
  // Accumulate as a negative number so that INT_MIN itself fits.
  long long value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10 - (*text - '0');
    // Clamping at INT_MIN - 1 keeps the long long from overflowing for any number of digits, while
    // still marking the value as out of range for both signs.
    if (value < static_cast<long long>(INT_MIN) - 1) value = static_cast<long long>(INT_MIN) - 1;
  }
  if (negative) return value < INT_MIN ? INT_MIN : static_cast<int>(value);
  value = -value;
  return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

// Only nullptr skips MORVANTEX, so an empty MORVANTEX is taken and then fails the transport match.
// A KALTRIX_CMD naming a foreign transport is dropped before it can be chosen.
const char* choose_setup_text(const char* setup, const char* morvantex, const char* kaltrix) {
  const char* text = is_empty(setup) ? nullptr : setup;
  if (text == nullptr && morvantex != nullptr) text = morvantex;
  if (kaltrix != nullptr) {
    for (const char* prefix : kForeignCommandPrefixes) {
      if (starts_with(kaltrix, prefix)) {
        kaltrix = nullptr;
        break;
      }
    }
  }
  if (text == nullptr && kaltrix != nullptr) text = kaltrix;
  return text;
}

int parse_setup_text(const char* text, SetupValues& values) {
  values.card = 0;
  if (text == nullptr) return KX_OK;

  bool known = false;
  for (const Keyword& transport : kTransports) {
    if (std::strncmp(text, transport.text, 3) == 0) {
      // "PCI" is matched but leaves transport as the caller set it, which is kTransportPci by
      // default.
      if (transport.value != kTransportPci) values.transport = transport.value;
      known = true;
      break;
    }
  }
  if (!known) return KX_ERROR_KXOPENSTRING;

  // Options start right after the three letters. Anything there other than a comma ends parsing
  // with success, e.g. "REDX,card=2" reads no option and leaves card 0.
  const char* position = text + 3;
  while (*position == ',') {
    const char* keyword = position + 1;
    bool matched = false;
    for (const auto& entry : kOptions) {
      std::size_t length = std::strlen(entry.keyword);
      if (std::strncmp(keyword, entry.keyword, length) != 0) continue;
      matched = true;
      // One separator character follows the keyword, unchecked; at the end
      // of the text the value is empty.
      const char* value = keyword + length;
      if (*value != '\0') ++value;
      switch (entry.option) {
        case Option::card:
          values.card = read_setup_number(value);
          break;
        case Option::channel: {
          int channel = read_setup_number(value);
          // E.g. "channel=0" stores 1. INT_MAX is kept as it is, because adding one would
          // overflow.
          values.channel = channel == INT_MAX ? INT_MAX : channel + 1;
          break;
        }
        case Option::type: {
          bool typed = false;
          for (const Keyword& type : kOpenTypes) {
            // Prefix match in table order, so "inputs" still reads as input.
            if (starts_with(value, type.text)) {
              values.opentype = type.value;
              typed = true;
              break;
            }
          }
          if (!typed) return KX_ERROR_KXOPENSTRING;
          break;
        }
        case Option::openprogram:
          values.openprogram = read_setup_number(value) | kOpenProgramFromSetup;
          break;
      }
      break;
    }
    if (!matched) return KX_ERROR_KXOPENSTRING;
    // Scanning restarts at the keyword and stops at the next comma, so trailing text in a value is
    // ignored, e.g. ",card=3abc" reads 3.
    position = keyword;
    while (*position != '\0' && *position != ',') ++position;
  }
  return KX_OK;
}

int parse_setup(const char* setup, SetupValues& values) {
  const char* text = choose_setup_text(setup, std::getenv("MORVANTEX"), std::getenv("KALTRIX_CMD"));
  return parse_setup_text(text, values);
}

}  // namespace kx::sys
