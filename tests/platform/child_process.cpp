/*
 * Runs a test body in a forked child and lets the parent wait for it against a deadline. The
 * constructor forks; the child arms alarm(limit_seconds), runs the body and leaves through _exit
 * with its result, skipping atexit handlers and the static destructors it inherited. The parent
 * polls waitpid without blocking; a child not reaped by destruction is killed with SIGKILL and
 * reaped there.
 */
#include "child_process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace platformtest {

ChildProcess::ChildProcess(const std::function<int()>& body, unsigned limit_seconds) {
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    alarm(limit_seconds);
    _exit(body());
  }
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && !reaped_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

void ChildProcess::signal(int signo) const { kill(pid_, signo); }

int ChildProcess::wait_exit(int timeout_ms) {
  // A second wait after reaping returns -1, the same value as a death by signal.
  if (reaped_) return -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      reaped_ = true;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    if (std::chrono::steady_clock::now() >= deadline) return -2;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

bool eventually(const std::function<bool()>& condition, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace platformtest
