// Server side of a device endpoint (see device.h): the stand-in for a board's
// kernel driver creates one endpoint per board and serves it on one thread.
//
// The endpoint is a 0600 file that holds the request slots; the server
// creates it (replacing a leftover) and removes it when destroyed. A serving
// loop hands every request to a handler that completes it at once or keeps it
// pending and completes it later. Every request is checked before the handler
// sees it (record sizes up to kMaxRecordSize, slot and state words); a bad
// one is answered with kErrorInvalidParameter and never reaches the handler.
// A client that died is noticed (within about a second while the server
// idles) and its endpoint freed for the next open; its pending requests are
// cancelled through the handler.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/device.h"

namespace platform {

// Whether this system has device endpoints of our own (the stand-in for the
// boards' kernel driver). Where it has not, the devices belong to the board's
// driver alone and DeviceServer::create fails with kErrorNotSupported.
bool device_endpoints_supported();

// Creates the endpoint folder `dir` (mode 0700) unless it exists. false with
// last_error() when it cannot be made or is no folder.
bool make_endpoint_folder(const std::string& dir);

// One request, as the handler sees it.
struct DeviceRequest {
  std::uint64_t id = 0;  // names the request for complete() / pending_record()
  std::uint32_t control_code = 0;
  std::uint32_t client_pid = 0;    // for read_process_memory of buffers the record points at
  std::uint8_t* record = nullptr;  // in place: the input, and where the reply goes;
                                   // kMaxRecordSize bytes are writable
  std::uint32_t in_size = 0;
  std::uint32_t out_size = 0;
};

// What the handler answers for one request.
struct DeviceAnswer {
  bool pending = false;     // keep it pending (complete it later, or on cancel)
  std::uint32_t bytes = 0;  // reply length when completed (at most out_size)
  std::uint32_t error = 0;  // non-zero: the request failed with this error
};

// Receives the requests of one endpoint. Every call comes from the serving
// thread, one at a time.
class DeviceHandler {
 public:
  virtual ~DeviceHandler() = default;
  // A request to answer. The record stays valid while the request is pending.
  virtual DeviceAnswer handle(const DeviceRequest& request) = 0;
  // A pending request was cancelled (by the client, its close, or its death);
  // the server completes it with kErrorOperationAborted after this returns.
  virtual void cancelled(const DeviceRequest& /*request*/) {}
  // A client opened the endpoint. Always called before the first request of
  // an open is handled; an open that is closed again without a request in
  // between may go unreported (with its close).
  virtual void opened(std::uint32_t /*client_pid*/) {}
  // The client of a reported open closed the endpoint (died: it ended
  // without closing; its pending requests were cancelled first).
  virtual void closed(std::uint32_t /*client_pid*/, bool /*died*/) {}
};

class DeviceServer {
 public:
  // Creates the endpoint file `path` (mode 0600) in an existing folder.
  // nullptr with last_error() on failure.
  static std::unique_ptr<DeviceServer> create(std::string_view path);
  // Removes the endpoint file; clients still waiting end with kErrorDeviceGone.
  ~DeviceServer();
  DeviceServer(const DeviceServer&) = delete;
  DeviceServer& operator=(const DeviceServer&) = delete;

  const std::string& path() const { return path_; }

  // Serves requests on the calling thread until request_stop() was called or
  // `stop` (when given) becomes true; both are seen within 100 ms.
  void serve(DeviceHandler& handler, const std::atomic<bool>* stop = nullptr);
  // Handles whatever is waiting, or waits up to timeout_ms for something and
  // handles it. Returns the number of events handled (requests, cancels,
  // opens, closes). For servers that run their own loop.
  int serve_once(DeviceHandler& handler, int timeout_ms);
  // Makes serve() return. Async-signal-safe; callable from any thread (not
  // after the server was destroyed).
  void request_stop();

  // Completes a pending request (from the serving thread, e.g. inside a
  // handler call): `bytes` of reply, or `error`. false when `id` names no
  // pending request (already completed, cancelled, or its client left).
  bool complete(std::uint64_t id, std::uint32_t bytes, std::uint32_t error = 0);
  // The record of a pending request (kMaxRecordSize bytes), or nullptr.
  std::uint8_t* pending_record(std::uint64_t id);

 private:
  struct State;
  explicit DeviceServer(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
  std::string path_;
};

}  // namespace platform
