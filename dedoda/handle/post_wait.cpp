// kx_driver_post / kx_driver_wait: a request split into its start (I/O
// control 0x100) and its completion, with the caller's own overlapped record
// or the handle's call slot.
#include <new>

#include "dedoda.h"
#include "platform/critical_section.h"
#include "platform/device.h"
#include "platform/event.h"
#include "platform/last_error.h"
#include "transport/answer_limits.h"
#include "transport/device.h"
#include "handle/handle.h"
#include "handle/send_request.h"
#include "trace/trace.h"
#include "protocol/driver_records.h"

// A caller's overlapped record: the platform record and its own event.
struct kx_overlapped {
  // Each record carries its own event, so a posted request can be waited on without the handle's
  // call slot. kx_overlapped_create points the platform record at it.
  platform::Event event{false};
  platform::Overlapped overlapped;
};

namespace {

// kx_driver_post and kx_driver_wait must get the same ov. That way the wait looks at the record
// the post used, and the call-slot lock is entered and left in pairs.
platform::Overlapped* overlapped_of(kx_handle* kx, kx_overlapped* ov) {
  return ov != nullptr ? &ov->overlapped : kx->locked.call.overlapped;
}

}  // namespace

extern "C" KX_API int kx_overlapped_create(kx_handle* kx, kx_overlapped** pov) {
  if (int error = kx::sys::check_handle(kx)) return error;
  if (pov == nullptr) return KX_ERROR_PARAMETER;
  *pov = nullptr;
  // *pov was cleared first, so it stays nullptr when this allocation fails.
  auto* ov = new (std::nothrow) kx_overlapped();
  if (ov == nullptr) return KX_ERROR_MALLOC;
  ov->overlapped.event = &ov->event;
  *pov = ov;
  return KX_OK;
}

extern "C" KX_API int kx_overlapped_destroy(kx_handle* kx, kx_overlapped* ov) {
  if (int error = kx::sys::check_handle(kx)) return error;
  if (ov == nullptr) return KX_ERROR_PARAMETER;
  // A request still in flight would later write into the freed record.
  if (ov->overlapped.internal == platform::kStatusPending) return KX_ERROR_PROGRAM;
  delete ov;
  return KX_OK;
}

// Starts a request without waiting. It returns the status word when the driver answered at once,
// KX_ACTIVE when the request is pending, or KX_ERROR_IOCTL_FAILED. Without ov the call-slot lock
// stays held on every outcome, so kx_driver_wait must follow each such post.
extern "C" KX_API int kx_driver_post(kx_handle* kx, int code, void* record, kx_overlapped* ov) {
  if (int error = kx::sys::check_handle(kx)) return error;
  if (record == nullptr) return KX_ERROR_INTERNALMAGIC;
  auto* header = static_cast<kx::wire::morvantex_header*>(record);
  if (header->magic != kx::wire::kRecordMagic) return KX_ERROR_INTERNALMAGIC;

  platform::Overlapped* overlapped = overlapped_of(kx, ov);
  // With the call slot, its lock stays held until kx_driver_wait leaves it.
  if (ov == nullptr) kx->locked.call.lock->enter();

  // While the record is at the driver its magic word carries the handle's ticket. The library
  // magic is put back before returning, so the same record passes the check on its next post.
  std::uint32_t magic = header->magic;
  header->code = static_cast<std::uint32_t>(code);
  header->magic = kx->ticket;
  overlapped->answer_limit_ms = kx::sys::answer_limit_ms(record, kx::sys::device_answer_limit_ms());

  int result = KX_OK;
  for (int attempt = 0; attempt < kx::sys::kSleepingAttempts; ++attempt) {
    if (attempt > 0) kx_sleep(kx, kx::sys::kSleepingPauseMicroseconds);
    std::uint32_t bytes = 0;
    if (kx::sys::device_io_control(kx->device, kx::wire::kIoControlPost, record, header->size,
                                   header->size, &bytes, overlapped)) {
      result = header->status;
    } else if (kx::sys::device_last_error(kx->device) == platform::kErrorIoPending) {
      result = KX_ACTIVE;
    } else {
      result = KX_ERROR_IOCTL_FAILED;
    }
    // Only a sleeping answer is retried, up to kSleepingAttempts times with a pause between
    // attempts. Pending, success and every other error end the loop at once.
    if (result != KX_ERROR_SLEEPING) break;
  }
  header->magic = magic;
  return result;
}

// `result` is what kx_driver_post returned. Only KX_ACTIVE blocks for the completion; any other
// value is passed back unchanged. The call-slot lock is left in every case.
extern "C" KX_API int kx_driver_wait(kx_handle* kx, void* record, kx_overlapped* ov, int result) {
  if (int error = kx::sys::check_handle(kx)) return error;
  if (result == KX_ACTIVE) {
    std::uint32_t bytes = 0;
    if (record == nullptr) {
      result = KX_ERROR_INTERNALMAGIC;
    } else if (kx::sys::device_overlapped_result(kx->device, overlapped_of(kx, ov), &bytes, true)) {
      auto* header = static_cast<kx::wire::morvantex_header*>(record);
      // kStatusCompletedLater marks a request that finished after pending, and it reads as KX_OK.
      result = header->status == kx::wire::kStatusCompletedLater ? KX_OK : header->status;
    } else {
      // No completion came: the status word holds no answer.
      kx::trace::report_error("KX_ERROR_IOCTL_FAILED:GetLastError:%d",
                              static_cast<int>(platform::last_error()));
      result = KX_ERROR_IOCTL_FAILED;
    }
  }
  if (ov == nullptr) kx->locked.call.lock->leave();
  return result;
}

extern "C" KX_API int kx_driver_reset(kx_handle* kx) {
  if (int error = kx::sys::check_handle(kx)) return error;
  return KX_ERROR_NOTIMPLEMENTED;
}

extern "C" KX_API int kx_driver_mapping(kx_handle*) { return KX_ERROR_NOTIMPLEMENTED; }

extern "C" KX_API int kx_driver_flush(kx_handle*) { return KX_OK; }
