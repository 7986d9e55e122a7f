/*
 * Holds what a simulator announced at the start of its main section: its process id and start
 * stamp, which tell whether it still runs, and whether it offers the fast channel.
 * read_announced_extension checks the announcement and builds the extension; the other methods
 * read the section's progress and result words.
 */
#include "transport/extension/simulator_extension.h"

#include <atomic>
#include <new>

#include "dedoda.h"
#include "platform/process.h"
#include "transport/interface/simulator_connection.h"

namespace kx::sys {

namespace sim = kx::simulator;

SimulatorExtension::SimulatorExtension(void* view_, std::uint32_t pid, std::uint64_t stamp)
    : view(view_), simulator_pid(pid), simulator_stamp(stamp) {}

bool SimulatorExtension::simulator_alive() const {
  // A stamp of 0 skips the start-time comparison, so only the process id is checked.
  if (!platform::process_alive(simulator_pid)) return false;
  // A process that took over the id after the simulator died is not it.
  return simulator_stamp == 0 || platform::process_start_stamp(simulator_pid) == simulator_stamp;
}

bool SimulatorExtension::message_in_flight() const {
  const sim::Progress* progress = sim::progress_of(view);
  const std::uint32_t answered = progress->answered.load(std::memory_order_seq_cst);
  // The taken and answered counters differ only while a message has been taken and not yet
  // answered.
  return progress->taken.load(std::memory_order_seq_cst) != answered;
}

void SimulatorExtension::mark_unanswered(unsigned char* area) const {
  sim::store_word(area, sim::kResultOffset, KX_ERROR_TRANSFER);
}

int SimulatorExtension::result(const unsigned char* area) const {
  return static_cast<int>(sim::load_word(area, sim::kResultOffset));
}

bool SimulatorExtension::carries(const Message& message) const {
  // A record too large for the channel, or a channel given up after a lock timeout, goes through
  // the interface exchange instead.
  return channel.base != nullptr && message.size <= sim::kChannelMaxRecord &&
         !channel_given_up.load(std::memory_order_relaxed);
}

std::unique_ptr<AnnouncedExtension> read_announced_extension(void* view, std::size_t size,
                                                             bool* stale) {
  *stale = size < sizeof(sim::Announcement);
  if (*stale) return nullptr;
  const sim::Announcement* announced = sim::announcement_of(view);
  // A missing magic or an older version is not stale: the simulator may speak the interface alone.
  if (announced->magic.load(std::memory_order_acquire) != sim::kAnnouncementMagic ||
      announced->version < sim::kExtensionVersion) {
    return nullptr;
  }
  std::unique_ptr<SimulatorExtension> extension(
      new (std::nothrow) SimulatorExtension(view, announced->pid, announced->stamp));
  if (extension == nullptr) {
    *stale = true;
    return nullptr;
  }
  // Objects left behind by a simulator that crashed: no simulator runs.
  if (extension->simulator_pid == 0 || !extension->simulator_alive()) {
    *stale = true;
    return nullptr;
  }
  extension->channel_offered = announced->channel_offset == sim::kChannelOffset &&
                               announced->channel_size == sim::kChannelSize;
  return extension;
}

}  // namespace kx::sys
