// Creating and releasing the parts (lock, event, overlapped) of a handle's
// request slots.
#pragma once

#include "handle/handle.h"

namespace kx::sys {

// Creates the parts of the fixed slots: a lock for call, spare1, spare2,
// pair1, pair3, open, shared95, window and single65 (ready = 1), and an event
// with its overlapped record for each of those and nolock152. Returns KX_OK,
// or KX_ERROR_MALLOC when a part could not be created (what was made stays in
// the slots for release_slots).
int create_fixed_slots(Slots& slots);

// Makes a FIFO or direct slot usable (lock, event, overlapped, ready = 1).
// KX_OK, or KX_ERROR_MALLOC with nothing left behind.
int make_slot_ready(Slot& slot);

// Releases every part of every slot (the fixed ones, then each ready FIFO and
// direct slot) and leaves the pointers null.
void release_slots(Slots& slots);

}  // namespace kx::sys
