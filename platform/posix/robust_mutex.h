// A robust, process-shared pthread mutex: the kernel marks it when its holder
// dies, and the next taker sees "abandoned". Shared by the named mutex (in a
// file of its own) and the shared lock (in a section another object made).
// Internal to the Linux platform layer.
#pragma once

#include <pthread.h>

#include "platform/wait_result.h"

namespace platform::posix {

// Initialises `mutex` in shared memory, recursive: the owner may take it
// again (each take needs its release).
bool initialize_robust_mutex(pthread_mutex_t* mutex);
// Takes the mutex within timeout_ms (negative: no limit; 0: only tries):
// spins briefly, then sleeps in the kernel.
WaitResult wait_robust_mutex(pthread_mutex_t* mutex, int timeout_ms);

}  // namespace platform::posix
