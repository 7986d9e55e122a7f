/*
 * Client-side signalling on the shared endpoint header. submit_slot raises the slots' high-water
 * mark and marks a slot submitted. cancel_slots sets the cancel bit on slots that are still
 * submitted or pending and records them in the header's cancel mask. publish_slot_state swaps in a
 * new state and wakes threads that set the waiter bit. Submitting and cancelling both end in
 * nudge_server.
 */
#include "protocol/device_endpoint.h"

#include "platform/wait_policy.h"

namespace platform::detail {

void nudge_server(EndpointHeader* header) {
  // A server that has not announced sleep is left alone, so a busy server costs no wake call.
  if (header->server_sleeping.load(std::memory_order_seq_cst) != 0) {
    header->doorbell.fetch_add(1, std::memory_order_seq_cst);
    wake_word(&header->doorbell, 1, true);
  }
}

void submit_slot(EndpointHeader* header, std::uint32_t index) {
  // The mark only rises: with high 3, index 5 stores 6, and index 1 leaves it at 3. A failed
  // exchange reloads high and tries again.
  std::uint32_t high = header->high_water.load(std::memory_order_relaxed);
  // Sequentially consistent, like the state store below: a server that
  // announced its sleep sees the new mark when it looks at the slots.
  while (high <= index &&
         !header->high_water.compare_exchange_weak(high, index + 1, std::memory_order_seq_cst)) {
  }
  header->slots[index].state.store(kSlotSubmitted, std::memory_order_seq_cst);
  nudge_server(header);
}

void cancel_slots(EndpointHeader* header, std::uint64_t bits) {
  std::uint64_t marked = 0;
  // bits &= bits - 1 clears the lowest set bit, so 0b1010 visits slot 1, then slot 3.
  for (; bits != 0; bits &= bits - 1) {
    const unsigned index = static_cast<unsigned>(__builtin_ctzll(bits));
    std::atomic<std::uint32_t>& word = header->slots[index].state;
    std::uint32_t seen = word.load(std::memory_order_acquire);
    for (;;) {
      const std::uint32_t state = seen & kSlotStateMask;
      if (state != kSlotSubmitted && state != kSlotPending)
        break;  // answered meanwhile: nothing to cancel
      // A failed exchange reloads seen, for example after another thread set the waiter bit, and
      // the state is checked again.
      if (word.compare_exchange_weak(seen, seen | kSlotCancelBit, std::memory_order_acq_rel)) {
        marked |= std::uint64_t{1} << index;
        break;
      }
    }
  }
  if (marked != 0) {
    // The server learns which slots to look at from this mask, which holds only the slots marked
    // here.
    header->cancels.fetch_or(marked, std::memory_order_seq_cst);
    nudge_server(header);
  }
}

void publish_slot_state(ChannelSlot* slot, std::uint32_t state) {
  std::uint32_t seen = slot->state.load(std::memory_order_relaxed);
  std::uint32_t next;
  do {
    // Pending keeps a cancel bit set earlier, so the cancel survives. Any other state replaces the
    // whole word, dropping both flag bits.
    next = state == kSlotPending ? state | (seen & kSlotCancelBit) : state;
  } while (!slot->state.compare_exchange_weak(seen, next, std::memory_order_acq_rel));
  if ((seen & kSlotWaiterBit) != 0) wake_word(&slot->state, kWakeAll, true);
}

}  // namespace platform::detail
