// Timecode word <-> text. The word holds hours, minutes, seconds and frames as
// binary-coded decimal, one byte each from the top; bit 6 of the frames byte
// marks drop-frame counting, bits 31 and 15 are flags.
#include <cstdint>
#include <cstdio>

#include "dedoda.h"

namespace {

constexpr int kTimecodeTextSize = 13;  // "hh:mm:ss:ff*" and the terminator
constexpr int kDigits = 8;             // hhmmssff
constexpr int kGroups = 4;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_separator(char c) { return c == ':' || c == '.' || c == ';' || c == '+'; }
bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool has_separator(const char* text) {
  for (; *text != '\0'; ++text) {
    if (is_separator(*text)) return true;
  }
  return false;
}

// Collects up to two digits per group into "hhmmssff"; a short group is
// right-aligned ("1:2" gives 01020000), extra digits and other characters are
// skipped, and the walk stops after the fourth group.
void collect_groups(const char* text, char (&digits)[kDigits + 1]) {
  int group = 0;
  int taken = 0;
  for (; *text != '\0' && group < kGroups; ++text) {
    const char c = *text;
    if (is_separator(c)) {
      ++group;
      taken = 0;
    } else if (is_digit(c) && taken < 2) {
      digits[2 * group] = digits[2 * group + 1];
      digits[2 * group + 1] = c;
      ++taken;
    }
  }
}

// Decimal reading like atoi: leading blanks, an optional sign, then digits.
// At most eight digits come in, so the value always fits.
std::int32_t read_decimal(const char* text) {
  while (is_blank(*text)) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  std::int32_t value = 0;
  for (; is_digit(*text); ++text) value = value * 10 + (*text - '0');
  return negative ? -value : value;
}

std::uint32_t to_bcd_byte(std::int32_t two_digits) {
  return static_cast<std::uint32_t>((two_digits / 10) << 4 | (two_digits % 10));
}

}  // namespace

extern "C" {

KX_API int kx_timecode_format(kx_handle* /*kx*/, int timecode, char* buffer) {
  if (buffer == nullptr) return KX_ERROR_PARAMETER;
  const auto word = static_cast<std::uint32_t>(timecode);
  const unsigned hours = (word >> 24) & 0x3Fu;
  const unsigned minutes = (word >> 16) & 0x7Fu;
  const unsigned seconds = (word >> 8) & 0x7Fu;
  const unsigned frames = word & 0x3Fu;
  const char separator = (word & 0x40u) != 0 ? '.' : ':';
  const bool flagged = (word & 0x80008000u) != 0;
  if (flagged) {
    std::snprintf(buffer, kTimecodeTextSize, "%02x:%02x:%02x%c%02x*", hours, minutes, seconds,
                  separator, frames);
  } else {
    std::snprintf(buffer, kTimecodeTextSize, "%02x:%02x:%02x%c%02x", hours, minutes, seconds,
                  separator, frames);
  }
  return KX_OK;
}

KX_API int kx_timecode_parse(kx_handle* /*kx*/, const char* text, int* timecode) {
  if (text == nullptr) return KX_ERROR_PARAMETER;
  char digits[kDigits + 1] = "00000000";
  if (has_separator(text)) {
    collect_groups(text, digits);
  } else {
    int i = 0;
    for (; i < kDigits && text[i] != '\0'; ++i) digits[i] = text[i];
    digits[i] = '\0';
  }
  std::int32_t number = read_decimal(digits);
  if (number < 0) number = -number;

  std::uint32_t word = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    word |= to_bcd_byte(number % 100) << shift;
    number /= 100;
  }
  if (timecode != nullptr) *timecode = static_cast<int>(word);
  return KX_OK;
}

}  // extern "C"
