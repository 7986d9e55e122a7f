// The shared-memory simulator front: owns the simulator's names for its
// namespace, publishes the two sections and six named objects, and answers
// each trigger by handling the message in the host-to-device area.
//
// Only one simulator serves a namespace: it holds the platform's instance
// claim on its names for as long as it runs (the claim goes with the
// process, so a crashed simulator never blocks the next one), and replaces
// whatever objects a crashed simulator left behind.
#include "orvixsim/simulator_front.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "board/board.h"
#include "orvixsim/simulator_messages.h"
#include "orvixsim/work_wait.h"
#include "platform/instance_lock.h"
#include "platform/last_error.h"
#include "platform/named_event.h"
#include "platform/named_mutex.h"
#include "platform/object_names.h"
#include "platform/process.h"
#include "platform/shared_section.h"
#include "sys/simulator_layout.h"

namespace orvixsim {
namespace {

namespace sim = kx::simulator;

// How long one wait for a trigger lasts before the loop looks at the stop
// flag and for clients that died.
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
  // resets its trigger when it takes a message, the client its ready event
  // before it sends one. The host-to-device ready event starts set, as it
  // stays after every answer: no message waits for one (a client finds it
  // reset only when the last message was never answered).
  bool create(std::string& failed) {
    using platform::NamedEvent;
    using platform::NamedMutex;
    using platform::SharedSection;
    auto made = [&](const char* name, bool ok) {
      if (!ok) failed = name;
      return ok;
    };
    return made(sim::kStatusMapName,
                (status_map = SharedSection::create(sim::kStatusMapName, sim::kStatusMapSize)) != nullptr) &&
           made(sim::kMapName, (map = SharedSection::create(sim::kMapName, sim::kMapSize)) != nullptr) &&
           made(sim::kDeviceToHostTriggerName,
                (device_to_host_trigger = NamedEvent::create(sim::kDeviceToHostTriggerName, true, false)) != nullptr) &&
           made(sim::kDeviceToHostReadyName,
                (device_to_host_ready = NamedEvent::create(sim::kDeviceToHostReadyName, true, false)) != nullptr) &&
           made(sim::kDeviceToHostMutexName,
                (device_to_host_mutex = NamedMutex::create(sim::kDeviceToHostMutexName, false)) != nullptr) &&
           made(sim::kHostToDeviceTriggerName,
                (host_to_device_trigger = NamedEvent::create(sim::kHostToDeviceTriggerName, true, false)) != nullptr) &&
           made(sim::kHostToDeviceReadyName,
                (host_to_device_ready = NamedEvent::create(sim::kHostToDeviceReadyName, true, true)) != nullptr) &&
           made(sim::kHostToDeviceMutexName,
                (host_to_device_mutex = NamedMutex::create(sim::kHostToDeviceMutexName, false)) != nullptr);
  }

  sim::Presence* presence() const {
    return reinterpret_cast<sim::Presence*>(static_cast<unsigned char*>(map->data()) + sim::kPresenceOffset);
  }

  // Makes the simulator visible to clients: id and stamp first, magic last.
  void publish() const {
    sim::Presence* p = presence();
    p->pid = platform::process_id();
    p->stamp = platform::process_start_stamp(p->pid);
    std::atomic_thread_fence(std::memory_order_release);
    p->magic = sim::kPresenceMagic;
  }

  void withdraw() const {
    presence()->magic = 0;
    std::atomic_thread_fence(std::memory_order_release);
  }
};

}  // namespace

int run_simulator_front(board::Board& board, const std::atomic<bool>& stop) {
  std::string error;
  bool held_elsewhere = false;
  const auto lock = platform::InstanceLock::acquire(sim::kMapName, held_elsewhere, error);
  if (!lock) {
    if (held_elsewhere) error = "another simulator already serves this namespace ('" + platform::namespaced("") + "')";
    std::fprintf(stderr, "orvixsim: %s\n", error.c_str());
    return 1;
  }
  Objects objects;
  if (!objects.create(error)) {
    std::fprintf(stderr, "orvixsim: cannot create the simulator object %s%s (error %u)\n",
                 platform::namespaced("").c_str(), error.c_str(), platform::last_error());
    return 1;
  }
  auto messages = std::make_unique<SimulatorMessages>(board);
  unsigned char* area = static_cast<unsigned char*>(objects.map->data()) + sim::kHostToDeviceOffset;

  objects.publish();
  std::printf("orvixsim: ready: shared-memory simulator, pid %u, namespace '%s'\n", platform::process_id(),
              platform::namespaced("").c_str());
  std::fflush(stdout);

  sim::Progress* progress = sim::progress_of(objects.map->data());
  int idle_slices = 0;
  while (!stop.load()) {
    // The client sets the trigger and waits on the ready event.
    const platform::WaitResult result =
        objects.host_to_device_trigger->wait(kIdleSliceMs, *objects.host_to_device_ready);
    if (result == platform::WaitResult::failed) {
      std::fprintf(stderr, "orvixsim: waiting for a message failed\n");
      break;
    }
    if (result != platform::WaitResult::signaled) {
      // About once a second, end the connections of clients that died.
      if (++idle_slices >= 10) {
        idle_slices = 0;
        messages->forget_dead_clients();
      }
      continue;
    }
    // Counted taken before the trigger is reset and answered after the ready
    // event is set (see sim::Progress).
    progress->taken.fetch_add(1, std::memory_order_seq_cst);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    objects.host_to_device_trigger->reset();
    messages->answer(area);
    wait_for_board_work(board, area, stop);
    objects.host_to_device_ready->set();
    progress->answered.fetch_add(1, std::memory_order_seq_cst);
  }

  objects.withdraw();
  return 0;
}

}  // namespace orvixsim
