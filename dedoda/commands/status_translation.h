// Conversions that kx_status applies to the driver's reply words: the mode
// translation in both directions, the memory and rate arithmetic, and the
// frame count to timecode word. Pure functions, so they can be checked
// without a board.
#pragma once

#include <cstdint>

namespace kx::commands {

// Driver mode value (status reply 42, offset 60) to the status record's mode
// code; every value without a row gives 2.
std::uint32_t status_mode_from_driver(std::uint32_t driver_mode);

// Status record mode code back to the driver's value; every code without a
// row gives 0. No call of the library uses it; it is kept with its table so
// the two directions stay side by side.
std::uint32_t status_mode_to_driver(std::uint32_t record_mode);

// (a * b) >> 10 as an unsigned 32-bit product.
std::uint32_t status_scaled_product(std::uint32_t a, std::uint32_t b);

// The unsigned 64-bit value high * 2^32 + low divided by 1024 twice; the low
// 32 bits of the quotient.
std::uint32_t status_mebi_quotient(std::uint32_t high, std::uint32_t low);

// Frame rate in thousandths: rate * 1000000 / 1001 when `fractional` is not 0,
// otherwise rate * 1000 (unsigned 32-bit arithmetic).
std::uint32_t status_rate_millis(std::uint32_t rate, std::uint32_t fractional);

// Timecode word (binary-coded decimal hours, minutes, seconds, frames from
// bit 24 down) of `frames` at `rate` frames per second; 0 when the rate is 0.
std::uint32_t status_frames_to_timecode(std::int32_t frames, std::int32_t rate);

}  // namespace kx::commands
