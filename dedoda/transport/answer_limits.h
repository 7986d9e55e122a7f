// How long the library waits for the answer to one request record, on both
// paths (a board's device and the shared-memory simulator).
//
// Most requests are answered in microseconds; a serving process that has not
// answered one of them after the ordinary limit is taken to hang. Some
// requests keep a real board busy for tens of seconds by nature (erasing and
// programming a 4 MiB flash region; re-reading the flash to refresh the
// driver's flash information): those are waited for as long as the driver
// takes, and only a serving process that ends ends their wait. Giving up on
// them would report a healthy board as failed while it is still writing, and
// leave the request in the driver's hands.
#pragma once

#include <cstdint>

namespace kx::sys {

// The wait for an answer has no time limit (only the serving process's end
// ends it).
inline constexpr int kNoAnswerLimit = -1;

// True for a request record (its code word set) that a board's driver takes
// long over by nature.
bool slow_by_nature(const void* record);

// The limit for the answer to `record` (its code word set): kNoAnswerLimit
// for a request that is slow by nature, else `ordinary_limit_ms`.
int answer_limit_ms(const void* record, int ordinary_limit_ms);

// The ordinary limit of the device path (platform::kDeviceAnswerLimitMs
// unless a test shortened it), and its setter (milliseconds, at least 1;
// takes effect with the next request of any handle).
int device_answer_limit_ms();
void set_device_answer_limit_ms(int limit_ms);

}  // namespace kx::sys
