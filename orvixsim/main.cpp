// orvixsim: the board simulator. With --device-dir it stands in for the
// boards' kernel driver and serves each board as a device endpoint; without,
// it serves one board through the shared-memory simulator.
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "board/board.h"
#include "orvixsim/command_line.h"
#include "orvixsim/device_front.h"
#include "orvixsim/simulator_front.h"

namespace {

// Set once SIGINT or SIGTERM arrived.
std::atomic<bool> g_stop{false};

// Blocks SIGINT and SIGTERM in every thread and takes them on a thread of
// their own, which turns them into g_stop.
void start_signal_watch(sigset_t& signals) {
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::thread([signals] {
    int signo = 0;
    sigwait(&signals, &signo);
    g_stop.store(true);
  }).detach();
}

}  // namespace

int main(int argc, char** argv) {
  // Standard output may be a pipe that its reader closes after the ready
  // line; a later write must not end the simulator.
  signal(SIGPIPE, SIG_IGN);

  std::string error;
  const auto options = orvixsim::parse_command_line(argc, argv, error);
  if (!options) {
    std::fprintf(stderr, "orvixsim: %s\n%s", error.c_str(), orvixsim::usage());
    return 2;
  }
  if (options->help) {
    std::fputs(orvixsim::usage(), stdout);
    return 0;
  }

  std::vector<std::unique_ptr<board::Board>> boards;
  const std::size_t count = options->device_dir ? options->boards.size() : 1;
  if (!options->device_dir && options->boards.size() > 1)
    std::fprintf(stderr, "orvixsim: the shared-memory simulator serves one board; boards after the first are ignored\n");
  for (std::size_t k = 0; k < count; ++k) {
    auto made = board::Board::create(options->boards[k], static_cast<int>(k), error);
    if (!made) {
      std::fprintf(stderr, "orvixsim: board %zu: %s\n", k, error.c_str());
      return 1;
    }
    boards.push_back(std::move(made));
  }

  if (!options->device_dir) return orvixsim::run_simulator_front(*boards.front());

  sigset_t signals;
  start_signal_watch(signals);
  return orvixsim::run_device_front(boards, *options->device_dir, g_stop);
}
