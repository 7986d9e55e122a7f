#include "platform/stop_request.h"

#include <pthread.h>
#include <signal.h>

#include <mutex>
#include <thread>

namespace platform {

// SIGINT and SIGTERM are blocked in every thread and taken with sigwait on a
// thread of their own, so no serving thread is interrupted in the middle of
// its work. SIGPIPE is ignored: standard output may be a pipe whose reader
// closes it after the ready line.
void watch_stop_requests(std::atomic<bool>* flag) {
  static std::once_flag started;
  std::call_once(started, [flag] {
    signal(SIGPIPE, SIG_IGN);
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::thread([signals, flag] {
      int signo = 0;
      sigwait(&signals, &signo);
      flag->store(true);
    }).detach();
  });
}

}  // namespace platform
