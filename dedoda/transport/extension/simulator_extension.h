// Our own simulator's extension, as the library's simulator connection
// holds it once the simulator announced it (protocol/simulator_extension.h):
// the simulator's identity, whose end ends every wait, its progress words,
// the result word, and the fast channel (simulator_fast_exchange.cpp).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/shared_lock.h"
#include "platform/word_wake.h"
#include "protocol/simulator_extension.h"
#include "transport/interface/announced_extension.h"

namespace kx::sys {

class SimulatorExtension final : public AnnouncedExtension {
 public:
  SimulatorExtension(void* view, std::uint32_t pid, std::uint64_t stamp);

  bool simulator_alive() const override;
  bool message_in_flight() const override;
  void mark_unanswered(unsigned char* area) const override;
  int result(const unsigned char* area) const override;

  bool join_fast_channel() override;
  bool fast_channel_joined() const override { return channel.base != nullptr; }
  bool carries(const Message& message) const override;
  int exchange(SimulatorConnection& c, const Message& message) override;

  // The main section's view, and the announcing simulator's process.
  void* view;
  std::uint32_t simulator_pid;
  std::uint64_t simulator_stamp;

  // Whether the simulator offers the fast channel where this client expects
  // it, and the channel once joined.
  bool channel_offered = false;
  kx::simulator::ChannelView channel{nullptr};
  std::unique_ptr<platform::SharedLock> channel_lock;
  std::unique_ptr<platform::WordWake> server_wake;
  std::unique_ptr<platform::WordWake> client_wake;
  // Set once the channel's lock could not be had within the message limit
  // (a holder that stopped, or one that keeps it very long): from then on
  // this connection's messages take the interface's exchange, so a stopped
  // holder costs one limit, not one per message.
  std::atomic<bool> channel_given_up{false};
};

}  // namespace kx::sys
