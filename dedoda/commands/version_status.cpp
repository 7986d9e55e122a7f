// kx_version_status and kx_version_check: one version record per module of a
// device (module 0 is this library itself), and the check of the library's
// and the driver's version against the one a caller expects.
#include <cstring>

#include "commands/version_stamp.h"
#include "dedoda.h"
#include "diag/error_text.h"
#include "handle/handle.h"
#include "protocol/driver_records.h"

namespace {

using kx::wire::morvantex_version;

constexpr const char* kLibraryModuleName = "clib-oem";
constexpr const char* kLibraryModuleComment = "DebugVersion";

// Driver form (fix, major, minor, patch) to record form (minor, major, fix,
// patch): bits 8-15 and 24-31 change places.
std::uint32_t record_form(std::uint32_t driver_form) {
  return (driver_form & 0x00FF00FFu) | (driver_form & 0x0000FF00u) << 16 |
         (driver_form & 0xFF000000u) >> 16;
}

// Copies a text of at most `source_size` bytes that the driver may have left
// unterminated into a buffer of `target_size`, always terminated.
void copy_text(char* target, std::size_t target_size, const char* source, std::size_t source_size) {
  std::size_t length = strnlen(source, source_size);
  if (length >= target_size) length = target_size - 1;
  std::memcpy(target, source, length);
  target[length] = '\0';
}

void fill_from_reply(kx_version& record, const morvantex_version& reply, int moduleid) {
  record.version = static_cast<int>(record_form(reply.version));
  record.flags = static_cast<int>(reply.flags);
  record.date = static_cast<int>(reply.date);
  record.time = static_cast<int>(reply.time);
  record.devices = reply.devices;
  record.modules = reply.modules + 1;  // the library counts as module 0
  copy_text(record.name, sizeof record.name, reply.name, sizeof reply.name);
  copy_text(record.comment, sizeof record.comment, reply.comment, sizeof reply.comment);
  if (moduleid == 0) {
    record.version = static_cast<int>(kx::commands::kLibraryRecordVersion);
    record.date = static_cast<int>(kx::commands::kBuildDateWord);
    record.time = static_cast<int>(kx::commands::kBuildTimeWord);
    copy_text(record.name, sizeof record.name, kLibraryModuleName, std::strlen(kLibraryModuleName));
    copy_text(record.comment, sizeof record.comment, kLibraryModuleComment,
              std::strlen(kLibraryModuleComment));
  }
}

// Expected record-form word of kx_version_check; the arguments are not
// masked, so a value above 255 spills into the next field.
std::uint32_t expected_word(int major, int minor, int patch, int fix) {
  return static_cast<std::uint32_t>(minor) << 24 | static_cast<std::uint32_t>(major) << 16 |
         static_cast<std::uint32_t>(fix) << 8 | static_cast<std::uint32_t>(patch);
}

}  // namespace

extern "C" KX_API int kx_version_status(kx_handle* kx, kx_version* record, int versionsize,
                                        int deviceid, int moduleid, int spare) {
  (void)spare;
  int status = kx::sys::check_handle(kx);
  if (status == KX_ERROR_KXNULL) return status;

  morvantex_version request;
  std::memset(&request, 0, sizeof request);
  if (status == KX_OK && record == nullptr) status = KX_ERROR_PARAMETER;
  if (status == KX_OK) {
    std::memset(record, 0, sizeof *record);
    request.header.size = sizeof request;
    request.header.magic = kx::wire::kRecordMagic;
    request.device = deviceid;
    request.module = moduleid == 0 ? 0 : moduleid - 1;
    status = kx_driver_request(kx, KX_VERSION_REQUEST, &request);
    if (status == KX_OK) fill_from_reply(*record, request, moduleid);
  }

  if (kx::sys::trace_wanted(kx, status)) {
    kx_trace(kx,
             "kx_version_status(kx,pversion{%.*s,%.*s},versionsize=%d,deviceid=%d,moduleid=%d,"
             "spare) = %s\n",
             static_cast<int>(strnlen(request.name, sizeof request.name)), request.name,
             static_cast<int>(strnlen(request.comment, sizeof request.comment)), request.comment,
             versionsize, deviceid, moduleid, kx::error_text(status));
  }
  return status;
}

extern "C" KX_API int kx_version_check(kx_handle* kx, int major, int minor, int patch, int fix) {
  int status = kx::sys::check_handle(kx);
  if (status == KX_ERROR_KXNULL) return status;

  if (status == KX_OK) {
    const std::uint32_t expected = expected_word(major, minor, patch, fix);
    kx_version record;
    for (int moduleid = 0; moduleid <= 1 && status == KX_OK; ++moduleid) {
      status = kx_version_status(kx, &record, sizeof record, 0, moduleid, 0);
      if (status == KX_OK && static_cast<std::uint32_t>(record.version) != expected)
        status = KX_ERROR_PARAMETER;
    }
  }

  if (kx::sys::trace_wanted(kx, status))
    kx_trace(kx, "kx_version_check(kx,major=%d,minor=%d,patch=%d,fix=%d) = %s\n", major, minor,
             patch, fix, kx::error_text(status));
  return status;
}
