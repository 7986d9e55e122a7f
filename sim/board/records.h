// Reply contents of the board's information records: status (21, 26, 42,
// 17), firmware (96), raster (64), monitor (99), block status (100), hardware
// verification (108), real-time clock (128) and queries (74). Each filler
// writes the reply fields of a record whose size the caller has checked and
// returns the status word. The values describe one consistent board: the
// current raster is SMPTE274/25I (1920 x 1080, 25 frames per second), and
// the counters advance with the time since the board started.
#pragma once

#include <cstdint>

#include "sim/board/board_config.h"

namespace board::records {

// What the fillers need besides the configuration.
struct BoardState {
  const BoardConfig* config = nullptr;
  std::uint64_t elapsed_ms = 0;     // since the board started
  std::uint32_t flash_version = 0;  // package version of region 1, 0 when none
};

std::int32_t fill_status21(const BoardState& state, unsigned char* record);
std::int32_t fill_status26(const BoardState& state, unsigned char* record);
std::int32_t fill_status42(const BoardState& state, unsigned char* record);
std::int32_t fill_status17(const BoardState& state, unsigned char* record);
std::int32_t fill_firmware(const BoardState& state, unsigned char* record);
std::int32_t fill_raster(const BoardState& state, unsigned char* record);
std::int32_t fill_monitor(const BoardState& state, unsigned char* record);
std::int32_t fill_block_status(const BoardState& state, unsigned char* record);
std::int32_t fill_hwverify(const BoardState& state, unsigned char* record);
std::int32_t fill_realtimeclock(const BoardState& state, unsigned char* record);

// Query `code` with `parameter`: KX_OK and the value, or
// KX_ERROR_NOTIMPLEMENTED for a code the board does not know.
std::int32_t query_value(const BoardState& state, std::int32_t code, std::int32_t parameter,
                         std::int32_t& value);

// Raster ids the board knows, and the current one.
inline constexpr std::int32_t kCurrentRaster = 40;  // SMPTE274/25I
inline constexpr std::uint32_t kFrameRate = 25;

}  // namespace board::records
