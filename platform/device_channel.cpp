/*
 * Wakes the serving process and the waiters of a request slot through futex words in the
 * endpoint's shared memory; a system call happens only when the word read shows that someone may
 * sleep.
 */
#include "platform/device_channel.h"

#include "platform/futex.h"

namespace platform::detail {

void nudge_server(EndpointHeader* header) {
  if (header->server_sleeping.load(std::memory_order_seq_cst) != 0) {
    // Bumping the doorbell before the wake makes a futex wait that still expects the old doorbell
    // value return at once rather than sleep.
    header->doorbell.fetch_add(1, std::memory_order_seq_cst);
    futex_wake(&header->doorbell, 1, true);
  }
}

void ring_server(EndpointHeader* header, std::atomic<std::uint64_t>* mask, std::uint64_t bits) {
  mask->fetch_or(bits, std::memory_order_seq_cst);
  nudge_server(header);
}

void publish_slot_state(ChannelSlot* slot, std::uint32_t state) {
  if ((slot->state.exchange(state, std::memory_order_acq_rel) & kSlotWaiterBit) != 0) {
    futex_wake(&slot->state, 0x7fffffff, true);
  }
}

}  // namespace platform::detail
