// The library's side of the shared-memory board simulator.
//
// Every operation on a simulator connection is one message in the
// host-to-device area (layout in sys/simulator_layout.h), serialised across
// threads and processes by the host-to-device mutex and answered through the
// trigger / ready event pair.
//
// Time limits: the mutex wait gives up after kSimulatorMutexLimitMs (65 s)
// and the ready wait after kSimulatorReadyLimitMs (30 s; both in
// sys/simulator_limits.h), except that the answer to a request that the
// board takes long over by nature (flash programming, the flash information
// refresh; sys/answer_limits.h) is waited for as long as the simulator lives.
// Both waits look at the simulator's
// process every kLivenessSliceMs, so a simulator that died is noticed within
// about a second, not at the limit.
//
// A message that was not sent (mutex not taken) or not answered (ready event
// not seen) ends with KX_ERROR_TRANSFER; for a request record that code is
// also written into the record's status word, so nothing that was not done
// reads as done.
#include "sys/simulator_transport.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <new>

#include "dedoda.h"
#include "platform/last_error.h"
#include "platform/named_event.h"
#include "platform/named_mutex.h"
#include "platform/process.h"
#include "platform/shared_section.h"
#include "sys/answer_limits.h"
#include "sys/simulator_layout.h"
#include "sys/simulator_limits.h"
#include "trace/trace.h"
#include "wire/kx_wire.h"

namespace kx::sys {

namespace sim = kx::simulator;

// How often a wait looks at the simulator's process.
inline constexpr int kLivenessSliceMs = 100;

namespace {
// Time limits of the two waits of a message exchange (see the file comment).
std::atomic<int> g_mutex_limit_ms{kSimulatorMutexLimitMs};
std::atomic<int> g_ready_limit_ms{kSimulatorReadyLimitMs};
}  // namespace

void simulator_set_wait_limits(int mutex_limit_ms, int ready_limit_ms) {
  g_mutex_limit_ms.store(std::max(1, mutex_limit_ms));
  g_ready_limit_ms.store(std::max(1, ready_limit_ms));
}

struct SimulatorConnection {
  int in_use = 0;
  std::uint32_t ticket = 0;
  int variant = 0;
  int index = 0;
  std::atomic<std::int32_t> unit{0};
  std::int32_t reserved = 0;

  std::unique_ptr<platform::SharedSection> map;
  std::unique_ptr<platform::SharedSection> status_map;
  unsigned char* status_view = nullptr;
  std::uint32_t status_size = 0;

  std::unique_ptr<platform::NamedEvent> host_to_device_trigger;
  std::unique_ptr<platform::NamedEvent> host_to_device_ready;
  std::unique_ptr<platform::NamedMutex> host_to_device_mutex;
  unsigned char* host_to_device_area = nullptr;
  std::uint32_t host_to_device_size = 0;

  std::unique_ptr<platform::NamedEvent> device_to_host_trigger;
  std::unique_ptr<platform::NamedEvent> device_to_host_ready;
  std::unique_ptr<platform::NamedMutex> device_to_host_mutex;
  unsigned char* device_to_host_area = nullptr;
  std::uint32_t device_to_host_size = 0;

  // The simulator process, from its presence block.
  std::uint32_t simulator_pid = 0;
  std::uint64_t simulator_stamp = 0;
};

namespace {

// Which mutex results let a message go on.
enum class MutexRule {
  signaled_or_abandoned,  // 'O', 'C' and the 'I' of the I/O control
  signaled_only,          // 'R', 'W' and the 'I' of the post
};

// A read or write: where the host's bytes are and where they go on the device.
struct TransferArgs {
  std::uint64_t address = 0;
  std::uint32_t count = 0;
  std::uint32_t offset_high = 0;
  std::uint32_t offset_low = 0;
};

bool simulator_alive(const SimulatorConnection& c) {
  if (!platform::process_alive(c.simulator_pid)) return false;
  // A process that took over the id after the simulator died is not it.
  return c.simulator_stamp == 0 || platform::process_start_stamp(c.simulator_pid) == c.simulator_stamp;
}

// Waits in slices (`wait_slice(ms)` waits on the object), checking the
// simulator between them. Returns the object's result, or `failed` when the
// limit ran out or the simulator is gone. The first slice returns at once
// when the object is already signaled (the fast path spins inside the
// platform wait).
template <typename WaitSlice>
platform::WaitResult wait_for_simulator(const SimulatorConnection& c, WaitSlice wait_slice, int limit_ms) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(limit_ms);
  for (;;) {
    platform::WaitResult result = wait_slice(kLivenessSliceMs);
    if (result != platform::WaitResult::timeout) return result;
    if (!simulator_alive(c)) {
      platform::set_last_error(platform::kErrorDeviceGone);
      return platform::WaitResult::failed;
    }
    if (limit_ms != kNoAnswerLimit && Clock::now() >= deadline) {
      platform::set_last_error(platform::kErrorTimeout);
      return platform::WaitResult::timeout;
    }
  }
}

void store_status(void* record, std::int32_t status) {
  kx::wire::set_word_at(record, 12, static_cast<std::uint32_t>(status));
}

// The ready event stays set from one answered message to the next; found
// reset, it means the last message was never answered: its sender died or
// gave up, and the simulator may still be working on it. Writing the area
// now would mix this message with that late answer, or take the late answer
// for this message's reply, so the late answer is waited for first (up to
// the ready limit) unless the simulator's progress words show that no
// message is in its hands (the sender died before it set the trigger).
// Answers false when the simulator still holds the last message at the
// limit, or is gone: then nothing is sent.
bool no_message_in_flight(const SimulatorConnection& c) {
  if (c.host_to_device_trigger->wait(0) == platform::WaitResult::signaled) return false;
  std::atomic_thread_fence(std::memory_order_seq_cst);
  const sim::Progress* progress = sim::progress_of(c.map->data());
  const std::uint32_t answered = progress->answered.load(std::memory_order_seq_cst);
  return progress->taken.load(std::memory_order_seq_cst) == answered;
}

bool last_message_settled(const SimulatorConnection& c) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(g_ready_limit_ms.load(std::memory_order_relaxed));
  for (;;) {
    if (c.host_to_device_ready->wait(0) == platform::WaitResult::signaled) return true;
    if (no_message_in_flight(c)) return true;
    if (c.host_to_device_ready->wait(kLivenessSliceMs) == platform::WaitResult::signaled) return true;
    if (!simulator_alive(c) || Clock::now() >= deadline) return false;
  }
}

// One message exchange (see the file comment). `record` / `size`: the
// request record of an 'I' message; `transfer`: the arguments of 'R' / 'W'.
// Answers 0 when the simulator answered (for 'I' the record holds the reply),
// the simulator's result for 'O', 'C', 'R' and 'W', or KX_ERROR_TRANSFER
// when the message was not sent or not answered.
int exchange(SimulatorConnection& c, std::uint32_t command, MutexRule rule, void* record = nullptr,
             std::uint32_t size = 0, const TransferArgs* transfer = nullptr) {
  platform::NamedMutex& mutex = *c.host_to_device_mutex;
  const platform::WaitResult taken = wait_for_simulator(
      c, [&](int ms) { return mutex.wait(ms); }, g_mutex_limit_ms.load(std::memory_order_relaxed));
  const bool owned = taken == platform::WaitResult::signaled || taken == platform::WaitResult::abandoned;
  if (!owned) return KX_ERROR_TRANSFER;
  if (taken == platform::WaitResult::abandoned && rule == MutexRule::signaled_only) {
    // The ownership came with the wait; hand it back untouched.
    mutex.release();
    return KX_ERROR_TRANSFER;
  }
  if (!last_message_settled(c)) {
    mutex.release();
    return KX_ERROR_TRANSFER;
  }

  unsigned char* area = c.host_to_device_area;
  // Header words that already hold their value are left alone: from one
  // request to the next they rarely change, and a line that only the
  // simulator reads need not travel back and forth between the processors.
  auto put = [area](std::size_t offset, std::uint32_t value) {
    if (sim::load_word(area, offset) != value) sim::store_word(area, offset, value);
  };
  put(sim::kCommandOffset, command);
  put(sim::kProcessIdOffset, platform::process_id());
  put(sim::kThreadIdOffset, platform::thread_id());
  put(sim::kTicketOffset, c.ticket);
  put(sim::kUnitOffset, static_cast<std::uint32_t>(c.unit.load(std::memory_order_relaxed)));
  put(sim::kReservedOffset, static_cast<std::uint32_t>(c.reserved));
  // 'I' answers in the record's status word; the others in the result word.
  if (record != nullptr) {
    std::memcpy(area + sim::kRecordOffset, record, size);
  } else {
    sim::store_word(area, sim::kResultOffset, KX_ERROR_TRANSFER);
  }
  if (transfer != nullptr) {
    sim::store_word(area, sim::kAddressHighOffset, kx::wire::address_high(transfer->address));
    sim::store_word(area, sim::kAddressLowOffset, kx::wire::address_low(transfer->address));
    sim::store_word(area, sim::kCountOffset, transfer->count);
    sim::store_word(area, sim::kDeviceOffsetHighOffset, transfer->offset_high);
    sim::store_word(area, sim::kDeviceOffsetLowOffset, transfer->offset_low);
  }

  // A request that the board takes long over by nature is waited for as
  // long as the simulator lives (sys/answer_limits.h).
  const int ready_limit_ms = record != nullptr
                                 ? answer_limit_ms(record, g_ready_limit_ms.load(std::memory_order_relaxed))
                                 : g_ready_limit_ms.load(std::memory_order_relaxed);
  c.host_to_device_ready->reset();
  c.host_to_device_trigger->set();
  const bool answered =
      wait_for_simulator(
          c,
          // The simulator sets the ready event and waits on the trigger.
          [&](int ms) { return c.host_to_device_ready->wait(ms, *c.host_to_device_trigger); },
          ready_limit_ms) == platform::WaitResult::signaled;

  int answer = KX_ERROR_TRANSFER;
  if (!answered) {
    // A simulator that hangs and resumes later must not carry out this
    // message after we gave up on it (a read would write into a buffer that
    // may be gone by then): leave it a message it refuses.
    sim::store_word(area, sim::kCommandOffset, 0);
  }
  if (answered) {
    if (record != nullptr) {
      // The reply comes back with the length that was sent; the caller's
      // size word stays as the caller wrote it.
      std::memcpy(record, area + sim::kRecordOffset, size);
      kx::wire::set_word_at(record, 0, size);
      answer = 0;
    } else {
      answer = static_cast<int>(sim::load_word(area, sim::kResultOffset));
      if (command == sim::kCommandOpen && answer == 0) {
        c.ticket = sim::load_word(area, sim::kTicketOffset);
        c.unit.store(-1, std::memory_order_relaxed);
      }
    }
  }
  mutex.release();
  return answer;
}

// Size word of a record, checked against what a message can carry. Answers 0
// or KX_ERROR_BUFFERSIZE (also written into a record large enough to hold a
// status word).
int check_record_size(void* record, std::uint32_t* size) {
  *size = kx::wire::word_at(record, 0);
  if (*size > sim::kMaxRecordSize) {
    store_status(record, KX_ERROR_BUFFERSIZE);
    return KX_ERROR_BUFFERSIZE;
  }
  if (*size < sim::kMinRecordSize) return KX_ERROR_BUFFERSIZE;
  return 0;
}

// An 'I' message; on failure the record's status word says so too.
int io_message(SimulatorConnection& c, void* record, std::uint32_t size, MutexRule rule) {
  const int answer = exchange(c, sim::kCommandIoControl, rule, record, size);
  if (answer != 0) store_status(record, answer);
  return answer;
}

// The memory-window sub-commands that the connection answers itself: the
// mapped window is the status section. Answers true when it was one of them.
bool answer_window_locally(const SimulatorConnection& c, void* record, std::uint32_t size) {
  if (kx::wire::word_at(record, 8) != kx::wire::kWindowRequest || size < sizeof(kx::wire::morvantex_window)) {
    return false;
  }
  const std::uint32_t subcommand = kx::wire::word_at(record, offsetof(kx::wire::morvantex_window, subcommand));
  if (subcommand == kx::wire::kWindowUnmap) {
    store_status(record, KX_OK);
    return true;
  }
  if (subcommand == kx::wire::kWindowMap) {
    const auto address = reinterpret_cast<std::uintptr_t>(c.status_view);
    kx::wire::set_word_at(record, offsetof(kx::wire::morvantex_window, address_low),
                          kx::wire::address_low(address));
    kx::wire::set_word_at(record, offsetof(kx::wire::morvantex_window, address_high),
                          kx::wire::address_high(address));
    kx::wire::set_word_at(record, offsetof(kx::wire::morvantex_window, size), c.status_size);
    store_status(record, KX_OK);
    return true;
  }
  return false;
}

void release_objects(SimulatorConnection& c) {
  c.host_to_device_trigger.reset();
  c.host_to_device_ready.reset();
  c.host_to_device_mutex.reset();
  c.device_to_host_trigger.reset();
  c.device_to_host_ready.reset();
  c.device_to_host_mutex.reset();
  c.status_view = nullptr;
  c.status_map.reset();
  c.host_to_device_area = nullptr;
  c.device_to_host_area = nullptr;
  c.map.reset();
}

// Reads the presence block; false when no live simulator stands behind the
// section (objects left behind by one that crashed, or one still starting).
bool read_presence(SimulatorConnection& c) {
  sim::Presence presence;
  std::memcpy(&presence, static_cast<const unsigned char*>(c.map->data()) + sim::kPresenceOffset,
              sizeof presence);
  if (presence.magic != sim::kPresenceMagic || presence.pid == 0) return false;
  c.simulator_pid = presence.pid;
  c.simulator_stamp = presence.stamp;
  return simulator_alive(c);
}

// Opens one named object; on failure shows the report naming `what`.
template <typename Object>
bool open_object(std::unique_ptr<Object>& into, const char* name, const char* what) {
  into = Object::open(name);
  if (into) return true;
  kx::trace::report_error("simulator_driver_open: Failed to open %s, gle=%d\n", what,
                          static_cast<int>(platform::last_error()));
  return false;
}

// Opens the remaining objects in their fixed order; the first failure shows
// its report and makes the open fail.
bool open_objects(SimulatorConnection& c) {
  using platform::NamedEvent;
  using platform::NamedMutex;
  if (c.map->size() < sim::kMapSize) {
    platform::set_last_error(platform::kErrorInvalidParameter);
    kx::trace::report_error("simulator_driver_open: Failed to map mapping, gle=%d\n",
                            static_cast<int>(platform::last_error()));
    return false;
  }
  c.status_map = platform::SharedSection::open(sim::kStatusMapName);
  if (!c.status_map) {
    kx::trace::report_error("simulator_driver_open: Failed to create status mapping, gle=%d\n",
                            static_cast<int>(platform::last_error()));
    return false;
  }
  c.status_view = static_cast<unsigned char*>(c.status_map->data());
  if (c.status_map->size() == 0 || c.status_map->size() > 0xFFFFFFFFu) {
    platform::set_last_error(platform::kErrorInvalidParameter);
    kx::trace::report_error("simulator_driver_open: VirtualQuery to statusmap, gle=%d\n",
                            static_cast<int>(platform::last_error()));
    return false;
  }
  c.status_size = static_cast<std::uint32_t>(c.status_map->size());
  return open_object<NamedEvent>(c.device_to_host_trigger, sim::kDeviceToHostTriggerName,
                                 "device2host eventtrigger") &&
         open_object<NamedEvent>(c.device_to_host_ready, sim::kDeviceToHostReadyName,
                                 "device2host eventinuse") &&
         open_object<NamedMutex>(c.device_to_host_mutex, sim::kDeviceToHostMutexName,
                                 "device2host mutex") &&
         open_object<NamedEvent>(c.host_to_device_trigger, sim::kHostToDeviceTriggerName,
                                 "host2device eventtrigger") &&
         open_object<NamedEvent>(c.host_to_device_ready, sim::kHostToDeviceReadyName,
                                 "host2device eventready") &&
         open_object<NamedMutex>(c.host_to_device_mutex, sim::kHostToDeviceMutexName,
                                 "host2device mutex");
}

}  // namespace

SimulatorConnection* simulator_open(int variant, int index) {
  auto* c = new (std::nothrow) SimulatorConnection;
  if (c == nullptr) return nullptr;
  // Only variant 0 with index 0 reaches the simulator.
  if (variant != 0 || index != 0) {
    simulator_close(c);
    return nullptr;
  }
  // No section, or one that no live simulator stands behind: no simulator
  // runs, and that is not worth a report.
  c->map = platform::SharedSection::open(sim::kMapName);
  if (!c->map || c->map->size() < sizeof(sim::Presence) || !read_presence(*c)) {
    simulator_close(c);
    return nullptr;
  }
  if (!open_objects(*c)) {
    simulator_close(c);
    return nullptr;
  }
  auto* view = static_cast<unsigned char*>(c->map->data());
  c->host_to_device_area = view + sim::kHostToDeviceOffset;
  c->host_to_device_size = static_cast<std::uint32_t>(sim::kAreaSize);
  c->device_to_host_area = view + sim::kDeviceToHostOffset;
  c->device_to_host_size = static_cast<std::uint32_t>(sim::kAreaSize);
  c->variant = variant;
  c->index = index;
  c->in_use = 1;
  // A simulator that does not answer the open is no simulator to talk to.
  if (exchange(*c, sim::kCommandOpen, MutexRule::signaled_or_abandoned) != 0) {
    release_objects(*c);
    simulator_close(c);
    return nullptr;
  }
  return c;
}

void simulator_close(SimulatorConnection* connection) {
  if (connection == nullptr) return;
  SimulatorConnection& c = *connection;
  if (c.host_to_device_area != nullptr && c.host_to_device_trigger && c.host_to_device_ready &&
      c.host_to_device_mutex) {
    exchange(c, sim::kCommandClose, MutexRule::signaled_or_abandoned);
  }
  release_objects(c);
  delete connection;
}

int simulator_io_control(SimulatorConnection* connection, void* record) {
  std::uint32_t size = 0;
  if (int refused = check_record_size(record, &size)) return refused;
  if (answer_window_locally(*connection, record, size)) return 0;
  const int answer = io_message(*connection, record, size, MutexRule::signaled_or_abandoned);
  if (answer != 0) return answer;
  if (kx::wire::word_at(record, 8) == kx::wire::kOpenRequest && size >= sizeof(kx::wire::morvantex_open)) {
    const auto status = static_cast<std::int32_t>(kx::wire::word_at(record, 12));
    if (status != 0 && status != kx::wire::kStatusCompletedLater) return status;
    const std::uint32_t ticket = kx::wire::word_at(record, offsetof(kx::wire::morvantex_open, ticket));
    connection->unit.store(static_cast<std::int32_t>((ticket >> 24) & 0xF), std::memory_order_relaxed);
  }
  return 0;
}

int simulator_post(SimulatorConnection* connection, void* record) {
  std::uint32_t size = 0;
  if (int refused = check_record_size(record, &size)) return refused;
  if (kx::wire::word_at(record, 8) != kx::wire::kTransferRequest) {
    return io_message(*connection, record, size, MutexRule::signaled_only);
  }
  if (size < sizeof(kx::wire::morvantex_transfer)) {
    store_status(record, KX_ERROR_BUFFERSIZE);
    return KX_ERROR_BUFFERSIZE;
  }
  kx::wire::morvantex_transfer request;
  std::memcpy(&request, record, sizeof request);
  const auto address = kx::wire::join_address(request.buffer_low, request.buffer_high);
  const int answer = simulator_transfer(connection, request.read != 0,
                                        reinterpret_cast<void*>(static_cast<std::uintptr_t>(address)),
                                        request.count, request.offset_high, request.offset_low);
  if (answer != 0) store_status(record, answer);
  return answer;
}

int simulator_transfer(SimulatorConnection* connection, bool read, void* buffer, std::uint32_t count,
                       std::uint32_t offset_high, std::uint32_t offset_low) {
  TransferArgs args;
  args.address = reinterpret_cast<std::uintptr_t>(buffer);
  args.count = count;
  args.offset_high = offset_high;
  args.offset_low = offset_low;
  return exchange(*connection, read ? sim::kCommandRead : sim::kCommandWrite, MutexRule::signaled_only,
                  nullptr, 0, &args);
}

}  // namespace kx::sys
