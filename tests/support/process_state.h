// What the system says of a process the test sent a signal to.
#pragma once

#include <sys/types.h>

namespace kxtest {

// A SIGSTOP takes effect some time after kill() returns (a thread running on
// another processor stops at its next trip through the kernel). Waits up to
// timeout_ms until every thread of `pid` is stopped; false when it did not
// happen in time.
bool wait_until_stopped(pid_t pid, int timeout_ms = 20000);

}  // namespace kxtest
