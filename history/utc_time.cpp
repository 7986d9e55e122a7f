/*
 * Formats the current UTC time as YYYY-MM-DDTHH:MM:SSZ and parses exactly that form back into
 * seconds since the Unix epoch, through the calendar types of std::chrono.
 */
#include "history/utc_time.h"

#include <chrono>
#include <cstdio>

namespace history {

std::string utc_now() {
  using namespace std::chrono;
  // Dropping the fraction first keeps the day split and the printed seconds consistent, and floor
  // also rounds correctly for times before 1970.
  const auto now = floor<seconds>(system_clock::now());
  const auto day = floor<days>(now);
  const year_month_day date{day};
  const hh_mm_ss clock{now - day};
  // For four-digit years the text is 20 characters plus the terminating 0, well inside 32.
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()));
  return text;
}

std::optional<std::int64_t> utc_seconds(const std::string& text) {
  using namespace std::chrono;
  // Fixed positions: YYYY-MM-DDTHH:MM:SSZ
  if (text.size() != 20) return std::nullopt;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const char wanted = i == 4 || i == 7     ? '-'
                        : i == 10            ? 'T'
                        : i == 13 || i == 16 ? ':'
                        : i == 19            ? 'Z'
                                             : '0';
    if (wanted == '0' ? (c < '0' || c > '9') : c != wanted) return std::nullopt;
  }
  const auto number = [&](std::size_t at, std::size_t count) {
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) value = value * 10 + (text[i] - '0');
    return value;
  };
  const year_month_day date{year{number(0, 4)}, month{static_cast<unsigned>(number(5, 2))},
                            day{static_cast<unsigned>(number(8, 2))}};
  const int hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
  // date.ok() rejects days such as 02-30. A second of 60 is accepted and the sum below carries it
  // into the next minute, so "1970-01-01T00:00:60Z" gives 60.
  if (!date.ok() || hour > 23 || minute > 59 || second > 60) return std::nullopt;
  const auto at = sys_days{date} + hours{hour} + minutes{minute} + seconds{second};
  return at.time_since_epoch().count();
}

}  // namespace history
