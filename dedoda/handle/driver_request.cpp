// kx_driver_request: the synchronous request that every library call uses,
// and kx_sleep.
#include <cstdint>
#include <cstring>

#include "dedoda.h"
#include "platform/critical_section.h"
#include "platform/device.h"
#include "platform/last_error.h"
#include "platform/process.h"
#include "transport/answer_limits.h"
#include "transport/device.h"
#include "handle/handle.h"
#include "handle/slot_table.h"
#include "handle/send_request.h"
#include "trace/trace.h"
#include "protocol/driver_records.h"

namespace kx::sys {

int send_request(kx_handle* kx, void* record, platform::Overlapped* ov) {
  auto* header = static_cast<kx::wire::morvantex_header*>(record);
  std::uint32_t size = header->size;
  std::uint32_t bytes = 0;
  // The limit is the device path's; the simulator's connection works out its
  // own, and only for a wait that outlasts its spin.
  if (ov != nullptr && !is_simulator(kx->device)) {
    ov->answer_limit_ms = answer_limit_ms(record, device_answer_limit_ms());
  }
  if (device_io_control(kx->device, kx::wire::kIoControlRequest, record, size, size, &bytes, ov)) {
    return header->status;
  }
  std::uint32_t error = device_last_error(kx->device);
  if (error == platform::kErrorIoPending) {
    if (device_overlapped_result(kx->device, ov, &bytes, true)) {
      return header->status == kx::wire::kStatusCompletedLater ? KX_OK : header->status;
    }
    // The completion never came (cancelled, server gone, or no answer within
    // the request's limit, after which the request was cancelled and let
    // go of): the status word does not hold an answer, so it must not be
    // read as one.
    error = platform::last_error();
  }
  kx::trace::report_error("KX_ERROR_IOCTL_FAILED:GetLastError:%d", static_cast<int>(error));
  return KX_ERROR_IOCTL_FAILED;
}

}  // namespace kx::sys

namespace {

using kx::wire::morvantex_debug;
using kx::wire::morvantex_header;

// Where a debug request with sub-command 114 delivers its value. The
// pointer is taken from the record as the caller handed it in, before the
// request leaves this process: what comes back is the other side's data and
// must not choose where this process writes.
struct PeekDelivery {
  bool wanted = false;
  std::uint32_t* target = nullptr;
};

PeekDelivery prepare_debug_request(void* record, bool* answered_here) {
  PeekDelivery delivery;
  std::uint32_t subcommand = kx::wire::word_at(record, offsetof(morvantex_debug, subcommand));
  if (subcommand == kx::wire::kDebugNoOp115 || subcommand == kx::wire::kDebugNoOp116) {
    *answered_here = true;
    return delivery;
  }
  if (subcommand == kx::wire::kDebugPeekDeliver) {
    kx::wire::set_word_at(record, offsetof(morvantex_debug, subcommand), kx::wire::kDebugPeek);
    std::uint64_t address =
        kx::wire::join_address(kx::wire::word_at(record, offsetof(morvantex_debug, value2)),
                               kx::wire::word_at(record, offsetof(morvantex_debug, value2_high)));
    delivery.wanted = true;
    delivery.target = reinterpret_cast<std::uint32_t*>(static_cast<std::uintptr_t>(address));
  }
  return delivery;
}

}  // namespace

extern "C" KX_API int kx_driver_request(kx_handle* kx, int code, void* record) {
  if (int error = kx::sys::check_handle(kx)) return error;
  // A missing record is refused like one without the record mark.
  if (record == nullptr) return KX_ERROR_INTERNALMAGIC;
  auto* header = static_cast<morvantex_header*>(record);
  if (header->magic != kx::wire::kRecordMagic) return KX_ERROR_INTERNALMAGIC;

  std::uint32_t magic = header->magic;
  auto request_code = static_cast<std::uint32_t>(code);
  header->code = request_code;
  header->magic = kx->ticket;

  PeekDelivery delivery;
  if (request_code == kx::wire::kDebugRequest) {
    bool answered_here = false;
    delivery = prepare_debug_request(record, &answered_here);
    if (answered_here) return KX_OK;
  }

  kx::sys::SlotChoice choice = kx::sys::choose_slot(kx->locked, request_code, record);
  if (choice.slot == nullptr) return choice.refusal;
  if (choice.slot->overlapped == nullptr) return KX_ERROR_PROGRAM;
  if (choice.locked) choice.slot->lock->enter();

  int result = KX_OK;
  for (int attempt = 0; attempt < kx::sys::kSleepingAttempts; ++attempt) {
    if (attempt > 0) kx_sleep(kx, kx::sys::kSleepingPauseMicroseconds);
    result = kx::sys::send_request(kx, record, choice.slot->overlapped);
    if (result != KX_ERROR_SLEEPING) break;
  }

  if (choice.locked) choice.slot->lock->leave();
  header->magic = magic;

  if (delivery.wanted && result == KX_OK && delivery.target != nullptr) {
    *delivery.target = kx::wire::word_at(record, offsetof(morvantex_debug, result));
  }
  return result;
}

extern "C" KX_API int kx_sleep(kx_handle*, int microseconds) {
  platform::sleep_ms(microseconds / 1000);
  return KX_OK;
}
