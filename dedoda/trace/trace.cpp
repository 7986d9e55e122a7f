// kx_trace (debug output and the driver's log) and the library's two
// message reports.
#include "trace/trace.h"

#include <cstdarg>
#include <cstdio>

#include "platform/critical_section.h"
#include "platform/debug_output.h"
#include "platform/device.h"
#include "platform/message_report.h"
#include "handle/handle.h"
#include "protocol/driver_records.h"

namespace {

constexpr const char kErrorCaption[] = "Error:DEDODA";
constexpr const char kAssertCaption[] = "Assert:DEDODA";

static_assert(kx::trace::kTraceTextSize == kx::wire::kTraceTextSize);

// Formats into `buffer`, cutting at its size (always NUL-terminated).
void format_into(char* buffer, std::size_t size, const char* format, std::va_list arguments)
    __attribute__((format(printf, 3, 0)));
void format_into(char* buffer, std::size_t size, const char* format, std::va_list arguments) {
  if (format == nullptr) {
    buffer[0] = '\0';
    return;
  }
  if (std::vsnprintf(buffer, size, format, arguments) < 0) buffer[0] = '\0';
}

// True when a request on the call slot is in flight on this thread's behalf
// (a post whose wait has not come yet): the trace request would reuse its
// overlapped record. A request in flight on another thread holds the call
// lock, so the trace request simply waits for it; the record, which that
// thread is writing, is then not read at all.
bool call_slot_busy(const kx_handle* kx) {
  const kx::sys::Slot& call = kx->locked.call;
  if (call.lock != nullptr && !call.lock->owned_by_caller()) return false;
  return call.overlapped != nullptr && call.overlapped->internal == platform::kStatusPending;
}

}  // namespace

namespace kx::trace {

int report_error(const char* format, ...) {
  char text[kReportTextSize];
  std::va_list arguments;
  va_start(arguments, format);
  format_into(text, sizeof text, format, arguments);
  va_end(arguments);
  platform::message_report(kErrorCaption, text);
  platform::debug_output(text);
  return 0;
}

int report_assert(const char* condition, const char* file, int line) {
  char text[kReportTextSize];
  std::snprintf(text, sizeof text, "Assert Failed\n%s\nFile:'%s':%d",
                condition != nullptr ? condition : "", file != nullptr ? file : "", line);
  return platform::message_report(kAssertCaption, text);
}

}  // namespace kx::trace

extern "C" KX_API void kx_trace(kx_handle* kx, const char* format, ...) {
  kx::wire::morvantex_trace record{};
  record.header.size = sizeof record;
  record.header.magic = kx::wire::kRecordMagic;
  std::va_list arguments;
  va_start(arguments, format);
  format_into(record.text, sizeof record.text, format, arguments);
  va_end(arguments);

  platform::debug_output(record.text);

  // A handle that is gone or being closed is not touched: its line reaches
  // the debug output only.
  if (kx::sys::check_handle(kx) != KX_OK) return;
  if (call_slot_busy(kx)) {
    kx::trace::report_error(
        "trying to use kx_trace while driver-call/post is still pending!\nMsg:\"%s\"\n",
        record.text);
    return;
  }
  kx_driver_request(kx, KX_TRACE_REQUEST, &record);
}
