// Which request slot a request uses, and whether it holds that slot's lock.
#pragma once

#include <cstdint>

#include "handle/handle.h"

namespace kx::sys {

struct SlotChoice {
  Slot* slot = nullptr;  // nullptr when the request is refused
  bool locked = false;   // hold slot->lock around the request
  int refusal = KX_OK;   // error code when refused
};

// Chooses the slot of request `code` from the record's payload words. FIFO
// and direct requests (54, 150) pick slot `jack` (offset 16), which must be
// below 16 (otherwise an assertion report) and ready; a refused request gets
// KX_ERROR_FIFOCLOSED or KX_ERROR_DIRECT_CLOSED.
SlotChoice choose_slot(Slots& slots, std::uint32_t code, const void* record);

}  // namespace kx::sys
