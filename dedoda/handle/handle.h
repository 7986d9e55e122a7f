// The board handle: what kx_openex builds and kx_close destroys, and the two
// checks that every library call makes on it (the handle check first, the
// trace rule last).
#pragma once

#include <cstddef>
#include <cstdint>

#include "dedoda.h"
#include "protocol/driver_records.h"

namespace platform {
class CriticalSection;
class Event;
struct Overlapped;
}  // namespace platform

namespace kx::sys {

// Value of kx_handle::magic while the handle is valid.
inline constexpr std::uint32_t kHandleMagic = 0x47615743u;

// Trace flag bit that makes every call trace, not only the failed ones.
inline constexpr std::uint32_t kTraceEveryCall = 2u;

// One request slot: a lock, the overlapped record (with its own
// manual-reset event) that a request on this slot uses, and `ready` once the
// slot's parts exist. The parts are created by the open (fixed slots) or by
// whoever makes a FIFO or direct slot ready, and released by kx_close.
struct Slot {
  platform::CriticalSection* lock = nullptr;
  platform::Event* event = nullptr;
  platform::Overlapped* overlapped = nullptr;
  int ready = 0;
};

inline constexpr int kFifoSlots = 16;
inline constexpr int kDirectSlots = 16;
inline constexpr int kWindows = 3;

// Bookkeeping of one memory window. The mapped address is pointer-sized on
// this host, so it and the two values derived from it are kept whole.
struct Window {
  std::uint32_t fetched = 0;
  std::uint32_t mapped = 0;
  std::uint32_t uses = 0;
  std::uintptr_t mapped_plus_base = 0;
  std::uint32_t limit_minus_base = 0;
  std::uint32_t base = 0;
  std::uint32_t info[3] = {0, 0, 0};  // reply offsets 40, 32 (base), 36 (limit)
  std::uintptr_t mapped_address = 0;
  std::uint32_t mapped_size = 0;
};

// The request slots of a handle, in their fixed order, then the windows.
struct Slots {
  Slot spare1;
  Slot spare2;
  Slot pair1;
  Slot pair3;
  Slot call;
  Slot open;
  Slot shared95;
  Slot single65;
  Slot fifo[kFifoSlots];
  Slot window;
  Slot nolock152;
  Slot direct[kDirectSlots];
  Window windows[kWindows];
};

class Transport;
// The transport that the open chose for the handle's device
// (transport/transport.h).
using DeviceRef = Transport*;

}  // namespace kx::sys

// Members in their fixed order; `magic` must stay first so that a caller's
// zeroed memory reads as a bad handle.
struct kx_handle {
  std::uint32_t magic;
  std::uint32_t traceflags;
  std::int32_t card;
  std::int32_t usb;
  kx::sys::DeviceRef device;  // nullptr while none is open
  char devicename[68];
  std::uint32_t ticket;
  std::uint32_t driverversion;
  std::uint32_t openreply[3];
  struct {
    // The open request record; the driver keeps it pending for the life of
    // the handle, so it must live here.
    kx::wire::morvantex_open openirp;
  } dedoda;
  kx::sys::Slots locked;
};

static_assert(sizeof(kx_handle::dedoda.openirp) == sizeof(kx::wire::morvantex_open));
static_assert(offsetof(kx_handle, magic) == 0);

namespace kx::sys {

// KX_OK for a usable handle, KX_ERROR_KXNULL for nullptr, KX_ERROR_KXMAGIC
// when the magic word is wrong.
inline int check_handle(const kx_handle* kx) {
  if (kx == nullptr) return KX_ERROR_KXNULL;
  if (kx->magic != kHandleMagic) return KX_ERROR_KXMAGIC;
  return KX_OK;
}

// The trace rule: trace when the flags are set and the call failed, or
// always when the flags hold the every-call bit. A null handle never traces.
inline bool trace_wanted(const kx_handle* kx, int status) {
  if (kx == nullptr) return false;
  return kx->traceflags != 0 && (status != KX_OK || (kx->traceflags & kTraceEveryCall) != 0);
}

}  // namespace kx::sys
