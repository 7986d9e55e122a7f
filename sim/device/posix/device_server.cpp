#include "sim/device/device_server.h"

#include <array>
#include <cstring>
#include <new>

#include "protocol/device_endpoint.h"
#include "platform/wait_policy.h"
#include "platform/last_error.h"
#include "platform/process.h"
#include "platform/shared_file.h"

namespace platform {

namespace {

using detail::ChannelSlot;
using detail::EndpointHeader;

// How often an idle server checks that its client still lives.
constexpr std::uint64_t kClientCheckNs = 100ULL * 1000000ULL;

// The server's own view of a slot; nothing here is read back from shared
// memory, so a client cannot change a request after it was checked.
struct SlotView {
  bool pending = false;
  std::uint32_t session = 0;
  std::uint32_t generation = 0;
  DeviceRequest request;
};

std::uint64_t request_id(std::uint32_t slot, std::uint32_t generation) {
  return (static_cast<std::uint64_t>(generation) << 8) | slot;
}

}  // namespace

struct DeviceServer::State {
  detail::SharedMapping mapping;
  EndpointHeader* header = nullptr;
  std::atomic<bool> stop_requested{false};
  std::array<SlotView, detail::kSlotCount> views{};
  std::uint32_t client_pid = 0;  // client the handler was told about
  std::uint32_t client_session = 0;
  // The owner word as the server last acted on it. Compared with the word
  // itself to see an owner change; it also covers an open that was closed
  // before the server looked (the handler never hears of it, but the word
  // moved on to a later session).
  std::uint64_t seen_owner = 0;
  std::uint64_t last_client_check = 0;

  // Answers a slot for good and wakes its client.
  void finish(std::uint32_t index, std::uint32_t bytes, std::uint32_t error) {
    ChannelSlot& slot = header->slots[index];
    views[index].pending = false;
    slot.bytes = bytes;
    slot.error = error;
    detail::publish_slot_state(&slot, detail::kSlotDone);
  }

  std::uint32_t state_of(std::uint32_t index) const {
    return header->slots[index].state.load(std::memory_order_acquire) & detail::kSlotStateMask;
  }

  // Lets go of every slot of a session that ended: pending requests are
  // cancelled through the handler, the rest is freed. A slot that changes
  // under us belongs to a new session and is left alone.
  void sweep_session(DeviceHandler& handler, std::uint32_t session) {
    for (std::uint32_t i = 0; i < detail::kSlotCount; ++i) {
      ChannelSlot& slot = header->slots[i];
      if (views[i].pending && views[i].session == session) {
        handler.cancelled(views[i].request);
        views[i].pending = false;
      }
      std::uint32_t seen = slot.state.load(std::memory_order_acquire);
      if ((seen & detail::kSlotStateMask) == detail::kSlotFree || slot.session != session) continue;
      slot.state.compare_exchange_strong(seen, detail::kSlotFree, std::memory_order_acq_rel);
    }
  }

  // Follows the owner word: tells the handler about closes and opens.
  int follow_owner(DeviceHandler& handler) {
    const std::uint64_t owner = header->owner.load(std::memory_order_acquire);
    const std::uint32_t pid = detail::owner_pid(owner);
    const std::uint32_t session = detail::owner_session(owner);
    seen_owner = owner;
    int events = 0;
    if (client_pid != 0 && (pid != client_pid || session != client_session)) {
      sweep_session(handler, client_session);
      handler.closed(client_pid, false);
      client_pid = 0;
      ++events;
    }
    if (pid != 0 && client_pid == 0) {
      client_pid = pid;
      client_session = session;
      handler.opened(pid);
      ++events;
    }
    return events;
  }

  // Frees the endpoint of a client that ended without closing it.
  int check_client(DeviceHandler& handler) {
    last_client_check = detail::now_ns();
    if (client_pid == 0 || process_alive(client_pid)) return 0;
    const std::uint32_t dead = client_pid;
    const std::uint32_t session = client_session;
    sweep_session(handler, session);
    std::uint64_t owner = detail::make_owner(session, dead);
    const std::uint64_t freed = detail::make_owner(session, 0);
    if (header->owner.compare_exchange_strong(owner, freed, std::memory_order_seq_cst))
      seen_owner = freed;
    client_pid = 0;
    handler.closed(dead, true);
    return 1;
  }

  void handle_submitted(DeviceHandler& handler, std::uint32_t index) {
    ChannelSlot& slot = header->slots[index];
    if (state_of(index) != detail::kSlotSubmitted) return;  // stale bit
    if (client_pid == 0 || slot.session != client_session) {
      finish(index, 0, kErrorDeviceGone);  // from an open that has ended
      return;
    }
    const std::uint32_t in_size = slot.in_size;
    const std::uint32_t out_size = slot.out_size;
    if (in_size > kMaxRecordSize || out_size > kMaxRecordSize) {
      finish(index, 0, kErrorInvalidParameter);
      return;
    }
    SlotView& view = views[index];
    ++view.generation;
    view.session = client_session;
    view.request = DeviceRequest{request_id(index, view.generation),
                                 slot.control_code,
                                 client_pid,
                                 slot.record,
                                 in_size,
                                 out_size};
    const DeviceAnswer answer = handler.handle(view.request);
    if (answer.pending && answer.error == 0) {
      view.pending = true;
      detail::publish_slot_state(&slot, detail::kSlotPending);
      return;
    }
    finish(index, answer.bytes < out_size ? answer.bytes : out_size, answer.error);
  }

  void handle_cancel(DeviceHandler& handler, std::uint32_t index) {
    const std::uint32_t word = header->slots[index].state.load(std::memory_order_acquire);
    // A bit whose slot holds no marked request is stale: that request was
    // answered before we got here, and the slot may already carry the next
    // one, which nobody asked to cancel.
    if ((word & detail::kSlotCancelBit) == 0) return;
    const std::uint32_t state = word & detail::kSlotStateMask;
    if (state == detail::kSlotPending && views[index].pending) {
      handler.cancelled(views[index].request);
      finish(index, 0, kErrorOperationAborted);
    } else if (state == detail::kSlotSubmitted) {
      finish(index, 0, kErrorOperationAborted);
    }
  }

  std::uint32_t slots_in_use() const {
    const std::uint32_t high = header->high_water.load(std::memory_order_seq_cst);
    return high < detail::kSlotCount ? high : detail::kSlotCount;
  }

  // Sequentially consistent loads (plain loads on x86): after the server
  // announced its sleep, they pair with the clients' stores (see submit_slot).
  bool any_submitted() const {
    const std::uint32_t high = slots_in_use();
    for (std::uint32_t i = 0; i < high; ++i) {
      if ((header->slots[i].state.load(std::memory_order_seq_cst) & detail::kSlotStateMask) ==
          detail::kSlotSubmitted) {
        return true;
      }
    }
    return false;
  }

  // Handles everything that waits: owner changes, new requests, cancels.
  int process(DeviceHandler& handler) {
    int events = follow_owner(handler);
    const std::uint32_t high = slots_in_use();
    for (std::uint32_t i = 0; i < high; ++i) {
      if (state_of(i) != detail::kSlotSubmitted) continue;
      if (header->slots[i].session != client_session)
        events += follow_owner(handler);  // an open not seen yet
      handle_submitted(handler, i);
      ++events;
    }
    std::uint64_t bits = header->cancels.load(std::memory_order_relaxed) != 0
                             ? header->cancels.exchange(0, std::memory_order_acq_rel)
                             : 0;
    for (; bits != 0; bits &= bits - 1) {
      handle_cancel(handler, static_cast<std::uint32_t>(__builtin_ctzll(bits)));
      ++events;
    }
    return events;
  }

  bool work_waiting(std::uint32_t bell) const {
    return any_submitted() || header->cancels.load(std::memory_order_seq_cst) != 0 ||
           header->doorbell.load(std::memory_order_seq_cst) != bell ||
           header->owner.load(std::memory_order_seq_cst) != seen_owner ||
           stop_requested.load(std::memory_order_seq_cst);
  }
};

std::unique_ptr<DeviceServer> DeviceServer::create(std::string_view path) {
  auto state = std::unique_ptr<State>(new (std::nothrow) State);
  if (!state) {
    set_last_error(kErrorNotEnoughMemory);
    return nullptr;
  }
  const std::string file(path);
  state->mapping = detail::create_shared_file(file, detail::kEndpointSize, [](void* data) {
    auto* header = new (data) EndpointHeader{};
    header->magic = detail::kEndpointMagic;
    header->version = detail::kEndpointVersion;
    header->slot_count = detail::kSlotCount;
    header->slot_size = sizeof(ChannelSlot);
    header->server_pid = process_id();
    header->server_stamp = process_start_stamp(header->server_pid);
    return true;
  });
  if (state->mapping.data == nullptr) return nullptr;
  state->header = static_cast<EndpointHeader*>(state->mapping.data);
  auto server = std::unique_ptr<DeviceServer>(new DeviceServer(std::move(state)));
  server->path_ = file;
  return server;
}

DeviceServer::DeviceServer(std::unique_ptr<State> state) : state_(std::move(state)) {}

DeviceServer::~DeviceServer() {
  EndpointHeader* header = state_->header;
  detail::remove_shared_file(path_, state_->mapping.inode);
  // Clients still waiting see the server gone at their next look.
  header->server_stopped.store(1, std::memory_order_seq_cst);
  for (std::uint32_t i = 0; i < detail::kSlotCount; ++i) {
    ChannelSlot& slot = header->slots[i];
    const std::uint32_t state = slot.state.load(std::memory_order_acquire) & detail::kSlotStateMask;
    if (state == detail::kSlotSubmitted || state == detail::kSlotPending)
      state_->finish(i, 0, kErrorDeviceGone);
  }
  detail::unmap_shared(state_->mapping);
}

void DeviceServer::serve(DeviceHandler& handler, const std::atomic<bool>* stop) {
  while (!state_->stop_requested.load(std::memory_order_relaxed) &&
         (stop == nullptr || !stop->load(std::memory_order_relaxed))) {
    serve_once(handler, 100);
  }
}

int DeviceServer::serve_once(DeviceHandler& handler, int timeout_ms) {
  State& s = *state_;
  EndpointHeader* header = s.header;
  int events = s.process(handler);
  if (events != 0) return events;

  const std::uint32_t bell = header->doorbell.load(std::memory_order_acquire);
  if (!detail::spin_until([&] { return s.work_waiting(bell); },
                          [&] { return header->client_processor.load(std::memory_order_relaxed); },
                          &header->server_processor) &&
      timeout_ms != 0) {
    header->server_sleeping.store(1, std::memory_order_seq_cst);
    if (!s.work_waiting(bell)) detail::sleep_on_word(&header->doorbell, bell, timeout_ms, true);
    header->server_sleeping.store(0, std::memory_order_seq_cst);
  }
  events = s.process(handler);
  if (events == 0 && detail::now_ns() - s.last_client_check >= kClientCheckNs)
    events = s.check_client(handler);
  return events;
}

void DeviceServer::request_stop() {
  state_->stop_requested.store(true, std::memory_order_seq_cst);
  state_->header->doorbell.fetch_add(1, std::memory_order_seq_cst);
  detail::wake_word(&state_->header->doorbell, 1, true);
}

bool DeviceServer::complete(std::uint64_t id, std::uint32_t bytes, std::uint32_t error) {
  const auto index = static_cast<std::uint32_t>(id & 0xff);
  if (index >= detail::kSlotCount) return false;
  SlotView& view = state_->views[index];
  if (!view.pending || view.request.id != id || state_->state_of(index) != detail::kSlotPending)
    return false;
  state_->finish(index, bytes < view.request.out_size ? bytes : view.request.out_size, error);
  return true;
}

std::uint8_t* DeviceServer::pending_record(std::uint64_t id) {
  const auto index = static_cast<std::uint32_t>(id & 0xff);
  if (index >= detail::kSlotCount) return nullptr;
  const SlotView& view = state_->views[index];
  if (!view.pending || view.request.id != id) return nullptr;
  return state_->header->slots[index].record;
}

}  // namespace platform
