// kx_openex, kx_open and kx_close: building a board handle (setup string,
// device path, exclusive device open, the open request that stays pending in
// the driver) and releasing everything again.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "dedoda.h"
#include "diag/error_text.h"
#include "platform/device.h"
#include "platform/last_error.h"
#include "transport/device.h"
#include "handle/handle.h"
#include "handle/open_entries.h"
#include "handle/setup_string.h"
#include "handle/slots.h"
#include "protocol/driver_records.h"

namespace {

using kx::sys::SetupValues;

// spare value that keeps kx_openex from writing its own trace lines (kx_open
// writes one line of its own instead).
constexpr int kQuietOpen = 99999;

// openprogram of the program kind whose open request the driver may answer
// at once with success.
constexpr int kOpenProgramImmediate = 14;

// Program kinds that may open a board (besides any value from the setup).
constexpr int kAcceptedOpenPrograms[] = {1, 2, 3, 4, 7, 11, 12, 13, 14, 15};

// Device path families, by transport kind. RED tries a second family when
// the first one did not provide the board.
struct PathFamily {
  int transport;
  const char* patterns[2];
};
constexpr PathFamily kPathFamilies[] = {
    {kx::sys::kTransportRed, {"\\\\.\\ZUZAravar%d", "\\\\.\\ZUZAravarX%d"}},
    {kx::sys::kTransportRaw, {"\\\\.\\NyxaroRAW%d", nullptr}},
    {kx::sys::kTransportPci, {"\\\\.\\QMXDriver%d", nullptr}},
};
constexpr const char kUsbPattern[] = "\\\\.\\USBDriver%d";

bool accepted_open_program(int openprogram) {
  if ((openprogram & kx::sys::kOpenProgramFromSetup) != 0) return true;
  for (int accepted : kAcceptedOpenPrograms) {
    if (openprogram == accepted) return true;
  }
  return false;
}

// Patterns are the constant "%d" paths above.
void write_device_name(kx_handle* kx, const char* pattern, int index) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  std::snprintf(kx->devicename, sizeof kx->devicename, pattern, index);
#pragma GCC diagnostic pop
}

// Walks one family of device paths from index 0: each path that opens is a
// board; the one at position `card` (counting on from `*seen`) is chosen.
// Stops at the first path that cannot be opened. Leaves the last path tried
// in devicename.
void enumerate(kx_handle* kx, const char* pattern, int* seen, bool* chosen) {
  for (int index = 0; index <= kx->card && !*chosen; ++index) {
    write_device_name(kx, pattern, index);
    kx::sys::DeviceRef device = kx::sys::device_open(kx->devicename);
    if (device == nullptr) return;
    if (*seen == kx->card) {
      *chosen = true;
    } else {
      ++*seen;
    }
    kx::sys::device_close(device);
  }
}

void choose_device_path(kx_handle* kx, int transport) {
  for (const PathFamily& family : kPathFamilies) {
    if (family.transport != transport) continue;
    int seen = 0;
    bool chosen = false;
    for (const char* pattern : family.patterns) {
      if (pattern == nullptr || chosen) break;
      enumerate(kx, pattern, &seen, &chosen);
    }
    return;
  }
}

// The USB transport exists only as this entry.
int usb_open(kx_handle*, int, int, int) { return KX_ERROR_NOTIMPLEMENTED; }

int open_device(kx_handle* kx) {
  kx->device = kx::sys::device_open(kx->devicename);
  if (kx->device != nullptr) return KX_OK;
  return platform::last_error() == platform::kErrorAccessDenied ? KX_ERROR_DEVICEINUSE
                                                                : KX_ERROR_DEVICENOTFOUND;
}

void take_open_reply(kx_handle* kx) {
  const kx::wire::morvantex_open& reply = kx->dedoda.openirp;
  kx->ticket = reply.ticket;
  kx->driverversion = reply.driverversion;
  kx->openreply[0] = reply.reply40;
  kx->openreply[1] = reply.reply44;
  kx->openreply[2] = reply.reply56;
  kx->traceflags = reply.traceflags;
}

// Sends the open request on the `open` slot without taking its lock. The
// driver normally fills the reply fields and keeps the request pending until
// the handle is closed; the library does not wait for it.
int send_open_request(kx_handle* kx, const SetupValues& setup) {
  kx::wire::morvantex_open& record = kx->dedoda.openirp;
  record = kx::wire::morvantex_open{};
  record.header.size = sizeof record;
  record.header.magic = kx::wire::kRecordMagic;
  record.header.code = KX_OPEN_REQUEST;
  record.openprogram = setup.openprogram;
  record.opentype = setup.opentype;
  record.card = kx->card;
  record.channel = setup.channel;

  std::uint32_t bytes = 0;
  if (kx::sys::device_io_control(kx->device, kx::wire::kIoControlRequest, &record, sizeof record,
                                 sizeof record, &bytes, kx->locked.open.overlapped)) {
    int status = record.header.status;
    if (status == kx::wire::kStatusCompletedLater) return KX_ERROR_PROGRAM;
    if (status != KX_OK) return status;
    if (setup.openprogram != kOpenProgramImmediate) return KX_ERROR_PROGRAM;
    take_open_reply(kx);
    return KX_OK;
  }
  if (kx::sys::device_last_error(kx->device) == platform::kErrorIoPending) {
    take_open_reply(kx);
    return KX_OK;
  }
  return KX_ERROR_IOCTL_FAILED;
}

// Releases a handle that never became valid, or one being closed: the
// device (its close cancels the pending open request and any other
// outstanding request first), the slots, then the memory.
void release_handle(kx_handle* kx) {
  if (kx->device != nullptr) {
    kx::sys::device_close(kx->device);
    kx->device = nullptr;
  }
  kx::sys::release_slots(kx->locked);
  delete kx;
}

const char* shown(const char* text) { return text != nullptr ? text : "(null)"; }

void trace_open(kx_handle* kx, const char* setup_argument, const SetupValues& setup, int timeout,
                int result) {
  std::uint32_t v = kx->driverversion;
  kx_trace(kx, "kx_openex(setup='%s',openprogram=%d,opentype=%d,timeout=%d,spare) = %s\n",
           shown(setup_argument), setup.openprogram, setup.opentype, timeout,
           kx::error_text(result));
  kx_trace(kx, "kx_openex: qmxoem %d.%d.%d.%d driver %d.%d.%d.%d\n", 4, 4, 0, 0,
           static_cast<int>((v >> 16) & 255), static_cast<int>((v >> 8) & 255),
           static_cast<int>(v & 255), static_cast<int>((v >> 24) & 255));
  kx_trace(kx, "kx_openex: cardid:%d channelid:%d opentype:0x%x openprogram:0x%x\n", kx->card,
           kx->dedoda.openirp.channel, static_cast<unsigned>(setup.opentype),
           static_cast<unsigned>(setup.openprogram));
}

}  // namespace

namespace kx::sys {

int open_handle_ex(kx_handle** pkx, const char* setup, int openprogram, int opentype, int timeout,
                   int spare) {
  return kx_openex(pkx, setup, openprogram, opentype, timeout, spare);
}

kx_handle* open_handle(const char* setup) { return kx_open(setup); }

}  // namespace kx::sys

extern "C" KX_API int kx_openex(kx_handle** pkx, const char* setup, int openprogram, int opentype,
                                int timeout, int spare) {
  if (pkx == nullptr) return KX_ERROR_PARAMETER;
  *pkx = nullptr;

  SetupValues values;
  values.opentype = opentype;
  values.openprogram = openprogram;
  if (int error = kx::sys::parse_setup(setup, values)) return error;

  auto* kx = new (std::nothrow) kx_handle();
  if (kx == nullptr) return KX_ERROR_MALLOC;
  if (!accepted_open_program(values.openprogram)) {
    delete kx;
    return KX_ERROR_PARAMETER;
  }

  kx->magic = kx::sys::kHandleMagic;
  kx->card = values.card;
  kx->device = nullptr;

  int result = kx::sys::create_fixed_slots(kx->locked);
  if (kx->card == -1) result = KX_ERROR_OBSOLETE;

  if (result == KX_OK) {
    if (values.transport == kx::sys::kTransportUsb) {
      write_device_name(kx, kUsbPattern, kx->card);
      kx->usb = 1;
      result = usb_open(kx, kx->card, 0, spare);
    } else {
      choose_device_path(kx, values.transport);
      result = open_device(kx);
    }
  }
  if (result == KX_OK) result = send_open_request(kx, values);

  if (result != KX_OK) {
    release_handle(kx);
    return result;
  }
  *pkx = kx;
  if ((kx->traceflags & kx::sys::kTraceEveryCall) != 0 && spare != kQuietOpen) {
    trace_open(kx, setup, values, timeout, result);
  }
  return result;
}

extern "C" KX_API kx_handle* kx_open(const char* setup) {
  kx_handle* kx = nullptr;
  int result = kx::sys::open_handle_ex(&kx, setup, 1, 0, 0, kQuietOpen);
  if (result != KX_OK) {
    if (kx != nullptr) kx_close(kx);
    return nullptr;
  }
  if ((kx->traceflags & kx::sys::kTraceEveryCall) != 0) {
    kx_trace(kx, "kx_open(setup='%s') = %p\n", shown(setup), static_cast<void*>(kx));
  }
  return kx;
}

extern "C" KX_API int kx_close(kx_handle* kx) {
  if (int error = kx::sys::check_handle(kx)) return error;
  std::uint32_t traceflags = kx->traceflags;
  bool trace = (traceflags & kx::sys::kTraceEveryCall) != 0;
  if (trace) kx_trace(kx, "kx_close(kx)\n");
  kx->magic = 0;
  release_handle(kx);
  // The handle is gone: the closing line reaches the debug output only.
  if (trace) kx_trace(nullptr, "kx_close(kx) = %s\n", kx::error_text(KX_OK));
  return KX_OK;
}
