#include "transport/answer_limits.h"

#include <algorithm>
#include <atomic>
#include <cstddef>

#include "platform/device.h"
#include "protocol/driver_records.h"

namespace kx::sys {
namespace {

// A request that is slow by nature: its code, and for requests that carry a
// sub-command, the sub-command word at its offset.
struct SlowRequest {
  std::uint32_t code;
  bool has_subcommand;
  std::uint32_t subcommand;
};

constexpr std::size_t kSubcommandOffset = offsetof(kx::wire::morvantex_debug, subcommand);

constexpr SlowRequest kSlowRequests[] = {
    {kx::wire::kFlashProgramRequest, false, 0},  // erase and program one flash region
    {kx::wire::kDebugRequest, true,
     kx::wire::kDebugFlashInfo},  // re-read the flash's module records
};

static_assert(kNoAnswerLimit == platform::kNoAnswerLimit);

std::atomic<int> g_device_limit_ms{platform::kDeviceAnswerLimitMs};

}  // namespace

bool slow_by_nature(const void* record) {
  if (record == nullptr) return false;
  const std::uint32_t size = kx::wire::word_at(record, 0);
  const std::uint32_t code = kx::wire::word_at(record, 8);
  for (const SlowRequest& slow : kSlowRequests) {
    if (slow.code != code) continue;
    if (!slow.has_subcommand) return true;
    if (size >= kSubcommandOffset + 4 &&
        kx::wire::word_at(record, kSubcommandOffset) == slow.subcommand)
      return true;
  }
  return false;
}

int answer_limit_ms(const void* record, int ordinary_limit_ms) {
  return slow_by_nature(record) ? kNoAnswerLimit : ordinary_limit_ms;
}

int device_answer_limit_ms() { return g_device_limit_ms.load(std::memory_order_relaxed); }

void set_device_answer_limit_ms(int limit_ms) { g_device_limit_ms.store(std::max(1, limit_ms)); }

}  // namespace kx::sys
