// The library's side of the shared-memory board simulator: the connection
// (two named sections and six named objects) and the routing of every
// operation on it into a message.
//
// A message goes through the fast channel when the simulator announced our
// extension and the record fits, otherwise through the interface's own
// exchange, which every simulator answers (transport/interface/simulator_connection.h).
//
// Time limits: the mutex (or channel lock) wait gives up after
// kSimulatorMutexLimitMs (65 s) and the answer wait after
// kSimulatorReadyLimitMs (30 s; both in transport/interface/simulator_limits.h), except that
// the answer to a request that the board takes long over by nature (flash
// programming, the flash information refresh; transport/answer_limits.h) is waited
// for as long as the simulator lives. A simulator that announces itself is
// watched: both waits look at its process every kLivenessSliceMs, so one
// that died is noticed within about a second, not at the limit. One that
// announces nothing cannot be watched, so there even a slow request's wait
// ends, after kSimulatorSlowAnswerCapMs.
//
// A message that was not sent (mutex not taken) or not answered ends with
// KX_ERROR_TRANSFER; for a request record that code is also written into the
// record's status word, so nothing that was not done reads as done.
#include "transport/interface/simulator_transport.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "dedoda.h"
#include "platform/last_error.h"
#include "platform/object_names.h"
#include "platform/process.h"
#include "transport/answer_limits.h"
#include "transport/interface/simulator_connection.h"
#include "transport/interface/simulator_limits.h"
#include "trace/trace.h"
#include "protocol/driver_records.h"

namespace kx::sys {

namespace sim = kx::simulator;

namespace {
// Time limits of the two waits of a message exchange (see the file comment).
std::atomic<int> g_mutex_limit_ms{kSimulatorMutexLimitMs};
std::atomic<int> g_ready_limit_ms{kSimulatorReadyLimitMs};
// Whether a client may use the extension that a simulator announces.
std::atomic<bool> g_extension_enabled{true};
}  // namespace

void simulator_set_wait_limits(int mutex_limit_ms, int ready_limit_ms) {
  g_mutex_limit_ms.store(std::max(1, mutex_limit_ms));
  g_ready_limit_ms.store(std::max(1, ready_limit_ms));
}

void simulator_set_extension_enabled(bool enabled) { g_extension_enabled.store(enabled); }

int simulator_mutex_limit_ms() { return g_mutex_limit_ms.load(std::memory_order_relaxed); }
int simulator_ready_limit_ms() { return g_ready_limit_ms.load(std::memory_order_relaxed); }

int simulator_answer_limit_ms(const SimulatorConnection& c, const Message& m) {
  const int ordinary = simulator_ready_limit_ms();
  if (m.record == nullptr) return ordinary;
  const int limit = answer_limit_ms(m.record, ordinary);
  if (limit == kNoAnswerLimit && c.extension == nullptr)
    return std::max(ordinary, kSimulatorSlowAnswerCapMs);
  return limit;
}

int take_reply(SimulatorConnection& c, const Message& m, const unsigned char* header,
               const unsigned char* record, int result) {
  if (m.record != nullptr) {
    std::memcpy(m.record, record, m.size);
    kx::wire::set_word_at(m.record, 0, m.size);
    return 0;
  }
  if (m.command == sim::kCommandOpen && result == 0) {
    c.ticket = sim::load_word(header, sim::kTicketOffset);
    c.unit.store(-1, std::memory_order_relaxed);
  }
  return result;
}

namespace {

void store_status(void* record, std::int32_t status) {
  kx::wire::set_word_at(record, 12, static_cast<std::uint32_t>(status));
}

// Sends a message the fastest way the simulator offers.
int exchange(SimulatorConnection& c, const Message& m) {
  if (c.extension != nullptr && c.extension->carries(m)) return c.extension->exchange(c, m);
  return plain_exchange(c, m);
}

int exchange(SimulatorConnection& c, std::uint32_t command, MutexRule rule) {
  Message m;
  m.command = command;
  m.rule = rule;
  return exchange(c, m);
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
  Message m;
  m.command = sim::kCommandIoControl;
  m.rule = rule;
  m.record = record;
  m.size = size;
  const int answer = exchange(c, m);
  if (answer != 0) store_status(record, answer);
  return answer;
}

// The memory-window sub-commands that the connection answers itself: the
// mapped window is the status section. Answers true when it was one of them.
bool answer_window_locally(const SimulatorConnection& c, void* record, std::uint32_t size) {
  if (kx::wire::word_at(record, 8) != kx::wire::kWindowRequest ||
      size < sizeof(kx::wire::morvantex_window)) {
    return false;
  }
  const std::uint32_t subcommand =
      kx::wire::word_at(record, offsetof(kx::wire::morvantex_window, subcommand));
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
  c.extension.reset();
  c.host_to_device_trigger.reset();
  c.host_to_device_ready.reset();
  c.host_to_device_mutex.reset();
  c.device_to_host_trigger.reset();
  c.device_to_host_ready.reset();
  c.device_to_host_mutex.reset();
  c.status_view = nullptr;
  c.status_map.reset();
  c.host_to_device_area = nullptr;
  c.map.reset();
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
  // A namespace too long for the names is a setting to mend: said once per
  // open, since no simulator can be found under it.
  std::string too_long;
  if (!platform::namespace_fits(too_long)) {
    kx::trace::report_error("simulator_driver_open: %s\n", too_long.c_str());
    simulator_close(c);
    return nullptr;
  }
  // No section, or one that no live simulator stands behind: no simulator
  // runs, and that is not worth a report.
  c->map = platform::SharedSection::open(sim::kMapName);
  bool stale = true;
  if (c->map) c->extension = read_announced_extension(c->map->data(), c->map->size(), &stale);
  if (stale) {
    simulator_close(c);
    return nullptr;
  }
  if (!open_objects(*c)) {
    simulator_close(c);
    return nullptr;
  }
  c->host_to_device_area = static_cast<unsigned char*>(c->map->data()) + sim::kHostToDeviceOffset;
  if (c->extension != nullptr && g_extension_enabled.load()) c->extension->join_fast_channel();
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
  if (kx::wire::word_at(record, 8) == kx::wire::kOpenRequest &&
      size >= sizeof(kx::wire::morvantex_open)) {
    const auto status = static_cast<std::int32_t>(kx::wire::word_at(record, 12));
    if (status != 0 && status != kx::wire::kStatusCompletedLater) return status;
    const std::uint32_t ticket =
        kx::wire::word_at(record, offsetof(kx::wire::morvantex_open, ticket));
    connection->unit.store(static_cast<std::int32_t>((ticket >> 24) & 0xF),
                           std::memory_order_relaxed);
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
  const int answer = simulator_transfer(
      connection, request.read != 0, reinterpret_cast<void*>(static_cast<std::uintptr_t>(address)),
      request.count, request.offset_high, request.offset_low);
  if (answer != 0) store_status(record, answer);
  return answer;
}

int simulator_transfer(SimulatorConnection* connection, bool read, void* buffer,
                       std::uint32_t count, std::uint32_t offset_high, std::uint32_t offset_low) {
  TransferArgs args;
  args.address = reinterpret_cast<std::uintptr_t>(buffer);
  args.count = count;
  args.offset_high = offset_high;
  args.offset_low = offset_low;
  Message m;
  m.command = read ? sim::kCommandRead : sim::kCommandWrite;
  m.rule = MutexRule::signaled_only;
  m.transfer = &args;
  return exchange(*connection, m);
}

}  // namespace kx::sys
