#include "orvixsim/stop_signal.h"

#include <pthread.h>
#include <signal.h>

#include <mutex>
#include <thread>

namespace orvixsim {
namespace {

std::atomic<bool> g_stop{false};

}  // namespace

void watch_stop_signals() {
  static std::once_flag started;
  std::call_once(started, [] {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::thread([signals] {
      int signo = 0;
      sigwait(&signals, &signo);
      g_stop.store(true);
    }).detach();
  });
}

const std::atomic<bool>& stop_requested() { return g_stop; }

}  // namespace orvixsim
