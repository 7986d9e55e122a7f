// Time limits of the simulator connection's two waits (the host-to-device
// mutex and the ready event; the ready wait for a request that is slow by
// nature has none, see transport/answer_limits.h). Tests shorten them to show what
// a message that is never sent or never answered reports, without waiting
// that long.
#pragma once

namespace kx::sys {

inline constexpr int kSimulatorMutexLimitMs = 65000;
inline constexpr int kSimulatorReadyLimitMs = 30000;
// A simulator that does not announce itself cannot be watched for its end,
// so even a request that is slow by nature is given up on after this long
// there (ten minutes: many times the slowest flash programming).
inline constexpr int kSimulatorSlowAnswerCapMs = 600000;

// Sets both limits (milliseconds, at least 1) for every connection of the
// process; takes effect with the next message.
void simulator_set_wait_limits(int mutex_limit_ms, int ready_limit_ms);

// Whether connections opened from now on use the extension that our own
// simulator announces (default true). Tests and benchmarks switch it off to
// speak the interface alone, as a client of another maker does.
void simulator_set_extension_enabled(bool enabled);

}  // namespace kx::sys
