// A hostile client of a device endpoint: it owns the endpoint, writes
// arbitrary slot words and record bytes into one slot, marks it submitted
// and lets the server take it. The server must check everything before its
// handler (here the board model) sees a request.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_board.h"
#include "protocol/device_endpoint.h"
#include "sim/device/device_server.h"

namespace {

class BoardHandler : public platform::DeviceHandler {
 public:
  platform::DeviceAnswer handle(const platform::DeviceRequest& request) override {
    platform::DeviceAnswer answer;
    std::uint32_t size =
        request.in_size < platform::kMaxRecordSize ? request.in_size : platform::kMaxRecordSize;
    auto done = kxfuzz::fuzz_board().handle_request(request.control_code, request.record, size,
                                                    kxfuzz::kNobodyPid);
    answer.pending = done == board::Completion::pending;
    answer.bytes = request.out_size < size ? request.out_size : size;
    return answer;
  }
};

struct Endpoint {
  std::unique_ptr<platform::DeviceServer> server;
  platform::detail::EndpointHeader* header = nullptr;
};

Endpoint& endpoint() {
  static Endpoint e = [] {
    Endpoint made;
    std::string path = "/tmp/kxfuzz-endpoint-" + std::to_string(getpid());
    made.server = platform::DeviceServer::create(path);
    if (!made.server) std::abort();
    int fd = open(path.c_str(), O_RDWR);
    void* view =
        mmap(nullptr, platform::detail::kEndpointSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (view == MAP_FAILED) std::abort();
    made.header = static_cast<platform::detail::EndpointHeader*>(view);
    return made;
  }();
  return e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static BoardHandler handler;
  Endpoint& e = endpoint();
  if (size < 8) return 0;
  namespace d = platform::detail;
  const std::uint32_t slot_index = data[0] % d::kSlotCount;
  const std::uint32_t session = 1 + (data[1] & 3);
  e.header->owner.store(d::make_owner(session, static_cast<std::uint32_t>(getpid())));
  d::ChannelSlot& slot = e.header->slots[slot_index];
  // The slot's words after the state (session, code, sizes, ...) and the
  // record come straight from the input.
  unsigned char* words = reinterpret_cast<unsigned char*>(&slot) + sizeof slot.state;
  std::size_t room = sizeof slot - sizeof slot.state;
  std::size_t n = size - 2 < room ? size - 2 : room;
  std::memcpy(words, data + 2, n);
  slot.state.store(d::kSlotSubmitted);
  e.header->high_water.store(d::kSlotCount);
  if (data[1] & 4) e.header->cancels.fetch_or(std::uint64_t{1} << slot_index);
  e.server->serve_once(handler, 0);
  slot.state.store(d::kSlotFree);
  return 0;
}
