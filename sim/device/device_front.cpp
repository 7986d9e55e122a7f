#include "sim/device/device_front.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "sim/board/board.h"
#include "sim/board/work_time.h"
#include "sim/device/device_server.h"
#include "platform/background.h"
#include "platform/last_error.h"
#include "platform/safe_files.h"
#include "protocol/driver_records.h"

namespace orvixsim {
namespace {

// How long one wait of a serving loop lasts at most before it looks at the
// stop flag.
constexpr int kServeSliceMs = 100;

std::int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Hands the requests of one endpoint to its board. A request whose work
// keeps the board busy (sim/board/work_time.h) goes pending and is completed when
// that time is up, the way a real board's driver answers it.
class BoardDeviceHandler final : public platform::DeviceHandler {
 public:
  explicit BoardDeviceHandler(board::Board& board) : board_(board) {}

  platform::DeviceAnswer handle(const platform::DeviceRequest& request) override {
    platform::DeviceAnswer answer;
    const std::uint32_t size = std::min(request.in_size, platform::kMaxRecordSize);
    const board::Completion completion =
        board_.handle_request(request.control_code, request.record, size, request.client_pid);
    switch (completion) {
      case board::Completion::rejected:
        answer.error = platform::kErrorInvalidParameter;
        break;
      case board::Completion::pending:
        answer.pending = true;
        break;
      case board::Completion::done:
        answer.bytes = std::min(request.out_size, size);
        if (const int busy_ms = board::work_time_ms(board_.config(), request.record, size);
            busy_ms > 0) {
          answer.pending = true;
          busy_.push_back({request.id, now_ms() + busy_ms, answer.bytes});
        }
        break;
    }
    return answer;
  }

  void cancelled(const platform::DeviceRequest& request) override {
    const auto found =
        std::find_if(busy_.begin(), busy_.end(), [&](const Busy& b) { return b.id == request.id; });
    if (found != busy_.end()) {
      busy_.erase(found);  // the work was done; only its answer is given up
      return;
    }
    board_.open_ended(request.client_pid);
  }

  void closed(std::uint32_t client_pid, bool died) override {
    if (died)
      board_.log("client " + std::to_string(client_pid) + " ended without closing the board");
    board_.open_ended(client_pid);
  }

  // Completes the requests whose work is done.
  void complete_due(platform::DeviceServer& server) {
    const std::int64_t now = now_ms();
    for (auto it = busy_.begin(); it != busy_.end();) {
      if (it->due_ms > now) {
        ++it;
        continue;
      }
      server.complete(it->id, it->bytes);
      it = busy_.erase(it);
    }
  }

  // How long the serving loop may wait before the next completion is due.
  int wait_ms() const {
    std::int64_t wait = kServeSliceMs;
    const std::int64_t now = now_ms();
    for (const Busy& b : busy_) wait = std::min(wait, std::max<std::int64_t>(0, b.due_ms - now));
    return static_cast<int>(wait);
  }

 private:
  struct Busy {
    std::uint64_t id;
    std::int64_t due_ms;
    std::uint32_t bytes;
  };

  board::Board& board_;
  std::vector<Busy> busy_;  // requests answered pending while the board works
};

void serve_board(platform::DeviceServer& server, BoardDeviceHandler& handler,
                 const std::atomic<bool>& stop) {
  while (!stop.load(std::memory_order_relaxed)) {
    server.serve_once(handler, handler.wait_ms());
    handler.complete_due(server);
  }
}

}  // namespace

std::string endpoint_name(int index) { return "QMXDriver" + std::to_string(index); }

int run_device_front(std::vector<std::unique_ptr<board::Board>>& boards, const std::string& dir,
                     const std::atomic<bool>& stop) {
  if (!platform::device_endpoints_supported()) {
    std::fprintf(stderr,
                 "orvixsim: --device-dir is Linux-only: here the devices belong to the board's "
                 "kernel driver; "
                 "without --device-dir orvixsim serves the shared-memory simulator\n");
    return 2;
  }
  if (!platform::make_endpoint_folder(dir)) {
    std::fprintf(stderr, "orvixsim: cannot use device folder '%s' (error %u)\n", dir.c_str(),
                 platform::last_error());
    return 1;
  }
  // Another user who can write the folder could rename or replace the
  // endpoints that this simulator serves.
  std::string not_ours;
  if (!platform::folder_is_ours(dir, not_ours)) {
    std::fprintf(stderr, "orvixsim: cannot use device folder: %s\n", not_ours.c_str());
    return 1;
  }
  std::vector<std::unique_ptr<platform::DeviceServer>> servers;
  std::vector<std::unique_ptr<BoardDeviceHandler>> handlers;
  for (std::size_t k = 0; k < boards.size(); ++k) {
    const std::string path = dir + "/" + endpoint_name(static_cast<int>(k));
    auto server = platform::DeviceServer::create(path);
    if (!server) {
      std::fprintf(stderr, "orvixsim: cannot create device endpoint '%s' (error %u)\n",
                   path.c_str(), platform::last_error());
      return 1;  // the servers made so far remove their endpoints
    }
    servers.push_back(std::move(server));
    handlers.push_back(std::make_unique<BoardDeviceHandler>(*boards[k]));
  }

  std::vector<std::thread> threads;
  for (std::size_t k = 0; k < servers.size(); ++k)
    threads.emplace_back([&, k] { serve_board(*servers[k], *handlers[k], stop); });

  std::printf("orvixsim: ready, %zu board(s) in %s\n", boards.size(), dir.c_str());
  std::fflush(stdout);
  platform::report_ready_in_background();

  for (std::thread& thread : threads) thread.join();
  servers.clear();  // removes the endpoints
  return 0;
}

}  // namespace orvixsim
