// Telling a board that does not answer from one that answers with an error.
// The library gives up on an ordinary request after its limit (30 s) with
// its transport's code (KX_ERROR_TRANSFER through the simulator,
// KX_ERROR_IOCTL_FAILED through a device). The same codes also come at
// once, from a driver that answers with them or a server that is gone; only
// the time the call took tells that nothing answered it.
#pragma once

#include <cstdint>

namespace orvixinfo {

// A call that fails with a transport code after this long waited for an
// answer that never came: a third of the library's ordinary limit, far above
// the microseconds of an answer and the second in which a server's end is
// seen, and below the limit, so a busy machine cannot hide it.
inline constexpr std::int64_t kUnansweredAfterMs = 10000;

// Milliseconds on a steady clock.
std::int64_t now_ms();

// True when a call that ended with `code` after `elapsed_ms` was left
// unanswered up to its limit.
bool left_unanswered(int code, std::int64_t elapsed_ms);

// The time since it was made.
class CallClock {
 public:
  CallClock() : start_ms_(now_ms()) {}
  std::int64_t elapsed_ms() const { return now_ms() - start_ms_; }

 private:
  std::int64_t start_ms_;
};

}  // namespace orvixinfo
