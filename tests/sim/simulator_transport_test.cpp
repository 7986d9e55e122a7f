// The library's simulator connection against orvixsim's shared-memory front,
// each test with its own simulator namespace and an empty device folder, so
// that the driver's first device is missing and the simulator answers.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "dedoda.h"
#include "platform/named_event.h"
#include "platform/named_mutex.h"
#include "platform/object_names.h"
#include "platform/process.h"
#include "platform/shared_lock.h"
#include "platform/shared_section.h"
#include "support/scoped_env.h"
#include "support/sim_answers.h"
#include "support/process_state.h"
#include "support/sim_process.h"
#include "support/temp_dir.h"
#include "transport/device.h"
#include "handle/handle.h"
#include "transport/interface/simulator_connection.h"
#include "transport/interface/simulator_device.h"
#include "protocol/simulator_extension.h"
#include "transport/extension/simulator_extension.h"
#include "transport/interface/simulator_limits.h"
#include "transport/interface/simulator_transport.h"
#include "protocol/driver_records.h"

namespace {

namespace sim = kx::simulator;
namespace wire = kx::wire;
using namespace std::chrono_literals;

using kxtest::ScopedEnv;

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The simulator's names (kind of object, name) in the current namespace.
struct SimulatorName {
  const char* kind;
  const char* name;
};
constexpr SimulatorName kSimulatorNames[] = {
    {"section", sim::kMapName},
    {"section", sim::kStatusMapName},
    {"event", sim::kHostToDeviceTriggerName},
    {"event", sim::kHostToDeviceReadyName},
    {"mutex", sim::kHostToDeviceMutexName},
    {"event", sim::kDeviceToHostTriggerName},
    {"event", sim::kDeviceToHostReadyName},
    {"mutex", sim::kDeviceToHostMutexName},
    {"lock", sim::kMapName},
};

// Removes what a simulator killed by a test left behind.
void remove_leftovers() {
  for (const SimulatorName& n : kSimulatorNames)
    unlink(platform::shared_object_path(n.kind, n.name).c_str());
}

kxtest::SimOptions simulator(std::vector<std::string> boards = {}) {
  kxtest::SimOptions options;
  options.device_front = false;
  options.boards = std::move(boards);
  return options;
}

kx::sys::SimulatorConnection* connection_of(kx_handle* kx) {
  EXPECT_TRUE(kx::sys::is_simulator(kx->device));
  return kx::sys::simulator_connection_of(kx->device);
}

bool uses_fast_channel(kx_handle* kx) {
  const kx::sys::SimulatorConnection* connection = kx::sys::simulator_connection_of(kx->device);
  return connection != nullptr && connection->extension != nullptr &&
         connection->extension->fast_channel_joined();
}

int query(kx_handle* kx, int code, int* value) { return kx_query(kx, code, 0, value); }

// A query record sent through kx_driver_request; answers the call's result
// and leaves the record for inspection.
int raw_query(kx_handle* kx, wire::morvantex_query& record) {
  record = {};
  record.header.size = sizeof record;
  record.header.magic = wire::kRecordMagic;
  record.query = KX_QUERY_DEVTYPE;
  return kx_driver_request(kx, KX_QUERY_REQUEST, &record);
}

// Waits for a process that must end on its own; false when it did not.
bool ended_with(pid_t pid, int want_status, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return false;
    }
    std::this_thread::sleep_for(5ms);
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == want_status;
}

class SimulatorTransportTest : public ::testing::Test {
 protected:
  // The setup string alone decides which board opens.
  ScopedEnv no_morvantex_{"MORVANTEX", nullptr};
  ScopedEnv no_kaltrix_{"KALTRIX_CMD", nullptr};
  kxtest::TempDir scratch_;
  ScopedEnv debug_output_{"KX_DEBUG_OUTPUT", (scratch_.path() + "/debug.txt").c_str()};

  std::string debug_text() const { return read_file(scratch_.path() + "/debug.txt"); }

  void TearDown() override {
    kx::sys::simulator_set_wait_limits(kx::sys::kSimulatorMutexLimitMs,
                                       kx::sys::kSimulatorReadyLimitMs);
    kx::sys::simulator_set_extension_enabled(true);
  }
};

// The same tests through the interface alone (as a client of another maker
// speaks it: the system's events and mutex) and through our extension's fast
// channel.
enum class Path { interface_only, extension };

class SimulatorPaths : public SimulatorTransportTest, public ::testing::WithParamInterface<Path> {
 protected:
  void SetUp() override { kx::sys::simulator_set_extension_enabled(GetParam() == Path::extension); }
};

INSTANTIATE_TEST_SUITE_P(Both, SimulatorPaths,
                         ::testing::Values(Path::interface_only, Path::extension),
                         [](const ::testing::TestParamInfo<Path>& param) {
                           return param.param == Path::extension ? "Extension" : "InterfaceOnly";
                         });

// The lock that serialises the messages of the path under test: the
// host-to-device mutex, or the fast channel's lock.
class MessageLock {
 public:
  explicit MessageLock(Path path) {
    if (path == Path::interface_only) {
      mutex_ = platform::NamedMutex::open(sim::kHostToDeviceMutexName);
    } else {
      map_ = platform::SharedSection::open(sim::kMapName);
      if (map_)
        lock_ =
            platform::SharedLock::open(sim::channel_of(map_->data()).lock(), sim::kChannelLockName);
    }
  }
  bool opened() const { return mutex_ || lock_; }
  platform::WaitResult wait(int ms) { return mutex_ ? mutex_->wait(ms) : lock_->wait(ms); }
  void release() { mutex_ ? mutex_->release() : lock_->release(); }

 private:
  std::unique_ptr<platform::NamedMutex> mutex_;
  std::unique_ptr<platform::SharedSection> map_;
  std::unique_ptr<platform::SharedLock> lock_;
};

TEST_P(SimulatorPaths, EmptySetupOpensTheSimulatorAndQueriesReachTheBoard) {
  kxtest::SimProcess server(simulator({"serial=4242,driver=2.9.3.0,trace=1"}));
  ASSERT_TRUE(server.ready());

  kx_handle* kx = nullptr;
  ASSERT_EQ(kx_openex(&kx, "", 1, 0, 0, 99999), KX_OK);
  ASSERT_NE(kx, nullptr);
  EXPECT_TRUE(kx::sys::is_simulator(kx->device));
  EXPECT_EQ(uses_fast_channel(kx), GetParam() == Path::extension);
  // The open request's reply came through the simulator.
  EXPECT_NE(kx->ticket, 0u);
  EXPECT_EQ(kx->traceflags, 1u);
  EXPECT_EQ(kx->driverversion, 0x00020903u);

  int value = 0;
  EXPECT_EQ(query(kx, KX_QUERY_DEVTYPE, &value), KX_OK);
  EXPECT_EQ(value, KX_DEVTYPE_ORVIX);
  EXPECT_EQ(query(kx, KX_QUERY_SERIALNUMBER, &value), KX_OK);
  EXPECT_EQ(value, 4242);

  // After a request that went through, the record is whole again.
  wire::morvantex_query record{};
  EXPECT_EQ(raw_query(kx, record), KX_OK);
  EXPECT_EQ(record.header.magic, wire::kRecordMagic);
  EXPECT_EQ(record.header.size, sizeof record);

  kx_version version{};
  EXPECT_EQ(kx_version_status(kx, &version, sizeof version, 0, 0, 0), KX_OK);
  EXPECT_NE(version.name[0], '\0');
  EXPECT_EQ(kx_close(kx), KX_OK);
  EXPECT_EQ(debug_text(), "");
}

TEST_P(SimulatorPaths, FlashProgrammingAndReadBackGoThroughTheSimulator) {
  kxtest::SimProcess server(simulator());
  ASSERT_TRUE(server.ready());
  kx_handle* kx = kx_open(nullptr);
  ASSERT_NE(kx, nullptr);

  constexpr std::int32_t kRegion = 2;
  std::vector<std::uint32_t> image(wire::kFlashRegionSize / 4);
  for (std::size_t i = 0; i < image.size(); ++i)
    image[i] = static_cast<std::uint32_t>(i * 2654435761u);
  char label[wire::kFlashLabelSize] = "test image 1.2.3";

  wire::morvantex_flash_program program{};
  program.header.size = sizeof program;
  program.header.magic = wire::kRecordMagic;
  const auto image_address = reinterpret_cast<std::uintptr_t>(image.data());
  const auto label_address = reinterpret_cast<std::uintptr_t>(label);
  program.image_low = wire::address_low(image_address);
  program.image_high = wire::address_high(image_address);
  program.label_low = wire::address_low(label_address);
  program.label_high = wire::address_high(label_address);
  program.image_size = wire::kFlashRegionSize;
  program.command = wire::kFlashProgramCommand;
  program.region = kRegion;
  program.package_version = 0x1D010020;
  program.flag = wire::kFlashProgramFlag;
  ASSERT_EQ(kx_driver_request(kx, KX_FLASH_PROGRAM_REQUEST, &program), KX_OK);

  // Every 4099th word and the last verified one, one request each.
  std::vector<std::size_t> words;
  for (std::size_t w = 0; w < wire::kFlashVerifyLength / 4; w += 4099) words.push_back(w);
  words.push_back(wire::kFlashVerifyLength / 4 - 1);
  for (std::size_t w : words) {
    wire::morvantex_debug_flash_read read{};
    read.header.size = sizeof read;
    read.header.magic = wire::kRecordMagic;
    read.subcommand = wire::kDebugReadFlash;
    read.offset = static_cast<std::uint32_t>(kRegion * wire::kFlashRegionSize + w * 4);
    ASSERT_EQ(kx_driver_request(kx, KX_DEBUG_REQUEST, &read), KX_OK) << "word " << w;
    ASSERT_EQ(read.value, image[w]) << "word " << w;
  }
  EXPECT_EQ(kx_close(kx), KX_OK);
}

// A record put into the channel arrives whole, whatever its size against the
// part that shares the turn word's line, and nothing beyond it is written.
TEST(ChannelRecord, PutRecordCopiesExactlyTheRecordAroundTheTurnLine) {
  const std::uint32_t line = sim::kRecordBytesOnTurnLine;
  for (const std::uint32_t size : {0u, 1u, line - 1, line, line + 1, line + 16, 300u}) {
    std::vector<unsigned char> from(size);
    for (std::uint32_t i = 0; i < size; ++i) from[i] = static_cast<unsigned char>(i * 7 + 1);
    std::vector<unsigned char> area(size + 64, 0xEE);
    // Half of the old contents already match, as a repeated request leaves them.
    for (std::uint32_t i = 0; i < size; i += 2) area[i] = from[i];
    sim::put_record(area.data(), from.data(), size);
    EXPECT_TRUE(std::equal(from.begin(), from.end(), area.begin())) << "size " << size;
    EXPECT_TRUE(
        std::all_of(area.begin() + size, area.end(), [](unsigned char b) { return b == 0xEE; }))
        << "size " << size;
  }
}

TEST_F(SimulatorTransportTest, OnlyIndexZeroOfTheDriverFamilyReachesTheSimulator) {
  kxtest::SimProcess server(simulator());
  ASSERT_TRUE(server.ready());
  struct Case {
    int variant;
    int index;
  };
  for (const Case c : {Case{0, 1}, Case{0, -1}, Case{1, 0}, Case{0, 7}}) {
    kx::sys::SimulatorConnection* connection = kx::sys::simulator_open(c.variant, c.index);
    EXPECT_EQ(connection, nullptr) << "variant " << c.variant << " index " << c.index;
    kx::sys::simulator_close(connection);
  }
  // Through the device wrappers: an "X" after the family name means -1.
  EXPECT_EQ(kx::sys::device_open("\\\\.\\QMXDriverX0"), nullptr);
  EXPECT_EQ(kx::sys::device_open("\\\\.\\NyxaroRAW0"), nullptr);
  // Index 0 is the simulator, so the second board does not exist.
  kx_handle* kx = nullptr;
  EXPECT_EQ(kx_openex(&kx, "PCI,card:1", 1, 0, 0, 99999), KX_ERROR_DEVICENOTFOUND);
  EXPECT_EQ(kx, nullptr);
  EXPECT_EQ(debug_text(), "");
}

TEST_F(SimulatorTransportTest, NoLiveSimulatorGivesTheDeviceErrorAndNoReport) {
  struct Case {
    const char* what;
    bool leave_objects_behind;
  };
  for (const Case c : {Case{"nothing there", false}, Case{"objects of a killed simulator", true}}) {
    kxtest::TempDir devices;
    const std::string name_space = kxtest::unique_namespace();
    ScopedEnv ns("KX_SIM_NAMESPACE", name_space.c_str());
    ScopedEnv dir("KX_DEVICE_DIR", devices.path().c_str());
    std::unique_ptr<kxtest::SimProcess> server;
    if (c.leave_objects_behind) {
      server = std::make_unique<kxtest::SimProcess>(simulator());
      ASSERT_TRUE(server->ready()) << c.what;
      server->signal(SIGKILL);
      ASSERT_TRUE(platform::SharedSection::open(sim::kMapName))
          << c.what << ": the objects should remain";
    }
    // The killed simulator's namespace (set by SimProcess) is still in effect.
    kx_handle* kx = nullptr;
    EXPECT_EQ(kx_openex(&kx, "", 1, 0, 0, 99999), KX_ERROR_DEVICENOTFOUND) << c.what;
    EXPECT_EQ(kx, nullptr) << c.what;
    EXPECT_EQ(debug_text(), "") << c.what;
    if (c.leave_objects_behind) remove_leftovers();
  }
}

TEST_F(SimulatorTransportTest, MissingSimulatorObjectIsReported) {
  const std::string name_space = kxtest::unique_namespace();
  ScopedEnv ns("KX_SIM_NAMESPACE", name_space.c_str());
  // A simulator that announces nothing (as one of another maker), with every
  // object but the last mutex.
  auto map = platform::SharedSection::create(sim::kMapName, sim::kMapSize);
  auto status = platform::SharedSection::create(sim::kStatusMapName, 4096);
  auto d2h_trigger = platform::NamedEvent::create(sim::kDeviceToHostTriggerName, true, false);
  auto d2h_ready = platform::NamedEvent::create(sim::kDeviceToHostReadyName, true, false);
  auto d2h_mutex = platform::NamedMutex::create(sim::kDeviceToHostMutexName, false);
  auto h2d_trigger = platform::NamedEvent::create(sim::kHostToDeviceTriggerName, true, false);
  auto h2d_ready = platform::NamedEvent::create(sim::kHostToDeviceReadyName, true, false);
  ASSERT_TRUE(map && status && d2h_trigger && d2h_ready && d2h_mutex && h2d_trigger && h2d_ready);

  EXPECT_EQ(kx::sys::simulator_open(0, 0), nullptr);
  EXPECT_NE(debug_text().find("simulator_driver_open: Failed to open host2device mutex, gle=2"),
            std::string::npos)
      << debug_text();
}

TEST_F(SimulatorTransportTest, RecordSizeLimitOfAMessage) {
  kxtest::SimProcess server(simulator());
  ASSERT_TRUE(server.ready());
  kx_handle* kx = kx_open("");
  ASSERT_NE(kx, nullptr);
  kx::sys::SimulatorConnection* connection = connection_of(kx);
  struct Case {
    std::uint32_t size;
    bool post;
    int want_answer;
  };
  const Case cases[] = {
      {sim::kMaxRecordSize, false, 0},
      {sim::kMaxRecordSize + 1, false, KX_ERROR_BUFFERSIZE},
      {sim::kMaxRecordSize + 1, true, KX_ERROR_BUFFERSIZE},
      {0x7FFFFFF0u, false, KX_ERROR_BUFFERSIZE},
  };
  std::vector<std::uint32_t> record(sim::kMaxRecordSize / 4 + 16);
  for (const Case& c : cases) {
    std::fill(record.begin(), record.end(), 0u);
    record[0] = c.size;
    record[1] = kx->ticket;
    record[2] = KX_QUERY_REQUEST;
    record[4] = KX_QUERY_DEVTYPE;
    const int answer = c.post ? kx::sys::simulator_post(connection, record.data())
                              : kx::sys::simulator_io_control(connection, record.data());
    EXPECT_EQ(answer, c.want_answer) << "size " << c.size << (c.post ? " post" : "");
    // The status word says the same: a refused record never reads as done.
    EXPECT_EQ(static_cast<int>(record[3]), c.want_answer) << "size " << c.size;
    if (c.want_answer == 0) {
      EXPECT_EQ(static_cast<int>(record[6]), KX_DEVTYPE_ORVIX);
    }
  }
  EXPECT_EQ(kx_close(kx), KX_OK);
}

TEST_F(SimulatorTransportTest, MemoryWindowMapIsTheStatusSectionWithoutAMessage) {
  kxtest::SimProcess server(simulator());
  ASSERT_TRUE(server.ready());
  kx_handle* kx = kx_open("");
  ASSERT_NE(kx, nullptr);

  // Sub-command 6 is answered by the connection itself, even with the
  // simulator stopped.
  server.signal(SIGSTOP);
  wire::morvantex_window window{};
  window.header.size = sizeof window;
  window.header.magic = wire::kRecordMagic;
  window.header.code = KX_WINDOW_REQUEST;
  window.subcommand = wire::kWindowMap;
  window.size = -1;
  EXPECT_EQ(kx::sys::simulator_io_control(connection_of(kx), &window), 0);
  EXPECT_EQ(window.header.status, KX_OK);
  EXPECT_EQ(static_cast<std::size_t>(window.size), sim::kStatusMapSize);
  auto* mapped = reinterpret_cast<unsigned char*>(
      static_cast<std::uintptr_t>(wire::join_address(window.address_low, window.address_high)));
  ASSERT_NE(mapped, nullptr);
  window.subcommand = wire::kWindowUnmap;
  EXPECT_EQ(kx::sys::simulator_io_control(connection_of(kx), &window), 0);
  server.signal(SIGCONT);

  // Through the window calls: the address points into the status section.
  auto status = platform::SharedSection::open(sim::kStatusMapName);
  ASSERT_TRUE(status);
  const std::uint32_t pattern = 0xC0FFEE11;
  std::memcpy(static_cast<unsigned char*>(status->data()) + 8192, &pattern, sizeof pattern);
  ASSERT_EQ(kx_window_attach(kx, 0, 0, 1), KX_OK);
  uintptr_t address = 0;
  ASSERT_EQ(kx_window_address(kx, 8192, &address), KX_OK);
  std::uint32_t seen = 0;
  std::memcpy(&seen, reinterpret_cast<const void*>(address), sizeof seen);
  EXPECT_EQ(seen, pattern);
  EXPECT_EQ(kx_window_address(kx, static_cast<int>(sim::kStatusMapSize) + 1, &address),
            KX_ERROR_PARAMETER);
  EXPECT_EQ(kx_window_detach(kx, 0, 0, 1), KX_OK);
  EXPECT_EQ(kx_close(kx), KX_OK);
}

TEST_F(SimulatorTransportTest, TransfersMoveBytesThroughTheBoardMemory) {
  kxtest::SimProcess server(simulator());
  ASSERT_TRUE(server.ready());
  kx_handle* kx = kx_open("");
  ASSERT_NE(kx, nullptr);
  kx::sys::SimulatorConnection* connection = connection_of(kx);
  std::vector<unsigned char> out(65536), in(65536);
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<unsigned char>(i ^ (i >> 8));
  EXPECT_EQ(kx::sys::simulator_transfer(connection, false, out.data(), 65536, 0, 0x1000), KX_OK);
  EXPECT_EQ(kx::sys::simulator_transfer(connection, true, in.data(), 65536, 0, 0x1000), KX_OK);
  EXPECT_EQ(in, out);
  // Outside the board's memory: refused by the simulator.
  EXPECT_EQ(kx::sys::simulator_transfer(connection, true, in.data(), 16, 1, 0), KX_ERROR_PARAMETER);

  // The posted form (request 77) carries the same transfer in its record.
  std::fill(in.begin(), in.end(), 0);
  wire::morvantex_transfer record{};
  record.header.size = sizeof record;
  record.header.magic = kx->ticket;
  record.header.code = 77;
  const auto address = reinterpret_cast<std::uintptr_t>(in.data());
  record.buffer_low = wire::address_low(address);
  record.buffer_high = wire::address_high(address);
  record.count = 4096;
  record.read = 1;
  record.offset_low = 0x1000;
  EXPECT_EQ(kx::sys::simulator_post(connection, &record), KX_OK);
  EXPECT_TRUE(std::equal(in.begin(), in.begin() + 4096, out.begin()));
  EXPECT_EQ(kx_close(kx), KX_OK);
}

TEST_F(SimulatorTransportTest, SimulatorKilledMidRequestEndsItWithATransferError) {
  kxtest::SimProcess server(simulator());
  ASSERT_TRUE(server.ready());
  kx_handle* kx = kx_open("");
  ASSERT_NE(kx, nullptr);

  server.signal(SIGSTOP);
  ASSERT_TRUE(kxtest::wait_until_stopped(server.pid()));
  std::atomic<pid_t> asker{0};
  auto pending = std::async(std::launch::async, [kx, &asker] {
    asker = kxtest::current_thread_id();
    wire::morvantex_query record{};
    const int result = raw_query(kx, record);
    return std::make_pair(result, record.header.status);
  });
  // The kill comes once the request waits for its answer, asleep.
  while (asker.load() == 0) std::this_thread::yield();
  EXPECT_TRUE(kxtest::wait_until_thread_sleeps(asker.load()));
  server.signal(SIGKILL);
  ASSERT_EQ(pending.wait_for(20s), std::future_status::ready);
  const auto [result, status] = pending.get();
  EXPECT_EQ(result, KX_ERROR_TRANSFER);
  EXPECT_EQ(status, KX_ERROR_TRANSFER);

  // Later requests fail at once rather than at the time limit.
  int value = 0;
  EXPECT_EQ(query(kx, KX_QUERY_DEVTYPE, &value), KX_ERROR_TRANSFER);
  EXPECT_EQ(kx_close(kx), KX_OK);
  remove_leftovers();
}

TEST_P(SimulatorPaths, MutexLeftByADeadHolderIsAbandonedAndTheNextMessageGoesOn) {
  kxtest::SimProcess server(simulator());
  ASSERT_TRUE(server.ready());
  kx_handle* kx = kx_open("");
  ASSERT_NE(kx, nullptr);
  kx::sys::SimulatorConnection* connection = connection_of(kx);

  // A process that takes the messages' lock and ends holding it.
  auto die_holding_the_mutex = [] {
    const pid_t child = fork();
    if (child == 0) {
      MessageLock lock(GetParam());
      _exit(lock.opened() && lock.wait(5000) == platform::WaitResult::signaled ? 0 : 1);
    }
    return ended_with(child, 0, 10s);
  };

  // An I/O control goes on after "abandoned".
  ASSERT_TRUE(die_holding_the_mutex());
  int value = 0;
  EXPECT_EQ(query(kx, KX_QUERY_DEVTYPE, &value), KX_OK);
  EXPECT_EQ(value, KX_DEVTYPE_ORVIX);

  // A transfer does not, and says so; the one after it goes through.
  ASSERT_TRUE(die_holding_the_mutex());
  unsigned char bytes[16] = {1, 2, 3};
  EXPECT_EQ(kx::sys::simulator_transfer(connection, false, bytes, sizeof bytes, 0, 0),
            KX_ERROR_TRANSFER);
  EXPECT_EQ(kx::sys::simulator_transfer(connection, false, bytes, sizeof bytes, 0, 0), KX_OK);
  EXPECT_EQ(kx_close(kx), KX_OK);
}

TEST_P(SimulatorPaths, MessageNotSentOrNotAnsweredIsNeverReportedAsDone) {
  kxtest::SimProcess server(simulator());
  ASSERT_TRUE(server.ready());
  kx_handle* kx = kx_open("");
  ASSERT_NE(kx, nullptr);
  kx::sys::SimulatorConnection* connection = connection_of(kx);
  kx::sys::simulator_set_wait_limits(300, 300);

  struct Case {
    const char* what;
    bool hold_mutex;  // else: the simulator is stopped
  };
  for (const Case c :
       {Case{"mutex held by another thread", true}, Case{"simulator stopped", false}}) {
    // A fast-channel lock that is not had in time sends the message through
    // the interface instead (AHolderOfTheFastChannelThatStopped...).
    if (c.hold_mutex && GetParam() == Path::extension) continue;
    std::promise<void> release;
    std::promise<void> taken;
    std::thread holder;
    if (c.hold_mutex) {
      holder = std::thread([&] {
        MessageLock lock(GetParam());
        const bool held = lock.opened() && lock.wait(5000) == platform::WaitResult::signaled;
        taken.set_value();
        release.get_future().wait();
        if (held) lock.release();
      });
      taken.get_future().wait();
    } else {
      server.signal(SIGSTOP);
      ASSERT_TRUE(kxtest::wait_until_stopped(server.pid()));
    }

    wire::morvantex_query record{};
    EXPECT_EQ(raw_query(kx, record), KX_ERROR_TRANSFER) << c.what;
    EXPECT_EQ(record.header.status, KX_ERROR_TRANSFER) << c.what;
    EXPECT_EQ(record.value, 0) << c.what;
    // The board's memory holds zeros there; a read carried out after all
    // would show.
    unsigned char bytes[16];
    std::memset(bytes, 0x5A, sizeof bytes);
    EXPECT_EQ(kx::sys::simulator_transfer(connection, true, bytes, sizeof bytes, 0, 0),
              KX_ERROR_TRANSFER)
        << c.what;

    if (c.hold_mutex) {
      release.set_value();
      holder.join();
    } else {
      std::uint32_t answered = 0;
      ASSERT_TRUE(kxtest::answered_so_far(answered));
      server.signal(SIGCONT);
      // The simulator answers what it found waiting (the query given up
      // above), not the read that was never sent.
      EXPECT_TRUE(kxtest::wait_for_answers_past(answered, 1, 20000)) << c.what;
    }
    EXPECT_EQ(bytes[0], 0x5A) << c.what;
    EXPECT_EQ(bytes[15], 0x5A) << c.what;
    int value = 0;
    EXPECT_EQ(query(kx, KX_QUERY_DEVTYPE, &value), KX_OK) << c.what << ": afterwards";
  }
  EXPECT_EQ(kx_close(kx), KX_OK);
}

TEST_F(SimulatorTransportTest,
       AHolderOfTheFastChannelThatStoppedCostsOneLimitThenTheInterfaceCarriesAll) {
  kxtest::SimProcess server(simulator());
  ASSERT_TRUE(server.ready());
  kx_handle* kx = kx_open("");
  ASSERT_NE(kx, nullptr);
  kx::sys::SimulatorConnection* connection = connection_of(kx);
  ASSERT_TRUE(uses_fast_channel(kx)) << "the simulator offers its fast channel";
  const auto* extension =
      static_cast<const kx::sys::SimulatorExtension*>(connection->extension.get());
  kx::sys::simulator_set_wait_limits(300, 300);

  // Another client takes the channel's lock and is stopped holding it.
  const pid_t holder = fork();
  if (holder == 0) {
    MessageLock lock(Path::extension);
    if (!lock.opened() || lock.wait(5000) != platform::WaitResult::signaled) _exit(1);
    raise(SIGSTOP);
    _exit(0);
  }
  ASSERT_TRUE(kxtest::wait_until_stopped(holder));

  // Every message is answered, the first after one lock limit; the
  // connection gave the channel up, so the others wait for no lock limit.
  for (int i = 0; i < 3; ++i) {
    int value = 0;
    EXPECT_EQ(query(kx, KX_QUERY_DEVTYPE, &value), KX_OK) << i;
    EXPECT_EQ(value, KX_DEVTYPE_ORVIX) << i;
    EXPECT_TRUE(extension->channel_given_up.load()) << i;
  }
  unsigned char bytes[16];
  std::memset(bytes, 0x5A, sizeof bytes);
  EXPECT_EQ(kx::sys::simulator_transfer(connection, true, bytes, sizeof bytes, 0, 0), KX_OK);
  EXPECT_EQ(bytes[0], 0) << "the board's memory, read through the interface";

  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  EXPECT_EQ(kx_close(kx), KX_OK);
}

TEST_F(SimulatorTransportTest, AnInterfaceClientAndAFastClientAtOnceEachGetTheirOwnReplies) {
  kxtest::SimProcess server(simulator({"serial=777"}));
  ASSERT_TRUE(server.ready());
  constexpr int kQueries = 2000;
  // Each client asks its own question, so a reply that reached the wrong
  // client shows as a wrong value.
  auto run_client = [](bool extension, int query_code, int want) {
    kx::sys::simulator_set_extension_enabled(extension);
    kx_handle* kx = kx_open("");
    if (kx == nullptr) return 10;
    const bool fast = uses_fast_channel(kx);
    if (fast != extension) return 13;
    int value = 0;
    for (int i = 0; i < kQueries; ++i) {
      if (kx_query(kx, query_code, 0, &value) != KX_OK || value != want) return 11;
    }
    return kx_close(kx) == KX_OK ? 0 : 12;
  };
  const pid_t other = fork();
  if (other == 0) _exit(run_client(false, KX_QUERY_DEVTYPE, KX_DEVTYPE_ORVIX));
  EXPECT_EQ(run_client(true, KX_QUERY_SERIALNUMBER, 777), 0);
  EXPECT_TRUE(ended_with(other, 0, 60s));
}

TEST_F(SimulatorTransportTest, TwoClientsAtOnceAndInTurn) {
  kxtest::SimProcess server(simulator({"serial=777"}));
  ASSERT_TRUE(server.ready());
  constexpr int kQueries = 3000;
  auto run_client = [] {
    kx_handle* kx = kx_open("");
    if (kx == nullptr) return 10;
    int value = 0;
    for (int i = 0; i < kQueries; ++i) {
      if (kx_query(kx, KX_QUERY_SERIALNUMBER, 0, &value) != KX_OK || value != 777) return 11;
    }
    return kx_close(kx) == KX_OK ? 0 : 12;
  };
  // The other client is a separate process, started before this process
  // connects (one connection per process).
  const pid_t other = fork();
  if (other == 0) _exit(run_client());
  EXPECT_EQ(run_client(), 0);
  EXPECT_TRUE(ended_with(other, 0, 60s));
  // In turn: a new connection after the close.
  EXPECT_EQ(run_client(), 0);
}

// The simulator front owns the names of its namespace: a second one is
// refused while the first lives, objects left by a killed one are replaced,
// and a stop by signal removes every name.
TEST_F(SimulatorTransportTest, SimulatorOwnsItsNamesAndRemovesThemAtTheEnd) {
  auto first = std::make_unique<kxtest::SimProcess>(simulator());
  ASSERT_TRUE(first->ready());
  kxtest::SimOptions same = simulator();
  same.name_space = first->sim_namespace();
  {
    kxtest::SimProcess second(same);
    EXPECT_FALSE(second.ready());
    const int status = second.stop();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << "status " << status;
  }

  first->signal(SIGKILL);
  first.reset();
  kxtest::SimProcess successor(same);
  ASSERT_TRUE(successor.ready());
  kx_handle* kx = kx_open("");
  ASSERT_NE(kx, nullptr);
  EXPECT_EQ(kx_close(kx), KX_OK);

  for (const SimulatorName& n : kSimulatorNames) {
    EXPECT_EQ(access(platform::shared_object_path(n.kind, n.name).c_str(), F_OK), 0)
        << n.kind << " " << n.name;
  }
  const int status = successor.stop();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  for (const SimulatorName& n : kSimulatorNames) {
    EXPECT_NE(access(platform::shared_object_path(n.kind, n.name).c_str(), F_OK), 0)
        << n.kind << " " << n.name;
  }
}

}  // namespace
