// The portable helpers of wait_policy.h.
#include "platform/wait_policy.h"

#include <climits>

namespace platform::detail {

int remaining_ms(std::uint64_t deadline_ns, bool forever) {
  if (forever) return -1;
  const std::uint64_t now = now_ns();
  if (now >= deadline_ns) return 0;
  // Round up so a sleep does not end just before the deadline and spin.
  const std::uint64_t left = (deadline_ns - now + 999999ULL) / 1000000ULL;
  return left > static_cast<std::uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(left);
}

std::uint64_t deadline_after(int timeout_ms) {
  if (timeout_ms < 0) return UINT64_MAX;
  return now_ns() + static_cast<std::uint64_t>(timeout_ms) * 1000000ULL;
}

}  // namespace platform::detail
