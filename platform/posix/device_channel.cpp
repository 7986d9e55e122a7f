#include "platform/device_channel.h"

#include "platform/wait_policy.h"

namespace platform::detail {

void nudge_server(EndpointHeader* header) {
  if (header->server_sleeping.load(std::memory_order_seq_cst) != 0) {
    header->doorbell.fetch_add(1, std::memory_order_seq_cst);
    wake_word(&header->doorbell, 1, true);
  }
}

void submit_slot(EndpointHeader* header, std::uint32_t index) {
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
  header->cancels.fetch_or(bits, std::memory_order_seq_cst);
  nudge_server(header);
}

void publish_slot_state(ChannelSlot* slot, std::uint32_t state) {
  if ((slot->state.exchange(state, std::memory_order_acq_rel) & kSlotWaiterBit) != 0) {
    wake_word(&slot->state, kWakeAll, true);
  }
}

}  // namespace platform::detail
