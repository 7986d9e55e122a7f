/*
 * Serves each simulated board as a device endpoint in one folder, with one endpoint and one
 * serving thread per board, until the stop flag is set. Each request goes to its board, and the
 * board's completion decides the answer: rejected becomes an invalid-parameter error, pending
 * leaves the request open, and done returns bytes. A cancelled request or a closed connection ends
 * that client's open of the board.
 */
#include "orvixsim/device_front.h"

#include <algorithm>
#include <cstdio>
#include <thread>

#include "board/board.h"
#include "platform/device_server.h"
#include "platform/last_error.h"
#include "wire/kx_wire.h"

namespace orvixsim {
namespace {

// Hands the requests of one endpoint to its board.
class BoardDeviceHandler final : public platform::DeviceHandler {
 public:
  explicit BoardDeviceHandler(board::Board& board) : board_(board) {}

  platform::DeviceAnswer handle(const platform::DeviceRequest& request) override {
    platform::DeviceAnswer answer;
    // The board never sees more than kMaxRecordSize bytes, whatever in_size the client claims.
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
        // The answer fits both what came in and what the caller can take: in 64 and out 16 gives
        // 16.
        answer.bytes = std::min(request.out_size, size);
        break;
    }
    return answer;
  }

  void cancelled(const platform::DeviceRequest& request) override {
    board_.open_ended(request.client_pid);
  }

  void closed(std::uint32_t client_pid, bool died) override {
    // Both paths end the client's open; only a client that died is also logged.
    if (died) board_.log("client " + std::to_string(client_pid) + " ended without closing the board");
    board_.open_ended(client_pid);
  }

 private:
  board::Board& board_;
};

}  // namespace

std::string endpoint_name(int index) { return "QMXDriver" + std::to_string(index); }

int run_device_front(std::vector<std::unique_ptr<board::Board>>& boards, const std::string& dir,
                     const std::atomic<bool>& stop) {
  // Exit status 2, as for a command-line error in main, since the option cannot work here.
  if (!platform::device_endpoints_supported()) {
    std::fprintf(stderr,
                 "orvixsim: --device-dir is Linux-only: here the devices belong to the board's kernel driver; "
                 "without --device-dir orvixsim serves the shared-memory simulator\n");
    return 2;
  }
  if (!platform::make_endpoint_folder(dir)) {
    std::fprintf(stderr, "orvixsim: cannot use device folder '%s' (error %u)\n", dir.c_str(),
                 platform::last_error());
    return 1;
  }
  std::vector<std::unique_ptr<platform::DeviceServer>> servers;
  std::vector<std::unique_ptr<BoardDeviceHandler>> handlers;
  for (std::size_t k = 0; k < boards.size(); ++k) {
    const std::string path = dir + "/" + endpoint_name(static_cast<int>(k));
    auto server = platform::DeviceServer::create(path);
    if (!server) {
      std::fprintf(stderr, "orvixsim: cannot create device endpoint '%s' (error %u)\n", path.c_str(),
                   platform::last_error());
      return 1;  // the servers made so far remove their endpoints
    }
    servers.push_back(std::move(server));
    // The handlers are held in their own vector of unique_ptrs, so each keeps a fixed address
    // while its thread uses it.
    handlers.push_back(std::make_unique<BoardDeviceHandler>(*boards[k]));
  }

  std::vector<std::thread> threads;
  for (std::size_t k = 0; k < servers.size(); ++k)
    threads.emplace_back([&, k] { servers[k]->serve(*handlers[k], &stop); });

  // The ready line is printed only after every endpoint exists and every thread has started, and
  // it is flushed at once for a reader waiting on a pipe.
  std::printf("orvixsim: ready, %zu board(s) in %s\n", boards.size(), dir.c_str());
  std::fflush(stdout);

  for (std::thread& thread : threads) thread.join();
  servers.clear();  // removes the endpoints
  return 0;
}

}  // namespace orvixsim
