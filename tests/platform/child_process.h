// A forked child for one test: runs `body` and exits with its result. The
// child ends itself after a time limit (SIGALRM) should the test die first;
// the object kills and reaps it when it goes away.
#pragma once

#include <sys/types.h>

#include <functional>

namespace platformtest {

class ChildProcess {
 public:
  explicit ChildProcess(const std::function<int()>& body, unsigned limit_seconds = 60);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  void signal(int signo) const;
  // Waits up to timeout_ms for the child to end; its exit code, -1 when it
  // was killed by a signal, -2 when it still runs.
  int wait_exit(int timeout_ms);

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
};

// Polls `condition` every few milliseconds up to timeout_ms.
bool eventually(const std::function<bool()>& condition, int timeout_ms);

}  // namespace platformtest
