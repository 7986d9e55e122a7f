// Faults with real processes: the simulator (either front) killed or stopped
// in the middle of an upgrade or a request, a client killed while it holds
// the host-to-device mutex, and the flash across a simulator restart.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <random>
#include <vector>
#include <string>

#include "dedoda.h"
#include "fault_support.h"
#include "load_clients.h"
#include "platform/device.h"
#include "platform/named_mutex.h"
#include "support/process_state.h"
#include "support/sim_answers.h"
#include "support/sim_process.h"
#include "support/temp_dir.h"
#include "protocol/simulator_interface.h"
#include "transport/interface/simulator_limits.h"
#include "protocol/driver_records.h"

namespace {

using kxtest::BackgroundUpdater;
using kxtest::SimProcess;
using kxtest::TempDir;
namespace wire = kx::wire;
using Clock = std::chrono::steady_clock;

// Time limits of the runs; the machine may be slow and busy.
constexpr int kUpgradeRunMs = 1500000;
constexpr int kProgressWaitMs = 600000;
// How soon after the simulator died the updater must have ended.
constexpr double kEndAfterDeathMs = 60000;

std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++count;
  return count;
}

// Enter for every wait after a failed region, and then some.
const std::string kYesThenEnters = "y\n" + std::string(16, '\n');

// Reads `reads` pattern words at random offsets; answers how many failed or
// were wrong, and describes the first.
long checked_pattern_reads(kx_handle* kx, int reads, unsigned seed, std::string& first) {
  std::mt19937 random(seed);
  long bad = 0;
  for (int i = 0; i < reads; ++i) {
    const std::uint32_t offset =
        (static_cast<std::uint32_t>(random()) % (wire::kFlashVerifyLength / 4)) * 4;
    std::uint32_t word = 0;
    const int result = kxtest::read_flash_word(
        kx, kxtest::kPatternRegion * wire::kFlashRegionSize + offset, &word);
    if (result == KX_OK && word == kxtest::pattern_word(offset)) continue;
    if (bad++ == 0) {
      char text[160];
      std::snprintf(text, sizeof text, "read at 0x%08x: result %d, word 0x%08x, wanted 0x%08x",
                    offset, result, word, kxtest::pattern_word(offset));
      first = text;
    }
  }
  return bad;
}

// ---- the simulator dies while the updater reads a region back ----

TEST(SimulatorKilled, DuringReadBackTheUpdaterReportsAndGoesOnWithinSeconds) {
  for (const bool device : {false, true}) {
    SCOPED_TRACE(kxtest::front_name(device));
    TempDir dir;
    const std::string log = dir.path() + "/board.log";
    SimProcess sim(
        kxtest::front_options(device, {kxtest::persistent_board(dir.path() + "/flash.bin", log)}));
    ASSERT_TRUE(sim.ready());
    BackgroundUpdater updater(kYesThenEnters, kUpgradeRunMs);
    // The board logs a region once it is written, before it answers; the
    // read-back follows. The kill waits for the read-back itself: a
    // thousand answers of the shared-memory simulator past the log line, or
    // on the device front a read request a thousand words into region 1.
    ASSERT_TRUE(kxtest::wait_for_text(log, "programmed region 1", kProgressWaitMs));
    if (device) {
      ASSERT_TRUE(kxtest::wait_for_device_flash_read(
          sim.device_dir() + "/QMXDriver0", wire::kFlashRegionSize + 4000, kProgressWaitMs));
    } else {
      ASSERT_TRUE(kxtest::wait_for_more_answers(1000, kProgressWaitMs));
    }
    sim.signal(SIGKILL);
    const auto killed = Clock::now();
    const kxtest::RunResult& run = updater.join();
    const double after_death_ms = kxtest::elapsed_ms(killed);
    sim.stop();
    kxtest::remove_leftover_objects(sim.sim_namespace());

    ASSERT_FALSE(run.timed_out) << run.out;
    EXPECT_LT(after_death_ms, kEndAfterDeathMs) << run.out;
    std::printf("[ info     ] %s: orvixup ended %.0f ms after the simulator died\n",
                kxtest::front_name(device), after_death_ms);
    // Region 1's read-back fails with a transport error, then every other
    // region is still attempted (and fails), each with its operator wait.
    EXPECT_NE(run.out.find("MVX_DEBUG_R_FLASH failed for offset:"), std::string::npos) << run.out;
    EXPECT_EQ(count_of(run.out, "Programming 10 "), 5u) << run.out;
    EXPECT_EQ(count_of(run.out, "program: res="), 5u) << run.out;
    EXPECT_NE(run.out.find("Checking versions after upgrade"), std::string::npos) << run.out;
    EXPECT_EQ(run.exit_code, 1) << run.out;
  }
}

// ---- a client dies while it holds the host-to-device mutex ----

// Takes the simulator's host-to-device mutex in a child process, tells the
// parent, and waits to be killed.
pid_t child_holding_the_mutex() {
  int ready[2];
  if (pipe(ready) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    auto mutex = platform::NamedMutex::open(kx::simulator::kHostToDeviceMutexName);
    const bool owned = mutex && mutex->wait(5000) == platform::WaitResult::signaled;
    const char byte = owned ? 'y' : 'n';
    (void)!write(ready[1], &byte, 1);
    for (;;) pause();
  }
  close(ready[1]);
  pollfd p{ready[0], POLLIN, 0};
  char byte = 'n';
  if (poll(&p, 1, 20000) != 1 || read(ready[0], &byte, 1) != 1 || byte != 'y') {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(ready[0]);
    return -1;
  }
  close(ready[0]);
  return child;
}

// A client that sends flash reads without end, to be killed at a random moment.
pid_t busy_client() {
  const pid_t child = fork();
  if (child == 0) {
    kx_handle* kx = kx_open("PCI,card:0");
    if (kx == nullptr) _exit(2);
    std::string ignored;
    for (unsigned seed = 1;; ++seed) checked_pattern_reads(kx, 1000, seed, ignored);
  }
  return child;
}

TEST(ClientKilled, HoldingTheMutexTheNextClientGoesOnAfterAbandoned) {
  SimProcess sim(kxtest::front_options(false, {"serial=1000"}));
  ASSERT_TRUE(sim.ready());
  ASSERT_EQ(kxtest::program_pattern(0), KX_OK);

  // A process takes the mutex and is killed with it.
  const pid_t holder = child_holding_the_mutex();
  ASSERT_GT(holder, 0) << "the child could not take the mutex";
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  const auto start = Clock::now();
  kx_handle* kx = kx_open("PCI,card:0");
  ASSERT_NE(kx, nullptr);
  int serial = 0;
  EXPECT_EQ(kx_query(kx, KX_QUERY_SERIALNUMBER, 0, &serial), KX_OK);
  EXPECT_EQ(serial, 1000);
  EXPECT_LT(kxtest::elapsed_ms(start), 10000.0);
  kx_close(kx);

  // Real clients killed at random moments of their requests: most of the
  // time they hold the mutex. Every later request is answered with its own
  // reply.
  std::mt19937 random(4711);
  for (int round = 0; round < 25; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const pid_t client = busy_client();
    ASSERT_GT(client, 0);
    usleep(20000 + static_cast<useconds_t>(random() % 30000));
    kill(client, SIGKILL);
    waitpid(client, nullptr, 0);
    kx = kx_open("PCI,card:0");
    ASSERT_NE(kx, nullptr);
    std::string first;
    EXPECT_EQ(checked_pattern_reads(kx, 500, static_cast<unsigned>(round + 100), first), 0)
        << first;
    kx_close(kx);
  }
}

// A client that ends in the middle of its message exchange, holding the
// mutex: right after it triggered a long message (programming a whole
// region), which the simulator is still working on when the next client gets
// the abandoned mutex; or between resetting the ready event and setting the
// trigger, so that no answer will ever come. The next client must get the
// reply to its own request, not the late answer to the abandoned one, and
// must not wait for an answer that cannot come.
TEST(ClientKilled, MidExchangeTheNextClientGetsItsOwnReplyWithoutDelay) {
  SimProcess sim(kxtest::front_options(false, {"serial=1000"}));
  ASSERT_TRUE(sim.ready());
  kxtest::RawSimulatorClient raw;
  ASSERT_TRUE(raw.open());
  std::vector<unsigned char> image(wire::kFlashRegionSize, 0xAB);
  wire::morvantex_flash_program program{};
  program.header = {sizeof program, wire::kRecordMagic, wire::kFlashProgramRequest, 0};
  const auto address = reinterpret_cast<std::uintptr_t>(image.data());
  program.image_low = wire::address_low(address);
  program.image_high = wire::address_high(address);
  program.image_size = wire::kFlashRegionSize;
  program.command = wire::kFlashProgramCommand;
  program.region = kxtest::kPatternRegion;
  program.flag = wire::kFlashProgramFlag;

  struct Case {
    const char* what;
    std::function<bool()> leave;
  };
  const Case cases[] = {
      {"ended right after triggering a programming message",
       [&] {
         return raw.trigger_and_leave('I', [&](unsigned char* area) {
           std::memcpy(area + kx::simulator::kRecordOffset, &program, sizeof program);
         });
       }},
      {"ended between resetting the ready event and setting the trigger",
       [&] { return raw.reset_ready_and_leave(); }},
  };
  kx_handle* kx = kx_open("PCI,card:0");
  ASSERT_NE(kx, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int wrong = 0;
    std::string first;
    double slowest_ms = 0;
    for (int round = 0; round < 20; ++round) {
      bool left = false;
      std::thread([&] { left = c.leave(); }).join();  // the thread ends holding the mutex
      ASSERT_TRUE(left);
      const auto start = Clock::now();
      for (int i = 0; i < 3; ++i) {
        int serial = 0;
        const int result = kx_query(kx, KX_QUERY_SERIALNUMBER, 0, &serial);
        if (result == KX_OK && serial == 1000) continue;
        if (wrong++ == 0) {
          first = "round " + std::to_string(round) + ": result " + std::to_string(result) +
                  ", serial " + std::to_string(serial);
        }
      }
      slowest_ms = std::max(slowest_ms, kxtest::elapsed_ms(start));
    }
    EXPECT_EQ(wrong, 0) << first;
    // Far below the 30 s ready limit that waiting for an answer that never
    // comes would cost.
    EXPECT_LT(slowest_ms, 15000.0);
  }
  kx_close(kx);
  raw.close();
}

// ---- the simulator stops answering (SIGSTOP) ----

TEST(SimulatorStopped, TheDocumentedLimitEndsTheWaitAndLaterRepliesAreTheirOwn) {
  struct Case {
    bool device;
    int limit_ms;  // the front's documented limit for an unanswered request
  };
  const Case cases[] = {{false, kx::sys::kSimulatorReadyLimitMs},
                        {true, platform::kDeviceAnswerLimitMs}};
  for (const Case& c : cases) {
    SCOPED_TRACE(kxtest::front_name(c.device));
    SimProcess sim(kxtest::front_options(c.device, {"serial=1000"}));
    ASSERT_TRUE(sim.ready());
    ASSERT_EQ(kxtest::program_pattern(0), KX_OK);
    kx_handle* kx = kx_open("PCI,card:0");
    ASSERT_NE(kx, nullptr);

    sim.signal(SIGSTOP);
    ASSERT_TRUE(kxtest::wait_until_stopped(sim.pid())) << "the simulator did not stop";
    const auto start = Clock::now();
    int serial = 0;
    const int result = kx_query(kx, KX_QUERY_SERIALNUMBER, 0, &serial);
    const double waited_ms = kxtest::elapsed_ms(start);
    sim.signal(SIGCONT);
    EXPECT_NE(result, KX_OK);
    std::printf("[ info     ] %s: the stopped request ended with %d after %.0f ms\n",
                kxtest::front_name(c.device), result, waited_ms);
    EXPECT_GE(waited_ms, c.limit_ms * 0.9);
    EXPECT_LT(waited_ms, c.limit_ms + 30000.0);

    // Once it runs again, the unanswered request's late reply is not taken
    // for the reply of a later one.
    std::string first;
    EXPECT_EQ(checked_pattern_reads(kx, 2000, 7, first), 0) << first;
    EXPECT_EQ(kx_query(kx, KX_QUERY_SERIALNUMBER, 0, &serial), KX_OK);
    EXPECT_EQ(serial, 1000);
    kx_close(kx);
  }
}

// ---- killed while programming; repaired; kept across a restart ----

std::string orvixup_path() { return kxtest::program_path("ORVIXUP_PATH"); }

// The bytes of flash region `region` in a flash file's contents.
std::string region_of(const std::string& flash, int region) {
  const std::size_t size = wire::kFlashRegionSize;
  return flash.size() < (static_cast<std::size_t>(region) + 1) * size
             ? std::string()
             : flash.substr(static_cast<std::size_t>(region) * size, size);
}

// Waits until the first bytes of `region` in the flash file differ from
// `old` (the board has begun to write it).
bool wait_for_region_write(const std::string& flash, int region, const std::string& old,
                           int timeout_ms) {
  const auto start = Clock::now();
  const std::size_t probe = 65536;
  std::vector<char> now(probe);
  while (kxtest::elapsed_ms(start) < timeout_ms) {
    FILE* file = std::fopen(flash.c_str(), "rb");
    if (file != nullptr) {
      const bool read =
          std::fseek(file, static_cast<long>(region) * static_cast<long>(wire::kFlashRegionSize),
                     SEEK_SET) == 0 &&
          std::fread(now.data(), 1, probe, file) == probe;
      std::fclose(file);
      if (read && std::memcmp(now.data(), old.data(), probe) != 0) return true;
    }
    usleep(500);
  }
  return false;
}

// Writes `bytes` into the flash file at `offset`, as an interrupted write leaves them.
bool write_into(const std::string& flash, std::size_t offset, const unsigned char* bytes,
                std::size_t count) {
  FILE* file = std::fopen(flash.c_str(), "r+b");
  if (file == nullptr) return false;
  const bool ok = std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0 &&
                  std::fwrite(bytes, 1, count, file) == count;
  return std::fclose(file) == 0 && ok;
}

TEST(SimulatorKilled, WhileProgrammingTheDamageIsFoundAndAFreshUpgradeRepairsItForGood) {
  TempDir dir;
  const std::string flash = dir.path() + "/flash.bin";
  const std::string log = dir.path() + "/board.log";
  const std::string board = kxtest::persistent_board(flash, log);
  const std::size_t region_bytes = wire::kFlashRegionSize;
  std::string before;  // the flash file as the board came

  {
    SCOPED_TRACE("killed while region 2 is written");
    SimProcess sim(kxtest::front_options(false, {board}));
    ASSERT_TRUE(sim.ready());
    before = kxtest::read_file(flash);
    ASSERT_EQ(before.size(), 8 * region_bytes);
    BackgroundUpdater updater(kYesThenEnters, kUpgradeRunMs);
    ASSERT_TRUE(wait_for_region_write(flash, 2, region_of(before, 2), kProgressWaitMs));
    sim.signal(SIGKILL);
    const auto killed = Clock::now();
    const kxtest::RunResult& run = updater.join();
    const double after_death_ms = kxtest::elapsed_ms(killed);
    sim.stop();
    kxtest::remove_leftover_objects(sim.sim_namespace());
    ASSERT_FALSE(run.timed_out) << run.out;
    EXPECT_LT(after_death_ms, kEndAfterDeathMs) << run.out;
    std::printf("[ info     ] orvixup ended %.0f ms after the simulator died\n", after_death_ms);
    // Region 2 (its programming or its read-back) and every later region fail.
    EXPECT_GE(count_of(run.out, "program: res="), 4u) << run.out;
    EXPECT_EQ(run.exit_code, 1) << run.out;
  }

  // What an interrupted write leaves: region 1 half new, half old (the kill
  // above may have come before, during or after region 2's write, and region
  // 1 was written whole before it).
  const std::vector<unsigned char> new1 = kxtest::expected_region(1);
  const std::size_t half = new1.size() / 2;
  ASSERT_NE(std::memcmp(region_of(before, 1).data() + half, new1.data() + half, new1.size() - half),
            0)
      << "the old and the new image of region 1 end alike: nothing to tear";
  ASSERT_TRUE(write_into(flash, 1 * region_bytes, new1.data(), half));
  ASSERT_TRUE(write_into(flash, 1 * region_bytes + half,
                         reinterpret_cast<const unsigned char*>(region_of(before, 1).data()) + half,
                         new1.size() - half));

  SimProcess sim(kxtest::front_options(false, {board}));
  ASSERT_TRUE(sim.ready());
  {
    SCOPED_TRACE("a read-back finds the damage");
    kx_handle* kx = kx_open("PCI,card:0");
    ASSERT_NE(kx, nullptr);
    EXPECT_GT(kxtest::count_mismatches(kx, 1, new1, 64), 0);
    kx_close(kx);
  }
  {
    SCOPED_TRACE("a fresh upgrade repairs it");
    const kxtest::RunResult run =
        kxtest::run_program({orvixup_path(), "PCI,card:0"}, kYesThenEnters, {}, kUpgradeRunMs);
    ASSERT_FALSE(run.timed_out) << run.out;
    EXPECT_EQ(run.exit_code, 0) << run.out;
    EXPECT_EQ(run.out.find("FAIL>"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("program: res="), std::string::npos) << run.out;
  }
  sim.stop();

  {
    SCOPED_TRACE("the flash file holds exactly the new images, the other regions as they were");
    const std::string after = kxtest::read_file(flash);
    ASSERT_EQ(after.size(), before.size());
    for (int region = 0; region < 8; ++region) {
      SCOPED_TRACE("region " + std::to_string(region));
      const std::string now = region_of(after, region);
      const bool upgraded =
          std::find(std::begin(kxtest::kUpgradedRegions), std::end(kxtest::kUpgradedRegions),
                    region) != std::end(kxtest::kUpgradedRegions);
      if (!upgraded) {
        EXPECT_TRUE(now == region_of(before, region));
        continue;
      }
      const std::vector<unsigned char> wanted = kxtest::expected_region(region);
      EXPECT_EQ(std::memcmp(now.data(), wanted.data(), wanted.size()), 0);
    }
  }
  {
    SCOPED_TRACE("a restarted simulator serves the new flash");
    SimProcess again(kxtest::front_options(false, {board}));
    ASSERT_TRUE(again.ready());
    kx_handle* kx = kx_open("PCI,card:0");
    ASSERT_NE(kx, nullptr);
    for (const int region : kxtest::kUpgradedRegions) {
      EXPECT_EQ(kxtest::count_mismatches(kx, region, kxtest::expected_region(region), 1024), 0)
          << region;
    }
    kx_close(kx);
    const kxtest::RunResult run =
        kxtest::run_program({orvixup_path(), "PCI,card:0"}, "n\n", {}, kUpgradeRunMs);
    ASSERT_FALSE(run.timed_out);
    for (const char* label : {"fx 20110408 32.29", "s1 20140731 1.16.1", "s2 20091016 1.0",
                              "sx 20100608 4.5", "sx 20120416 4.11"}) {
      EXPECT_NE(run.out.find(label), std::string::npos) << label << "\n" << run.out;
    }
    EXPECT_NE(run.out.find("Update aborted"), std::string::npos) << run.out;
  }
}

}  // namespace
