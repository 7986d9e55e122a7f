// Client side of a device endpoint: the calls through which the library talks
// to a board's driver. An endpoint is a 0600 file in device_dir() that a
// serving process (see sim/device/device_server.h) created and maps; the client maps it
// too and hands requests over through its request slots in shared memory.
//
// Requests are records copied in place: the record is sent whole (in_size
// bytes) and the reply is copied back over it (out_size bytes). A request
// either completes at once or goes pending and completes later (or when it is
// cancelled). Several threads may have requests in flight at once, each on
// its own Overlapped record. No allocation and no system call happen on the
// uncontended path of a request: the client spins briefly for the answer and
// then sleeps on a futex.
//
// Bounds on every wait: a serving process that died ends every wait of its
// clients with kErrorDeviceGone within about a second. How long a live one
// may take to answer is the request's own answer limit (Overlapped::
// answer_limit_ms): kDeviceAnswerLimitMs unless the caller chose otherwise,
// kNoAnswerLimit for a request that the driver takes long over by nature
// (programming a 4 MiB flash region), which is then waited for as long as the
// serving process lives.
//
// No request is abandoned while the driver may still write its record. A
// request whose answer limit runs out is cancelled, and the wait goes on
// until the cancellation has completed; only then does the call return
// kErrorTimeout. On a system where the driver writes the caller's record in
// place (Win32: DeviceIoControl with the record as output buffer), that wait
// has no limit: a driver that never completes even a cancelled request keeps
// the thread waiting rather than let it reuse memory the driver still holds.
// Where the record travels through the endpoint's request slot (Linux), the
// driver only ever writes the slot's copy: the wait for the cancellation
// lasts at most kDeviceCancelLimitMs, and a slot whose request the server
// still holds then stays out of use until the device is closed. Either way,
// once the call returned, neither the caller's record nor its Overlapped is
// written again.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/event.h"

namespace platform {

// Status in Overlapped::internal while a request is in flight.
inline constexpr std::uintptr_t kStatusPending = 0x103;
// Largest record a request may carry, in and out.
inline constexpr std::uint32_t kMaxRecordSize = 16 * 1024;
// Longest wait for a serving process that is alive but does not answer an
// ordinary request.
inline constexpr int kDeviceAnswerLimitMs = 30000;
// An answer limit of "as long as the serving process lives".
inline constexpr int kNoAnswerLimit = -1;
// Longest wait for a cancelled request to complete where the driver holds
// only a copy of the record (see above).
inline constexpr int kDeviceCancelLimitMs = 1000;
// Longest wait of a close for the serving process to let go of its requests.
inline constexpr int kDeviceCloseLimitMs = 5000;

class Device;

// The overlapped record of one request. The caller owns it and keeps it (and
// the request's record) alive until the request has completed and its result
// was taken with device_overlapped_result (or the device was closed).
struct Overlapped {
  // kStatusPending while a request is in flight; 0 once it completed,
  // another value when it failed.
  volatile std::uintptr_t internal = 0;
  // Bytes of the reply, once complete.
  std::uintptr_t internal_high = 0;
  std::uint64_t offset = 0;
  // Optional: reset when a request starts, set when its completion is taken
  // (device_io_control completing at once, or device_overlapped_result).
  Event* event = nullptr;
  // How long the waits for this request's answer may last (milliseconds;
  // kNoAnswerLimit: as long as the serving process lives). Set by the caller
  // before the request starts; read by device_io_control and
  // device_overlapped_result with wait.
  std::int32_t answer_limit_ms = kDeviceAnswerLimitMs;

  // Private to the platform layer.
  std::int32_t slot = -1;         // request slot of the request in flight
  std::uint32_t session = 0;      // open of the device that owns the slot
  void* record = nullptr;         // where the final reply is copied
  std::uint32_t record_size = 0;  // bytes of the final reply to copy
};

// Opens the endpoint of `path` (a device path such as "\\.\QMXDriver0",
// mapped with device_endpoint_path). The open is exclusive: while the endpoint
// is open in any process, another open fails with kErrorAccessDenied (5). A
// missing endpoint, or one whose serving process is gone, fails with
// kErrorFileNotFound (2). Returns nullptr and sets last_error() on failure.
// Blocks only briefly (when a previous client died, it waits up to about two
// seconds for the serving process to free the endpoint).
Device* device_open(const char* path);

// Sends a request with `control_code` and the record at `record` (in_size
// bytes in, out_size bytes back, each at most kMaxRecordSize; the record is
// input and output at once and must hold the larger of the two sizes) and
// blocks until the serving process answered (bounded by ov->answer_limit_ms,
// kDeviceAnswerLimitMs without `ov`, as described above).
// - true: the request completed at once; the record holds the reply and
//   *bytes (when not null) its length.
// - false with last_error() kErrorIoPending (997): the request is pending on
//   `ov` (ov->internal is kStatusPending); the record already holds the reply
//   fields the server wrote before it went pending; the final reply is copied
//   into the record by device_overlapped_result.
// - false with another error: kErrorInvalidHandle (null device),
//   kErrorInvalidParameter (sizes, null record with a size, `ov` busy with
//   another request), kErrorDeviceGone, kErrorTimeout (the request was
//   cancelled and let go of at its answer limit), kErrorOperationAborted
//   (cancelled before it was answered), kErrorNotEnoughMemory (every request
//   slot busy), or the error the server answered.
// With `ov` null the call waits for the final completion itself (a request
// that goes pending then ends like device_overlapped_result with wait true).
bool device_io_control(Device* device, std::uint32_t control_code, void* record,
                       std::uint32_t in_size, std::uint32_t out_size, std::uint32_t* bytes,
                       Overlapped* ov);

// Takes the result of the request started on `ov`. With `wait` it blocks
// until the request completes, at most ov->answer_limit_ms; at the limit the
// request is cancelled and, once the cancellation completed (as described
// above), the call gives false with kErrorTimeout (or the request's own
// result, when it completed meanwhile) and `ov` is free again. Without
// `wait` it only looks (false with kErrorIoIncomplete while in flight). On
// completion the
// final reply is copied into the record, ov->internal becomes 0, ov->event is
// set, and the call returns true with *bytes set; a cancelled request gives
// false with kErrorOperationAborted (995), a failed one false with its error.
// `ov` with no request in flight: the result of its last request again.
bool device_overlapped_result(Device* device, Overlapped* ov, std::uint32_t* bytes, bool wait);

// Cancels every outstanding request of this device handle. Never blocks: the
// requests end later with kErrorOperationAborted, taken with
// device_overlapped_result. true when the handle is valid.
bool device_cancel(Device* device);

// Cancels every outstanding request, waits until the serving process let
// them go (at most kDeviceCloseLimitMs; at once when it is gone), releases
// the endpoint for the next open and frees the handle. Requests still
// outstanding afterwards are abandoned: their Overlapped records and records
// are never written again. Null does nothing.
void device_close(Device* device);

// True where a device path opens a device endpoint (served by the stand-in
// for the board driver that orvixsim runs), false where it opens the board
// driver's own device.
bool device_paths_reach_endpoints();

}  // namespace platform
