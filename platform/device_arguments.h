// The argument rules of device_io_control and the bookkeeping of a caller's
// overlapped record, the same on every system. Internal to the platform
// layer.
#pragma once

#include <cstdint>

#include "platform/device.h"
#include "platform/last_error.h"

namespace platform::detail {

// True while `ov` carries a request that has not completed.
inline bool in_flight(const Overlapped* ov) {
  return ov->slot >= 0 && ov->internal == kStatusPending;
}

// 0 when a request with these arguments may start; otherwise the error it
// fails with (kErrorInvalidParameter: a size above kMaxRecordSize, no record
// for a non-zero size, or `ov` still busy with another request). Never blocks.
inline std::uint32_t request_argument_error(const void* record, std::uint32_t in_size,
                                            std::uint32_t out_size, const Overlapped* ov) {
  if (in_size > kMaxRecordSize || out_size > kMaxRecordSize) return kErrorInvalidParameter;
  if (record == nullptr && (in_size | out_size) != 0) return kErrorInvalidParameter;
  if (ov != nullptr && in_flight(ov)) return kErrorInvalidParameter;
  return 0;
}

// A request starts with `ov` (nullptr: none): pending, no bytes, its event
// reset.
inline void start_overlapped(Overlapped* ov) {
  if (ov == nullptr) return;
  ov->internal = kStatusPending;
  ov->internal_high = 0;
  if (ov->event != nullptr) ov->event->reset();
}

// The request goes on after device_io_control returned: `ov` remembers its
// slot, the open that owns the slot, and where the final reply goes.
inline void park_overlapped(Overlapped* ov, std::int32_t slot, std::uint32_t session, void* record,
                            std::uint32_t record_size) {
  ov->slot = slot;
  ov->session = session;
  ov->record = record;
  ov->record_size = record_size;
}

// Records the outcome of a request in its overlapped record and sets its
// event.
inline void finish_overlapped(Overlapped* ov, std::uint32_t error, std::uint32_t bytes) {
  ov->slot = -1;
  ov->internal_high = bytes;
  ov->internal = error;
  if (ov->event != nullptr) ov->event->set();
}

// device_overlapped_result for an `ov` with nothing in flight: the outcome of
// its last request again (false with the last error set when it failed).
inline bool last_outcome(const Overlapped* ov, std::uint32_t* bytes) {
  if (bytes != nullptr) *bytes = static_cast<std::uint32_t>(ov->internal_high);
  if (ov->internal == 0) return true;
  set_last_error(static_cast<std::uint32_t>(ov->internal));
  return false;
}

// True when the request in flight in `ov` belongs to the open `session` and
// to one of its slots (`slot_bits`, one bit per slot of `slot_count`).
inline bool names_own_slot(const Overlapped* ov, std::uint32_t session, std::uint64_t slot_bits,
                           std::int32_t slot_count) {
  return ov->session == session && ov->slot < slot_count &&
         (slot_bits & (std::uint64_t{1} << ov->slot)) != 0;
}

}  // namespace platform::detail
