// The shared-memory simulator front: owns the simulator's names for its
// namespace, publishes the two sections and six named objects, and answers
// the messages of two kinds of clients at once:
//   - every client that speaks the interface (ours with the extension off,
//     or one built on another maker's library): a thread that waits on the
//     host-to-device trigger, answers the message in the host-to-device area
//     and sets the ready event;
//   - clients of ours, through the fast channel that the simulator announces
//     in the part of the main section that the interface leaves unused
//     (fast_channel_server.cpp), served on the main thread.
// One board answers both: its messages are handled one at a time.
//
// Only one simulator serves a namespace: it holds the platform's instance
// claim on its names for as long as it runs (the claim goes with the
// process, so a crashed simulator never blocks the next one), and replaces
// whatever objects a crashed simulator left behind.
#include "sim/interface/simulator_front.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "sim/board/board.h"
#include "sim/fast_channel/fast_channel_server.h"
#include "sim/interface/simulator_messages.h"
#include "sim/work_wait.h"
#include "platform/background.h"
#include "platform/instance_lock.h"
#include "platform/last_error.h"
#include "platform/named_event.h"
#include "platform/named_mutex.h"
#include "platform/object_names.h"
#include "platform/process.h"
#include "platform/shared_section.h"
#include "protocol/simulator_extension.h"

namespace orvixsim {
namespace {

namespace sim = kx::simulator;

// How long one wait for a trigger lasts before the loop looks at the stop
// flag.
constexpr int kIdleSliceMs = 100;

// The simulator's named objects.
struct Objects {
  std::unique_ptr<platform::SharedSection> map;
  std::unique_ptr<platform::SharedSection> status_map;
  std::unique_ptr<platform::NamedEvent> device_to_host_trigger;
  std::unique_ptr<platform::NamedEvent> device_to_host_ready;
  std::unique_ptr<platform::NamedMutex> device_to_host_mutex;
  std::unique_ptr<platform::NamedEvent> host_to_device_trigger;
  std::unique_ptr<platform::NamedEvent> host_to_device_ready;
  std::unique_ptr<platform::NamedMutex> host_to_device_mutex;

  // Creates every object (replacing leftovers); false with the name that
  // failed. The triggers and ready events are manual-reset: the simulator
  // resets its trigger when it takes a message (so that a client of ours can
  // look at it without taking it), the client its ready event before it
  // sends one. The host-to-device ready event starts set, as it stays after
  // every answer: a client finds it reset only when the last message was
  // never answered.
  bool create(std::string& failed) {
    using platform::NamedEvent;
    using platform::NamedMutex;
    using platform::SharedSection;
    auto made = [&](const char* name, bool ok) {
      if (!ok) failed = name;
      return ok;
    };
    return made(sim::kStatusMapName, (status_map = SharedSection::create(
                                          sim::kStatusMapName, sim::kStatusMapSize)) != nullptr) &&
           made(sim::kMapName,
                (map = SharedSection::create(sim::kMapName, sim::kMapSize)) != nullptr) &&
           made(sim::kDeviceToHostTriggerName,
                (device_to_host_trigger =
                     NamedEvent::create(sim::kDeviceToHostTriggerName, true, false)) != nullptr) &&
           made(sim::kDeviceToHostReadyName,
                (device_to_host_ready =
                     NamedEvent::create(sim::kDeviceToHostReadyName, true, false)) != nullptr) &&
           made(sim::kDeviceToHostMutexName,
                (device_to_host_mutex = NamedMutex::create(sim::kDeviceToHostMutexName, false)) !=
                    nullptr) &&
           made(sim::kHostToDeviceTriggerName,
                (host_to_device_trigger =
                     NamedEvent::create(sim::kHostToDeviceTriggerName, true, false)) != nullptr) &&
           made(sim::kHostToDeviceReadyName,
                (host_to_device_ready =
                     NamedEvent::create(sim::kHostToDeviceReadyName, true, true)) != nullptr) &&
           made(sim::kHostToDeviceMutexName, (host_to_device_mutex = NamedMutex::create(
                                                  sim::kHostToDeviceMutexName, false)) != nullptr);
  }

  // Makes the extension visible to clients: every field first, magic last.
  void announce() const {
    sim::Announcement* a = sim::announcement_of(map->data());
    a->version = sim::kExtensionVersion;
    a->pid = platform::process_id();
    a->stamp = platform::process_start_stamp(a->pid);
    a->channel_offset = static_cast<std::uint32_t>(sim::kChannelOffset);
    a->channel_size = static_cast<std::uint32_t>(sim::kChannelSize);
    a->magic.store(sim::kAnnouncementMagic, std::memory_order_release);
  }

  void withdraw() const {
    sim::announcement_of(map->data())->magic.store(0, std::memory_order_release);
  }
};

// Answers the interface's messages until `stop`: waits on the trigger,
// answers in the host-to-device area, sets the ready event.
void serve_interface(Objects& objects, SharedBoard& shared, const std::atomic<bool>& stop) {
  unsigned char* area = static_cast<unsigned char*>(objects.map->data()) + sim::kHostToDeviceOffset;
  sim::Progress* progress = sim::progress_of(objects.map->data());
  while (!stop.load()) {
    const platform::WaitResult result =
        objects.host_to_device_trigger->wait(kIdleSliceMs, *objects.host_to_device_ready);
    if (result == platform::WaitResult::failed) {
      std::fprintf(stderr, "orvixsim: waiting for a message failed (error %u)\n",
                   platform::last_error());
      return;
    }
    if (result != platform::WaitResult::signaled) continue;
    // Counted taken before the trigger is reset and answered after the ready
    // event is set (see sim::Progress and the library's interface exchange).
    progress->taken.fetch_add(1, std::memory_order_seq_cst);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    objects.host_to_device_trigger->reset();
    {
      std::lock_guard<std::recursive_mutex> hold(shared.lock());
      shared.messages.answer(area);
    }
    // A request that keeps the board busy is answered once the work is done.
    wait_for_board_work(shared.board, area, stop);
    objects.host_to_device_ready->set();
    progress->answered.fetch_add(1, std::memory_order_seq_cst);
  }
}

}  // namespace

int run_simulator_front(board::Board& board, const std::atomic<bool>& stop) {
  std::string error;
  bool held_elsewhere = false;
  const auto lock = platform::InstanceLock::acquire(sim::kMapName, held_elsewhere, error);
  if (!lock) {
    if (held_elsewhere)
      error =
          "another simulator already serves this namespace ('" + platform::namespaced("") + "')";
    std::fprintf(stderr, "orvixsim: %s\n", error.c_str());
    return 1;
  }
  Objects objects;
  if (!objects.create(error)) {
    std::fprintf(stderr, "orvixsim: cannot create the simulator object %s%s (error %u)\n",
                 platform::namespaced("").c_str(), error.c_str(), platform::last_error());
    return 1;
  }
  auto shared = std::make_unique<SharedBoard>(board);
  FastChannelServer channel(objects.map->data(), *shared);
  if (!channel.create(error)) {
    std::fprintf(stderr, "orvixsim: cannot create the fast channel: %s (error %u)\n", error.c_str(),
                 platform::last_error());
    return 1;
  }

  std::atomic<bool> interface_stopped{false};
  std::thread interface_thread([&] {
    serve_interface(objects, *shared, stop);
    interface_stopped.store(true);
  });
  objects.announce();
  std::printf("orvixsim: ready: shared-memory simulator, pid %u, namespace '%s'\n",
              platform::process_id(), platform::namespaced("").c_str());
  std::fflush(stdout);
  platform::report_ready_in_background();

  channel.serve(stop, interface_stopped);

  objects.withdraw();
  interface_thread.join();
  return 0;
}

}  // namespace orvixsim
