/*
 * Works out from an answered request's code and status words how long it keeps the board busy,
 * giving programtime, refreshtime or 0.
 */
#include "sim/board/work_time.h"

#include "dedoda.h"
#include "protocol/driver_records.h"

namespace board {

namespace wire = kx::wire;

int work_time_ms(const BoardConfig& config, const void* record, std::size_t size) {
  if (record == nullptr || size < sizeof(wire::morvantex_debug_flash_read)) return 0;
  // A status word other than KX_OK means the board refused the work, so it takes no time.
  if (static_cast<std::int32_t>(wire::word_at(record, 12)) != KX_OK) return 0;
  const std::uint32_t code = wire::word_at(record, 8);
  if (code == wire::kFlashProgramRequest) return config.programtime;
  const std::size_t subcommand = offsetof(wire::morvantex_debug, subcommand);
  if (code == wire::kDebugRequest && wire::word_at(record, subcommand) == wire::kDebugFlashInfo) {
    return config.refreshtime;
  }
  return 0;
}

}  // namespace board
