// What the interface exchange asks of the extension that our own simulator
// announces in the main section (transport/extension/). The interface
// exchange knows the extension only through this; a simulator that
// announces nothing (or a build without the extension) has none, and then
// only the time limits end a wait.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace kx::sys {

struct Message;
struct SimulatorConnection;

class AnnouncedExtension {
 public:
  virtual ~AnnouncedExtension() = default;

  // False once the announcing simulator's process has ended.
  virtual bool simulator_alive() const = 0;
  // Whether the simulator took a message that it has not answered yet: its
  // late answer is in flight.
  virtual bool message_in_flight() const = 0;
  // The result word of a message area: set to "not done" before a message
  // without a record goes out, read once it was answered.
  virtual void mark_unanswered(unsigned char* area) const = 0;
  virtual int result(const unsigned char* area) const = 0;

  // Joins the fast channel the simulator offers; false when it cannot.
  virtual bool join_fast_channel() = 0;
  virtual bool fast_channel_joined() const = 0;
  // Whether the fast channel carries `message` (joined, and the record fits).
  virtual bool carries(const Message& message) const = 0;
  // Sends `message` through the fast channel; answers as plain_exchange.
  virtual int exchange(SimulatorConnection& c, const Message& message) = 0;
};

// Reads the announcement at the start of the main section `view` (`size`
// bytes). nullptr when there is none: the simulator speaks the interface
// alone; then `*stale` tells whether the section cannot be a live
// simulator's at all (an announcement that names a process that is gone,
// or a section too small to hold one).
std::unique_ptr<AnnouncedExtension> read_announced_extension(void* view, std::size_t size,
                                                             bool* stale);

}  // namespace kx::sys
