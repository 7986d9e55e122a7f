#include "platform/device.h"
#include "platform/device_arguments.h"

#include <sys/prctl.h>

#include <cstring>
#include <new>
#include <string>

#include "protocol/device_endpoint.h"
#include "platform/wait_policy.h"
#include "platform/last_error.h"
#include "platform/object_names.h"
#include "platform/process.h"
#include "platform/shared_file.h"

namespace platform {

class Device {
 public:
  static constexpr std::uint32_t kMagic = 0x4B584456;  // "KXDV"
  std::uint32_t magic = kMagic;
  detail::SharedMapping mapping;
  detail::EndpointHeader* header = nullptr;
  std::uint32_t session = 0;
  std::uint32_t pid = 0;
  std::atomic<std::uint64_t> owned{0};  // slots this handle holds
  // A slot of this handle whose last answer was taken and that stays done
  // (and ours) for the next request: reusing it writes the slot's line once
  // per request instead of three times. -1: none.
  std::atomic<std::int32_t> idle_slot{-1};
};

namespace {

using detail::ChannelSlot;
using detail::EndpointHeader;

// How often a sleeping wait checks that the server still lives.
constexpr int kLivenessSliceMs = 200;
// How long an open waits for the server to free the endpoint of a client that died.
constexpr int kDeadOwnerWaitMs = 2000;

enum class SlotWait { reached, timeout, gone };

bool valid(const Device* device) { return device != nullptr && device->magic == Device::kMagic; }

bool server_alive(const EndpointHeader* header) {
  if (header->server_stopped.load(std::memory_order_acquire) != 0) return false;
  return process_alive(header->server_pid) &&
         process_start_stamp(header->server_pid) == header->server_stamp;
}

std::uint64_t bit_of(std::int32_t slot) { return std::uint64_t{1} << slot; }

// Waits until the slot's state satisfies `reached` (done, or also pending),
// the server is gone, or `limit_ms` ran out. Spins briefly, then sleeps on
// the state word in slices, checking the server's life between them.
template <typename Reached>
SlotWait wait_slot(EndpointHeader* header, ChannelSlot* slot, int limit_ms, Reached reached) {
  auto state_reached = [&] {
    return reached(slot->state.load(std::memory_order_acquire) & detail::kSlotStateMask);
  };
  if (detail::spin_until(
          state_reached, [&] { return header->server_processor.load(std::memory_order_relaxed); },
          &header->client_processor)) {
    return SlotWait::reached;
  }
  const std::uint64_t deadline = detail::deadline_after(limit_ms);
  for (;;) {
    std::uint32_t seen = slot->state.load(std::memory_order_acquire);
    if (reached(seen & detail::kSlotStateMask)) return SlotWait::reached;
    if ((seen & detail::kSlotWaiterBit) == 0 &&
        !slot->state.compare_exchange_strong(seen, seen | detail::kSlotWaiterBit,
                                             std::memory_order_acq_rel)) {
      continue;
    }
    const int left = detail::remaining_ms(deadline, false);
    if (left == 0) return SlotWait::timeout;
    detail::sleep_on_word(&slot->state, seen | detail::kSlotWaiterBit,
                          left < kLivenessSliceMs ? left : kLivenessSliceMs, true);
    if (state_reached()) return SlotWait::reached;
    if (!server_alive(header)) return SlotWait::gone;
  }
}

bool is_done(std::uint32_t state) { return state == detail::kSlotDone; }
bool is_answered(std::uint32_t state) {
  return state == detail::kSlotDone || state == detail::kSlotPending;
}

std::int32_t claim_slot(Device* device) {
  const std::int32_t idle = device->idle_slot.exchange(-1, std::memory_order_acquire);
  if (idle >= 0) return idle;
  for (std::uint32_t i = 0; i < detail::kSlotCount; ++i) {
    ChannelSlot& slot = device->header->slots[i];
    std::uint32_t expected = detail::kSlotFree;
    if (slot.state.load(std::memory_order_relaxed) == detail::kSlotFree &&
        slot.state.compare_exchange_strong(expected, detail::kSlotClaimed,
                                           std::memory_order_acquire)) {
      const auto index = static_cast<std::int32_t>(i);
      device->owned.fetch_or(bit_of(index), std::memory_order_relaxed);
      return index;
    }
  }
  return -1;
}

void release_slot(Device* device, std::int32_t index) {
  device->header->slots[index].state.store(detail::kSlotFree, std::memory_order_release);
  device->owned.fetch_and(~bit_of(index), std::memory_order_relaxed);
}

// Takes the final answer of a done slot: the reply into `record`, the slot
// back to free. Returns the request's error (0 on success).
std::uint32_t take_done(Device* device, std::int32_t index, void* record, std::uint32_t out_size,
                        std::uint32_t* bytes) {
  ChannelSlot& slot = device->header->slots[index];
  const std::uint32_t error = slot.error;
  std::uint32_t length = slot.bytes;
  if (length > out_size) length = out_size;
  if (record != nullptr && out_size > 0) std::memcpy(record, slot.record, out_size);
  std::int32_t none = -1;
  if (!device->idle_slot.compare_exchange_strong(none, index, std::memory_order_release))
    release_slot(device, index);
  if (bytes != nullptr) *bytes = length;
  return error;
}

// The answer limit of the request in slot `index` ran out (or the server is
// gone). The request is cancelled and the server gets kDeviceCancelLimitMs
// to let go of it: the server holds only the slot's copy of the record, so
// the caller's record is safe either way. Answers the request's own outcome
// when it completed after all (0 with the reply in `record`, or the error it
// was answered with), else kErrorTimeout (kErrorDeviceGone when the server
// ended); a slot still held by the server stays this handle's, out of use,
// until the close.
std::uint32_t cancel_and_settle(Device* device, std::int32_t index, SlotWait why, void* record,
                                std::uint32_t out_size, std::uint32_t* bytes) {
  if (why == SlotWait::gone) return kErrorDeviceGone;
  EndpointHeader* header = device->header;
  ChannelSlot& slot = header->slots[index];
  detail::cancel_slots(header, bit_of(index));
  const SlotWait settled = wait_slot(header, &slot, kDeviceCancelLimitMs, is_done);
  if (settled != SlotWait::reached)
    return settled == SlotWait::gone ? kErrorDeviceGone : kErrorTimeout;
  if (slot.error == kErrorOperationAborted) {
    take_done(device, index, nullptr, 0, nullptr);
    return kErrorTimeout;
  }
  return take_done(device, index, record, out_size, bytes);
}

bool fail(std::uint32_t error) {
  set_last_error(error);
  return false;
}

}  // namespace

Device* device_open(const char* path) {
  if (path == nullptr) {
    set_last_error(kErrorFileNotFound);
    return nullptr;
  }
  const std::string file = device_endpoint_path(path);
  if (file.empty()) {
    set_last_error(kErrorFileNotFound);
    return nullptr;
  }
  const detail::SharedMapping mapping = detail::open_shared_file(file, detail::kEndpointSize);
  if (mapping.data == nullptr) return nullptr;
  auto* header = static_cast<EndpointHeader*>(mapping.data);
  auto refuse = [&](std::uint32_t error) -> Device* {
    detail::unmap_shared(mapping);
    set_last_error(error);
    return nullptr;
  };
  if (header->magic != detail::kEndpointMagic || header->version != detail::kEndpointVersion ||
      header->slot_count != detail::kSlotCount || header->slot_size != sizeof(ChannelSlot)) {
    return refuse(kErrorFileNotFound);
  }
  if (!server_alive(header)) return refuse(kErrorFileNotFound);

  const std::uint32_t me = process_id();
  const std::uint64_t give_up = detail::deadline_after(kDeadOwnerWaitMs);
  std::uint64_t owner = header->owner.load(std::memory_order_acquire);
  for (;;) {
    const std::uint32_t holder = detail::owner_pid(owner);
    if (holder == 0) {
      const std::uint64_t mine = detail::make_owner(detail::owner_session(owner) + 1, me);
      if (header->owner.compare_exchange_weak(owner, mine, std::memory_order_seq_cst)) {
        owner = mine;
        break;
      }
      continue;
    }
    // Held: by a live process (this one included), the open is refused; by a
    // dead one, the server frees it shortly.
    if (holder == me || process_alive(holder) || detail::now_ns() >= give_up)
      return refuse(kErrorAccessDenied);
    detail::nudge_server(header);
    sleep_ms(10);
    if (!server_alive(header)) return refuse(kErrorFileNotFound);
    owner = header->owner.load(std::memory_order_acquire);
  }
  detail::nudge_server(header);

  // Lets the server read buffers that requests point at on systems that
  // restrict ptrace-style access to descendants; errors are of no concern.
  prctl(PR_SET_PTRACER, static_cast<unsigned long>(header->server_pid), 0, 0, 0);

  auto* device = new (std::nothrow) Device;
  if (device == nullptr) {
    header->owner.store(detail::make_owner(detail::owner_session(owner), 0),
                        std::memory_order_seq_cst);
    detail::nudge_server(header);
    return refuse(kErrorNotEnoughMemory);
  }
  device->mapping = mapping;
  device->header = header;
  device->session = detail::owner_session(owner);
  device->pid = me;
  return device;
}

bool device_io_control(Device* device, std::uint32_t control_code, void* record,
                       std::uint32_t in_size, std::uint32_t out_size, std::uint32_t* bytes,
                       Overlapped* ov) {
  if (!valid(device)) return fail(kErrorInvalidHandle);
  if (const std::uint32_t error = detail::request_argument_error(record, in_size, out_size, ov))
    return fail(error);

  EndpointHeader* header = device->header;
  const std::int32_t index = claim_slot(device);
  if (index < 0) return fail(kErrorNotEnoughMemory);
  ChannelSlot& slot = header->slots[index];
  slot.session = device->session;
  slot.control_code = control_code;
  slot.in_size = in_size;
  slot.out_size = out_size;
  slot.bytes = 0;
  slot.error = 0;
  // The record is input and output at once: the server sees all of it.
  const std::uint32_t copied = in_size > out_size ? in_size : out_size;
  if (copied > 0) std::memcpy(slot.record, record, copied);
  detail::start_overlapped(ov);
  detail::submit_slot(header, static_cast<std::uint32_t>(index));

  const int limit_ms = ov != nullptr ? ov->answer_limit_ms : kDeviceAnswerLimitMs;
  const SlotWait answer = wait_slot(header, &slot, limit_ms, is_answered);
  if (answer != SlotWait::reached) {
    const std::uint32_t error = cancel_and_settle(device, index, answer, record, out_size, bytes);
    if (ov != nullptr)
      detail::finish_overlapped(ov, error, error == 0 && bytes != nullptr ? *bytes : 0);
    return error == 0 ? true : fail(error);
  }

  if ((slot.state.load(std::memory_order_acquire) & detail::kSlotStateMask) ==
      detail::kSlotPending) {
    if (ov != nullptr) {
      // What the server wrote before it went pending is visible at once.
      if (out_size > 0) std::memcpy(record, slot.record, out_size);
      detail::park_overlapped(ov, index, device->session, record, out_size);
      return fail(kErrorIoPending);
    }
    const SlotWait done = wait_slot(header, &slot, limit_ms, is_done);
    if (done != SlotWait::reached) {
      const std::uint32_t error = cancel_and_settle(device, index, done, record, out_size, bytes);
      return error == 0 ? true : fail(error);
    }
  }

  const std::uint32_t error = take_done(device, index, record, out_size, bytes);
  if (ov != nullptr) detail::finish_overlapped(ov, error, bytes != nullptr ? *bytes : 0);
  if (error != 0) return fail(error);
  return true;
}

bool device_overlapped_result(Device* device, Overlapped* ov, std::uint32_t* bytes, bool wait) {
  if (!valid(device) || ov == nullptr)
    return fail(valid(device) ? kErrorInvalidParameter : kErrorInvalidHandle);
  if (!detail::in_flight(ov)) return detail::last_outcome(ov, bytes);
  if (!detail::names_own_slot(ov, device->session, device->owned.load(std::memory_order_relaxed),
                              static_cast<std::int32_t>(detail::kSlotCount))) {
    return fail(kErrorInvalidParameter);
  }
  const std::int32_t index = ov->slot;
  ChannelSlot& slot = device->header->slots[index];
  if (!wait) {
    if ((slot.state.load(std::memory_order_acquire) & detail::kSlotStateMask) !=
        detail::kSlotDone) {
      return fail(kErrorIoIncomplete);
    }
  } else {
    const SlotWait done = wait_slot(device->header, &slot, ov->answer_limit_ms, is_done);
    if (done != SlotWait::reached) {
      std::uint32_t length = 0;
      const std::uint32_t error =
          cancel_and_settle(device, index, done, ov->record, ov->record_size, &length);
      detail::finish_overlapped(ov, error, length);
      if (bytes != nullptr) *bytes = length;
      return error == 0 ? true : fail(error);
    }
  }
  std::uint32_t length = 0;
  const std::uint32_t error = take_done(device, index, ov->record, ov->record_size, &length);
  detail::finish_overlapped(ov, error, length);
  if (bytes != nullptr) *bytes = length;
  if (error != 0) return fail(error);
  return true;
}

bool device_cancel(Device* device) {
  if (!valid(device)) return fail(kErrorInvalidHandle);
  // Only requests still in the server's hands are marked; one answered
  // meanwhile keeps its answer.
  detail::cancel_slots(device->header, device->owned.load(std::memory_order_relaxed));
  return true;
}

void device_close(Device* device) {
  if (!valid(device)) return;
  EndpointHeader* header = device->header;
  device_cancel(device);
  // Let the server answer what was cancelled, then free those slots; slots it
  // still holds (a hung server) are freed by the server once it sees the
  // endpoint closed.
  const std::uint64_t owned = device->owned.load(std::memory_order_relaxed);
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(detail::kSlotCount); ++i) {
    if ((owned & bit_of(i)) == 0) continue;
    ChannelSlot& slot = header->slots[i];
    const std::uint32_t state = slot.state.load(std::memory_order_acquire) & detail::kSlotStateMask;
    if (state == detail::kSlotClaimed) continue;  // another thread of ours is filling it
    if (wait_slot(header, &slot, kDeviceCloseLimitMs, is_done) == SlotWait::reached)
      release_slot(device, i);
  }
  // A cancel that raced with its request's answer may still wait for the
  // server; the endpoint is handed on only once the server took it.
  const std::uint64_t deadline = detail::deadline_after(kDeviceCloseLimitMs);
  while ((header->cancels.load(std::memory_order_acquire) & owned) != 0 &&
         detail::remaining_ms(deadline, false) > 0 && server_alive(header)) {
    sleep_ms(1);
  }
  device->idle_slot.store(-1, std::memory_order_relaxed);
  std::uint64_t mine = detail::make_owner(device->session, device->pid);
  header->owner.compare_exchange_strong(mine, detail::make_owner(device->session, 0),
                                        std::memory_order_seq_cst);
  detail::nudge_server(header);
  device->magic = 0;
  detail::unmap_shared(device->mapping);
  delete device;
}

// Device paths here are endpoints; no board driver serves them.
bool device_paths_reach_endpoints() { return true; }

}  // namespace platform
