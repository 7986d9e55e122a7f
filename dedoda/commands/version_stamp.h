// The library's own version and build stamp. The stamp is fixed, not taken
// from the compiler, so that every build of the same sources is identical.
#pragma once

#include <cstdint>

namespace kx::commands {

inline constexpr const char* kBuildDateText = "Aug 25 2014";  // "Mmm dd yyyy"
inline constexpr const char* kBuildTimeText = "15:31:14";     // "hh:mm:ss"

// KX_LIBRARY_VERSION (4.4.0.0) in the version record's byte order
// (minor, major, fix, patch from bit 24 down).
inline constexpr std::uint32_t kLibraryRecordVersion = 0x04040000u;

namespace stamp_detail {

constexpr std::uint32_t digits(const char* text, int first, int count) {
  std::uint32_t value = 0;
  for (int i = first; i < first + count; ++i)
    if (text[i] >= '0' && text[i] <= '9')
      value = value * 10 + static_cast<std::uint32_t>(text[i] - '0');
  return value;
}

// Two decimal digits as one binary-coded decimal byte.
constexpr std::uint32_t bcd(std::uint32_t value) { return (value / 10) << 4 | (value % 10); }

constexpr std::uint32_t bcd4(std::uint32_t value) {
  return bcd(value / 100) << 8 | bcd(value % 100);
}

// 1 to 12 for "Jan" to "Dec", searched from "Dec" backwards; 0 when unknown.
constexpr std::uint32_t month_number(const char* text) {
  constexpr const char* kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
  for (int month = 12; month >= 1; --month) {
    const char* name = kMonths + (month - 1) * 3;
    if (text[0] == name[0] && text[1] == name[1] && text[2] == name[2])
      return static_cast<std::uint32_t>(month);
  }
  return 0;
}

}  // namespace stamp_detail

// Build date word: BCD day in bits 24-31, month in 16-23, four-digit year in 0-15.
constexpr std::uint32_t build_date_word(const char* date) {
  using namespace stamp_detail;
  return bcd(digits(date, 4, 2)) << 24 | bcd(month_number(date)) << 16 | bcd4(digits(date, 7, 4));
}

// Build time word: BCD minutes in bits 16-23, hours in 8-15; seconds dropped.
constexpr std::uint32_t build_time_word(const char* time) {
  using namespace stamp_detail;
  return bcd(digits(time, 3, 2)) << 16 | bcd(digits(time, 0, 2)) << 8;
}

inline constexpr std::uint32_t kBuildDateWord = build_date_word(kBuildDateText);
inline constexpr std::uint32_t kBuildTimeWord = build_time_word(kBuildTimeText);
static_assert(kBuildDateWord == 0x25082014u);
static_assert(kBuildTimeWord == 0x00311500u);

}  // namespace kx::commands
