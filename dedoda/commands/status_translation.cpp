#include "commands/status_translation.h"

#include <cstddef>

namespace kx::commands {
namespace {

struct ModePair {
  std::uint32_t from;
  std::uint32_t to;
};

// Driver mode value -> status record mode code.
constexpr ModePair kModeFromDriver[] = {
    {0, 2},   {1, 4},   {2, 0},   {4, 1},   {5, 5},   {6, 7},   {7, 8},
    {8, 16},  {9, 9},   {15, 12}, {16, 13}, {17, 14}, {18, 15}, {19, 17},
    {20, 18}, {22, 19}, {23, 23}, {24, 24}, {25, 25}, {26, 26},
};
constexpr std::uint32_t kModeFromDriverDefault = 2;

// Status record mode code -> driver mode value.
constexpr ModePair kModeToDriver[] = {
    {0, 2},   {1, 4},   {4, 1},   {5, 5},   {6, 3},   {7, 6},   {8, 7},  {9, 9},
    {10, 16}, {11, 5},  {12, 15}, {13, 16}, {14, 17}, {15, 18}, {16, 8}, {17, 19},
    {18, 20}, {19, 22}, {23, 23}, {24, 24}, {25, 25}, {26, 26},
};
constexpr std::uint32_t kModeToDriverDefault = 0;

template <std::size_t N>
std::uint32_t look_up(const ModePair (&table)[N], std::uint32_t value, std::uint32_t fallback) {
  for (const ModePair& pair : table) {
    if (pair.from == value) return pair.to;
  }
  return fallback;
}

// Two binary-coded decimal digits of `value`, kept to one byte.
std::uint32_t bcd_byte(std::int64_t value) {
  const auto tens = static_cast<std::uint64_t>(value / 10);
  const auto units = static_cast<std::uint64_t>(value % 10);
  return static_cast<std::uint32_t>(((tens << 4) | (units & 0xFu)) & 0xFFu);
}

}  // namespace

std::uint32_t status_mode_from_driver(std::uint32_t driver_mode) {
  return look_up(kModeFromDriver, driver_mode, kModeFromDriverDefault);
}

std::uint32_t status_mode_to_driver(std::uint32_t record_mode) {
  return look_up(kModeToDriver, record_mode, kModeToDriverDefault);
}

std::uint32_t status_scaled_product(std::uint32_t a, std::uint32_t b) { return (a * b) >> 10; }

std::uint32_t status_mebi_quotient(std::uint32_t high, std::uint32_t low) {
  const std::uint64_t whole = (static_cast<std::uint64_t>(high) << 32) | low;
  return static_cast<std::uint32_t>(whole / 1024u / 1024u);
}

std::uint32_t status_rate_millis(std::uint32_t rate, std::uint32_t fractional) {
  if (fractional != 0) return rate * 1000000u / 1001u;
  return rate * 1000u;
}

std::uint32_t status_frames_to_timecode(std::int32_t frames, std::int32_t rate) {
  if (rate == 0) return 0;
  // Signed division as the driver's counters are signed; done in 64 bits so
  // that the one quotient that does not fit 32 bits (INT32_MIN / -1) cannot
  // trap.
  const std::int64_t n = frames;
  const std::int64_t r = rate;
  const std::int64_t seconds = n / r;
  const std::int64_t frame = n % r;
  const std::int64_t hours = seconds / 3600;
  const std::int64_t minutes = (seconds / 60) % 60;
  const std::int64_t secs = seconds % 60;
  return (bcd_byte(hours) << 24) | (bcd_byte(minutes) << 16) | (bcd_byte(secs) << 8) |
         bcd_byte(frame);
}

}  // namespace kx::commands
