// The client side of a board's device on Win32: the board's kernel driver
// behind CreateFile, DeviceIoControl with overlapped completion,
// GetOverlappedResult and CancelIoEx.
//
// Each request in flight gets one of the device's request slots: a system
// OVERLAPPED with its own manual-reset event, made once per slot and reused.
// The caller's Overlapped names the slot while its request is in flight. The
// record is handed to the driver in place (it is input and output at once),
// so the reply needs no copy.
#include "platform/device.h"
#include "platform/device_arguments.h"

#include <windows.h>

#include <atomic>
#include <new>

#include "platform/last_error.h"
#include "platform/win32/device_handle.h"
#include "platform/win32/native.h"

namespace platform {

namespace {
constexpr std::int32_t kSlotCount = 64;
}  // namespace

class Device {
 public:
  static constexpr std::uint32_t kMagic = 0x4B584457;  // "KXDW"
  std::uint32_t magic = kMagic;
  HANDLE handle = INVALID_HANDLE_VALUE;
  std::uint32_t session = 0;
  std::atomic<std::uint64_t> busy{0};  // slots with a request in flight or not yet taken
  OVERLAPPED slots[kSlotCount]{};
};

namespace {

std::atomic<std::uint32_t> g_sessions{0};

bool valid(const Device* device) { return device != nullptr && device->magic == Device::kMagic; }

bool fail(std::uint32_t error) {
  set_last_error(error);
  return false;
}

std::uint64_t bit_of(std::int32_t slot) { return std::uint64_t{1} << slot; }

// Claims a free slot and readies its OVERLAPPED; -1 when all are busy or no
// event could be made.
std::int32_t claim_slot(Device* device) {
  for (std::int32_t i = 0; i < kSlotCount; ++i) {
    const std::uint64_t bit = bit_of(i);
    if ((device->busy.fetch_or(bit, std::memory_order_acquire) & bit) != 0) continue;
    OVERLAPPED& native = device->slots[i];
    if (native.hEvent == nullptr) native.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (native.hEvent == nullptr) {
      device->busy.fetch_and(~bit, std::memory_order_release);
      return -1;
    }
    HANDLE event = native.hEvent;
    native = OVERLAPPED{};
    native.hEvent = event;
    return i;
  }
  return -1;
}

void release_slot(Device* device, std::int32_t slot) {
  device->busy.fetch_and(~bit_of(slot), std::memory_order_release);
}

// CancelIoEx, looked up at run time (systems before Vista have only
// CancelIo, which cancels the calling thread's requests alone).
using CancelIoExCall = BOOL(WINAPI*)(HANDLE, LPOVERLAPPED);

CancelIoExCall cancel_io_ex() {
  static const CancelIoExCall found = [] {
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    return kernel == nullptr ? nullptr
                             : reinterpret_cast<CancelIoExCall>(
                                   reinterpret_cast<void*>(GetProcAddress(kernel, "CancelIoEx")));
  }();
  return found;
}

// Cancels the requests of the handle (`one`: only that one, where the system can).
void cancel_requests(HANDLE handle, OVERLAPPED* one) {
  if (CancelIoExCall cancel = cancel_io_ex()) {
    cancel(handle, one);
  } else {
    CancelIo(handle);
  }
}

// The system's wait limit for an answer limit of ours (kNoAnswerLimit: none).
DWORD system_limit(int limit_ms) { return limit_ms < 0 ? INFINITE : static_cast<DWORD>(limit_ms); }

// Waits up to `limit_ms` for the request of `slot`; true when it completed
// (successfully or not: *error tells), false with kErrorTimeout while it is
// still in flight.
bool wait_slot(Device* device, std::int32_t slot, DWORD limit_ms, DWORD* bytes, DWORD* error) {
  OVERLAPPED& native = device->slots[slot];
  const DWORD seen = WaitForSingleObject(native.hEvent, limit_ms);
  if (seen == WAIT_TIMEOUT) {
    *error = kErrorTimeout;
    return false;
  }
  *error =
      GetOverlappedResult(device->handle, &native, bytes, FALSE) ? ERROR_SUCCESS : GetLastError();
  return true;
}

// A request whose answer limit ran out is cancelled and waited for without
// a limit: the driver writes the record in place, so the caller may not have
// it back before the driver is done with it. Answers the request's own
// outcome when it completed after all (ERROR_SUCCESS, or its error), else
// kErrorTimeout.
DWORD cancel_and_settle(Device* device, std::int32_t slot, DWORD* bytes) {
  cancel_requests(device->handle, &device->slots[slot]);
  const DWORD error = GetOverlappedResult(device->handle, &device->slots[slot], bytes, TRUE)
                          ? ERROR_SUCCESS
                          : GetLastError();
  return error == ERROR_OPERATION_ABORTED ? kErrorTimeout : error;
}

}  // namespace

namespace {

Device* wrap_handle(HANDLE handle) {
  auto* device = new (std::nothrow) Device;
  if (device == nullptr) {
    CloseHandle(handle);
    set_last_error(kErrorNotEnoughMemory);
    return nullptr;
  }
  device->handle = handle;
  device->session = g_sessions.fetch_add(1, std::memory_order_relaxed) + 1;
  return device;
}

}  // namespace

Device* win32::device_from_handle(void* handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
    set_last_error(kErrorInvalidHandle);
    return nullptr;
  }
  return wrap_handle(static_cast<HANDLE>(handle));
}

Device* device_open(const char* path) {
  if (path == nullptr) {
    set_last_error(kErrorFileNotFound);
    return nullptr;
  }
  HANDLE handle = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    win32::keep_system_error();
    return nullptr;
  }
  return wrap_handle(handle);
}

bool device_io_control(Device* device, std::uint32_t control_code, void* record,
                       std::uint32_t in_size, std::uint32_t out_size, std::uint32_t* bytes,
                       Overlapped* ov) {
  if (!valid(device)) return fail(kErrorInvalidHandle);
  if (const std::uint32_t error = detail::request_argument_error(record, in_size, out_size, ov))
    return fail(error);
  const std::int32_t slot = claim_slot(device);
  if (slot < 0) return fail(kErrorNotEnoughMemory);
  detail::start_overlapped(ov);
  OVERLAPPED& native = device->slots[slot];
  DWORD got = 0;
  if (DeviceIoControl(device->handle, control_code, record, in_size, record, out_size, &got,
                      &native)) {
    release_slot(device, slot);
    if (ov != nullptr) detail::finish_overlapped(ov, 0, got);
    if (bytes != nullptr) *bytes = got;
    return true;
  }
  DWORD error = GetLastError();
  if (error != ERROR_IO_PENDING) {
    release_slot(device, slot);
    if (ov != nullptr) detail::finish_overlapped(ov, error, 0);
    return fail(error);
  }
  if (ov != nullptr) {
    detail::park_overlapped(ov, slot, device->session, record, out_size);
    return fail(kErrorIoPending);
  }
  // No overlapped record of the caller's: wait for the final completion here.
  if (!wait_slot(device, slot, system_limit(kDeviceAnswerLimitMs), &got, &error)) {
    error = cancel_and_settle(device, slot, &got);
  }
  release_slot(device, slot);
  if (error != ERROR_SUCCESS) return fail(error);
  if (bytes != nullptr) *bytes = got;
  return true;
}

bool device_overlapped_result(Device* device, Overlapped* ov, std::uint32_t* bytes, bool wait) {
  if (!valid(device) || ov == nullptr)
    return fail(valid(device) ? kErrorInvalidParameter : kErrorInvalidHandle);
  if (!detail::in_flight(ov)) return detail::last_outcome(ov, bytes);
  if (!detail::names_own_slot(ov, device->session, device->busy.load(std::memory_order_relaxed),
                              kSlotCount)) {
    return fail(kErrorInvalidParameter);
  }
  DWORD got = 0;
  DWORD error = ERROR_SUCCESS;
  if (!wait_slot(device, ov->slot, wait ? system_limit(ov->answer_limit_ms) : 0, &got, &error)) {
    if (!wait) return fail(kErrorIoIncomplete);  // still in flight; may be looked at again
    error = cancel_and_settle(device, ov->slot, &got);
  }
  release_slot(device, ov->slot);
  detail::finish_overlapped(ov, error, got);
  if (bytes != nullptr) *bytes = got;
  if (error != ERROR_SUCCESS) return fail(error);
  return true;
}

bool device_cancel(Device* device) {
  if (!valid(device)) return fail(kErrorInvalidHandle);
  cancel_requests(device->handle, nullptr);
  return true;
}

void device_close(Device* device) {
  if (!valid(device)) return;
  cancel_requests(device->handle, nullptr);
  // The driver may write into a slot's OVERLAPPED until its request ended:
  // wait for every request in flight (bounded), then let go.
  bool settled = true;
  const std::uint64_t busy = device->busy.load(std::memory_order_acquire);
  for (std::int32_t i = 0; i < kSlotCount; ++i) {
    if ((busy & bit_of(i)) == 0 || device->slots[i].hEvent == nullptr) continue;
    if (WaitForSingleObject(device->slots[i].hEvent, kDeviceCloseLimitMs) != WAIT_OBJECT_0)
      settled = false;
  }
  CloseHandle(device->handle);
  device->magic = 0;
  if (!settled) return;  // a driver that never let go keeps the slots: they stay allocated
  for (OVERLAPPED& native : device->slots) {
    if (native.hEvent != nullptr) CloseHandle(native.hEvent);
  }
  delete device;
}

// Device paths here belong to the board driver.
bool device_paths_reach_endpoints() { return false; }

}  // namespace platform
