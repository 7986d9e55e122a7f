// Watches the shared-memory simulator of this process's KX_SIM_NAMESPACE
// answer messages, through the progress words of its map. A test that must
// act while a long run of requests is under way (not before the request
// that starts it has been answered) waits here rather than for a fixed time.
#pragma once

#include <chrono>
#include <cstdint>
#include <thread>

#include "platform/shared_section.h"
#include "protocol/simulator_extension.h"

namespace kxtest {

// How many messages the simulator has answered so far; false when its map
// cannot be opened.
inline bool answered_so_far(std::uint32_t& count) {
  const auto map = platform::SharedSection::open(kx::simulator::kMapName);
  if (!map) return false;
  count = kx::simulator::answered_total(map->data());
  return true;
}

// Waits until the simulator has answered `count` more messages than `start`
// (a figure from answered_so_far). False when its map cannot be opened or
// `limit_ms` ran out.
inline bool wait_for_answers_past(std::uint32_t start, std::uint32_t count, int limit_ms) {
  const auto map = platform::SharedSection::open(kx::simulator::kMapName);
  if (!map) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
  while (kx::simulator::answered_total(map->data()) - start < count) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Waits until the simulator has answered `count` more messages than it had
// when called.
inline bool wait_for_more_answers(std::uint32_t count, int limit_ms) {
  std::uint32_t start = 0;
  return answered_so_far(start) && wait_for_answers_past(start, count, limit_ms);
}

}  // namespace kxtest
