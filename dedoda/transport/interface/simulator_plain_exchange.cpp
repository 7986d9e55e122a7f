// A message through the interface's own objects, as every simulator answers
// it: take the host-to-device mutex, write the message into the
// host-to-device area, reset the ready event, set the trigger, wait for the
// ready event, read the reply, release the mutex.
//
// Under Wine each of these calls is a round trip to the Wine server, so our
// own simulator offers the fast channel beside it; this path is what a
// simulator of another maker gets, and what our own carries for a record too
// large for the fast channel.
#include <atomic>
#include <chrono>
#include <cstring>

#include "dedoda.h"
#include "transport/interface/simulator_connection.h"

namespace kx::sys {

namespace sim = kx::simulator;

namespace {

// Our simulator leaves the ready event set from one answered message to the
// next; found reset, it means the last message was never answered: its
// sender died or gave up, and the simulator may still be working on it.
// Writing the area now would mix this message with that late answer, or take
// the late answer for this message's reply, so the late answer is waited for
// first (up to the ready limit) unless the extension shows that no message
// is in the simulator's hands (the sender died before it set the trigger).
// Only a simulator that announces the extension keeps the count of what it
// took and leaves its trigger for the client to look at; with any other the
// interface has nothing to tell. Answers false when the simulator still
// holds the last message at the limit, or is gone: then nothing is sent.
bool no_message_in_flight(const SimulatorConnection& c) {
  if (c.host_to_device_trigger->wait(0) == platform::WaitResult::signaled) return false;
  std::atomic_thread_fence(std::memory_order_seq_cst);
  return !c.extension->message_in_flight();
}

bool last_message_settled(const SimulatorConnection& c) {
  if (c.extension == nullptr) return true;
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(simulator_ready_limit_ms());
  for (;;) {
    if (c.host_to_device_ready->wait(0) == platform::WaitResult::signaled) return true;
    if (no_message_in_flight(c)) return true;
    if (c.host_to_device_ready->wait(kLivenessSliceMs) == platform::WaitResult::signaled)
      return true;
    if (!simulator_alive(c) || Clock::now() >= deadline) return false;
  }
}

}  // namespace

int plain_exchange(SimulatorConnection& c, const Message& m) {
  platform::NamedMutex& mutex = *c.host_to_device_mutex;
  if (!take_lock(c, mutex, m.rule)) return KX_ERROR_TRANSFER;
  if (!last_message_settled(c)) {
    mutex.release();
    return KX_ERROR_TRANSFER;
  }

  unsigned char* area = c.host_to_device_area;
  store_header(c, m, [area](std::size_t offset, std::uint32_t value) {
    sim::store_word(area, offset, value);
  });
  if (m.record != nullptr) {
    std::memcpy(area + sim::kRecordOffset, m.record, m.size);
  } else if (c.extension != nullptr) {
    c.extension->mark_unanswered(area);
  }

  c.host_to_device_ready->reset();
  c.host_to_device_trigger->set();
  const bool answered =
      wait_for_simulator(
          c,
          // The simulator sets the ready event and waits on the trigger.
          [&](int ms) { return c.host_to_device_ready->wait(ms, *c.host_to_device_trigger); },
          simulator_answer_limit_ms(c, m)) == platform::WaitResult::signaled;

  int answer = KX_ERROR_TRANSFER;
  if (!answered) {
    // A simulator that hangs and resumes later must not carry out this
    // message after we gave up on it (a read would write into a buffer that
    // may be gone by then): leave it a message that ours refuses.
    sim::store_word(area, sim::kCommandOffset, 0);
  } else {
    // Only a simulator that announces the extension writes a result word.
    const int result = c.extension != nullptr ? c.extension->result(area) : 0;
    answer = take_reply(c, m, area, area + sim::kRecordOffset, result);
  }
  mutex.release();
  return answer;
}

}  // namespace kx::sys
