/*
 * Binds Event to the shared event-word routines as a process-private, manual-reset word: futex
 * calls use the private flag and a wait never clears the state.
 */
#include "platform/event.h"

#include "platform/event_word.h"

namespace platform {

Event::Event(bool initially_set)
    : state_(initially_set ? detail::kEventSet : detail::kEventReset) {}

void Event::set() { detail::event_set(&state_, false); }

void Event::reset() { detail::event_reset(&state_); }

bool Event::is_set() const { return state_.load(std::memory_order_acquire) == detail::kEventSet; }

WaitResult Event::wait(int timeout_ms) {
  return detail::event_wait(&state_, timeout_ms, false, true);
}

}  // namespace platform
