// orvixsim: the board simulator. With --device-dir it stands in for the
// boards' kernel driver and serves each board as a device endpoint; without,
// it serves one board through the shared-memory simulator. With --detach it
// serves in the background and the command returns once it is ready.
#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

#include "sim/board/board.h"
#include "sim/command_line.h"
#include "sim/device/device_front.h"
#include "sim/interface/simulator_front.h"
#include "platform/background.h"
#include "platform/stop_request.h"

int main(int argc, char** argv) {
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
  if (options->detach) {
    // Before any thread starts: the process splits here.
    const auto start = platform::start_in_background(options->output);
    if (start.role == platform::BackgroundStart::Role::failed) {
      std::fprintf(stderr, "orvixsim: --detach: %s\n", start.error.c_str());
      return 2;
    }
    if (start.role == platform::BackgroundStart::Role::started) {
      std::printf("%u\n", start.pid);
      return 0;
    }
    if (start.role == platform::BackgroundStart::Role::ended) return start.status;
  }

  // Before any thread starts, so that every thread leaves the stop requests
  // to the watching thread. Standard output may be a pipe that its reader
  // closes after the ready line; from here on a later write does not end the
  // simulator.
  // Static: the watching thread may still set it while the process exits.
  static std::atomic<bool> stop_requested{false};
  platform::watch_stop_requests(&stop_requested);

  std::vector<std::unique_ptr<board::Board>> boards;
  const std::size_t count = options->device_dir ? options->boards.size() : 1;
  if (!options->device_dir && options->boards.size() > 1)
    std::fprintf(stderr,
                 "orvixsim: the shared-memory simulator serves one board; boards after the first "
                 "are ignored\n");
  for (std::size_t k = 0; k < count; ++k) {
    auto made = board::Board::create(options->boards[k], static_cast<int>(k), error);
    if (!made) {
      std::fprintf(stderr, "orvixsim: board %zu: %s\n", k, error.c_str());
      return 1;
    }
    boards.push_back(std::move(made));
  }

  if (!options->device_dir) return orvixsim::run_simulator_front(*boards.front(), stop_requested);

  return orvixsim::run_device_front(boards, *options->device_dir, stop_requested);
}
