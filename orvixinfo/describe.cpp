/*
 * Formats values that a board reports for display: binary-coded decimal date and time words, the
 * chip pair, version texts split into numbers, and library errors as one line.
 */
#include "orvixinfo/describe.h"

#include <cstdio>
#include <string_view>

#include "diag/error_text.h"

namespace orvixinfo {
namespace {

// The two-digit (or four-digit) decimal number that binary-coded decimal
// `digits` nibbles of `word` spell; -1 when a nibble is not a digit.
int bcd_value(unsigned word, int digits) {
  // Nibbles are read most significant first: 0x2011 with four digits gives 2011, and any nibble
  // above 9, as in 0x1A, gives -1.
  int value = 0;
  for (int i = digits - 1; i >= 0; --i) {
    const unsigned nibble = (word >> (4 * i)) & 0xF;
    if (nibble > 9) return -1;
    value = value * 10 + static_cast<int>(nibble);
  }
  return value;
}

}  // namespace

std::string refusal_reason(const orvixup::Refusal& refusal) {
  return orvixup::refusal_line(refusal);
}

std::optional<std::string> iso_date_time(int date, int time) {
  if (date == 0) return std::nullopt;
  const auto d = static_cast<unsigned>(date);
  const auto t = static_cast<unsigned>(time);
  // Day, month and year sit from high to low. Date 0x08042011 with time 0x00441400 reads year
  // 2011, month 4, day 8, hour 14 and minute 44, giving "2011-04-08T14:44".
  const int year = bcd_value(d & 0xFFFF, 4);
  const int month = bcd_value((d >> 16) & 0xFF, 2);
  const int day = bcd_value((d >> 24) & 0xFF, 2);
  const int hours = bcd_value((t >> 8) & 0xFF, 2);
  const int minutes = bcd_value((t >> 16) & 0xFF, 2);
  if (year < 0 || month < 1 || month > 12 || day < 1 || day > 31 || hours < 0 || hours > 23 ||
      minutes < 0 || minutes > 59)
    return std::nullopt;
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d", year, month, day, hours, minutes);
  return text;
}

std::string chip_pair_text(int chip_pair) {
  char text[32];
  // The high and low byte print as two hex digits each: 0x0155 gives "fx01-sx55".
  std::snprintf(text, sizeof text, "fx%02x-sx%02x", static_cast<unsigned>(chip_pair / 256),
                static_cast<unsigned>(chip_pair % 256));
  return text;
}

std::vector<int> version_numbers(const std::string& text) {
  std::vector<int> numbers;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] < '0' || text[i] > '9') {
      ++i;
      continue;
    }
    long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
      if (value < 1000000000) value = value * 10 + (text[i] - '0');
    numbers.push_back(static_cast<int>(value));
  }
  return numbers;
}

// Reads as "<during> failed: <code> '<text>'", with a note appended when the board stopped
// answering.
std::string error_line(const InventoryError& error) {
  return error.during + " failed: " + std::to_string(error.code) + " '" +
         kx::error_text(error.code) + "'" +
         (error.unanswered ? "; the board does not answer and is not asked again" : "");
}

}  // namespace orvixinfo
