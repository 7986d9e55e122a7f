// Outcome of every bounded wait of the platform layer.
#pragma once

namespace platform {

enum class WaitResult {
  signaled,   // the object was signaled (a mutex: the caller now owns it)
  abandoned,  // a mutex whose previous holder died; the caller now owns it
  timeout,    // the time limit ran out
  failed,     // the object is unusable; last_error() says why
};

// Time limit that never runs out. Use it only where the other side cannot be
// gone (an object of this same process).
inline constexpr int kWaitForever = -1;

}  // namespace platform
