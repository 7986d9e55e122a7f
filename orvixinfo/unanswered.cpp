/*
 * Reads a steady clock and calls a transport failure unanswered only when it took at least
 * kUnansweredAfterMs.
 */
#include "orvixinfo/unanswered.h"

#include <chrono>

#include "dedoda.h"

namespace orvixinfo {

std::int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool left_unanswered(int code, std::int64_t elapsed_ms) {
  return (code == KX_ERROR_TRANSFER || code == KX_ERROR_IOCTL_FAILED) &&
         elapsed_ms >= kUnansweredAfterMs;
}

}  // namespace orvixinfo
