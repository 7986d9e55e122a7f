// What the system says of a process the test sent a signal to.
#pragma once

#include <sys/types.h>

namespace kxtest {

// A SIGSTOP takes effect some time after kill() returns (a thread running on
// another processor stops at its next trip through the kernel). Waits up to
// timeout_ms until every thread of `pid` is stopped; false when it did not
// happen in time.
bool wait_until_stopped(pid_t pid, int timeout_ms = 20000);

// The calling thread's id, as /proc/self/task names it.
pid_t current_thread_id();

// Waits up to timeout_ms until thread `tid` (of any process) sleeps in the
// kernel (state S or D): a thread that waits for something and has given up
// spinning. False when it did not happen in time.
bool wait_until_thread_sleeps(pid_t tid, int timeout_ms = 20000);

// Waits up to timeout_ms until no thread of process `pid` runs or waits to
// run (every one sleeping or stopped): whatever the process was busy with
// has ended. False when it did not happen in time.
bool wait_until_idle(pid_t pid, int timeout_ms = 60000);

}  // namespace kxtest
