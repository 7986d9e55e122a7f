// No way in for anyone else: every object and endpoint the simulator makes
// is its owner's alone, another user can neither open nor signal them nor
// slip in objects of their own, and a client that writes hostile messages
// into the simulator's shared memory itself gets errors, never a crash, and
// never a transfer into a process other than its own.
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dedoda.h"
#include "fault_support.h"
#include "platform/device.h"
#include "platform/named_event.h"
#include "platform/named_mutex.h"
#include "platform/object_names.h"
#include "platform/shared_section.h"
#include "support/sim_process.h"
#include "support/temp_dir.h"
#include "protocol/simulator_interface.h"
#include "protocol/driver_records.h"

namespace {

namespace sim = kx::simulator;
namespace wire = kx::wire;
using kxtest::SimProcess;

// The user and group ids that as_nobody switches to and that the other user's simulators run as.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;
// Board memory size, 4 * 1024 * 1024 = 4194304 bytes; the hostile cases use it as the first offset
// past the board, so "read across the end" (count 8 at kBoardMemory - 4) has 4 bytes inside and 4
// beyond.
constexpr std::uint32_t kBoardMemory = 4u * 1024u * 1024u;

// The files behind the simulator's named objects (in this user's folder of
// them) and, for the device front, its endpoints.
std::vector<std::string> object_files(const SimProcess& sim, bool device) {
  std::vector<std::string> files;
  // The prefix ties a file to this effective uid, e.g. "kx-1000-" for uid 1000; the name must also
  // contain "-" plus this simulator's namespace, so objects of other simulators run by the same
  // user are left out.
  const std::string mine = "kx-" + std::to_string(geteuid()) + "-";
  // The error_code overload makes a missing or unreadable folder an empty loop instead of an
  // exception.
  std::error_code error;
  for (const auto& entry :
       std::filesystem::directory_iterator(platform::shared_object_dir(), error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(mine, 0) == 0 && name.find("-" + sim.sim_namespace()) != std::string::npos) {
      files.push_back(entry.path().string());
    }
  }
  // The device front's endpoints are taken unfiltered: every entry in its device folder counts.
  if (device) {
    for (const auto& entry : std::filesystem::directory_iterator(sim.device_dir(), error)) {
      files.push_back(entry.path().string());
    }
  }
  return files;
}

// Runs `body` in a child process that has become nobody; answers what the
// child wrote (one line per problem), or a line saying it could not run.
std::string as_nobody(const std::function<void(int report)>& body) {
  // The child writes its report lines into out[1]; the parent collects them from out[0].
  int out[2];
  if (pipe(out) != 0) return "pipe failed\n";
  const pid_t child = fork();
  if (child == 0) {
    close(out[0]);
    // Order matters: setgroups and setgid need the privileges that setuid to kNobody gives up, so
    // the uid changes last; any failure is reported and the child exits with 1.
    if (setgroups(0, nullptr) != 0 || setgid(kNogroup) != 0 || setuid(kNobody) != 0) {
      dprintf(out[1], "cannot become nobody: %s\n", std::strerror(errno));
      _exit(1);
    }
    // The body gets the write end as its report descriptor; writing nothing means no problems.
    body(out[1]);
    // _exit skips the exit handlers and static destructors the child inherited from the parent
    // process.
    _exit(0);
  }
  // Closing the parent's copy of the write end lets read return 0 once the child's copy closes at
  // its exit.
  close(out[1]);
  std::string text;
  char buffer[512];
  for (;;) {
    pollfd p{out[0], POLLIN, 0};
    // The 60 second limit applies to each wait for output, not to the child's whole run; on a
    // timeout or poll error the child is killed.
    if (poll(&p, 1, 60000) != 1) {
      text += "the child did not finish\n";
      kill(child, SIGKILL);
      break;
    }
    const ssize_t got = read(out[0], buffer, sizeof buffer);
    // 0 is end of file (the child has exited and closed its end); a read error ends the loop too.
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  close(out[0]);
  int status = 0;
  // Reaping the child; after the SIGKILL above it was signaled, so "ended abnormally" is added as
  // well.
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) text += "the child ended abnormally\n";
  return text;
}

// The simulator still runs and answers a library client.
void expect_serving(const SimProcess& sim) {
  // With WNOHANG, waitpid answers 0 only while the simulator is still running.
  EXPECT_EQ(waitpid(sim.pid(), nullptr, WNOHANG), 0) << "the simulator ended";
  kx_handle* kx = kx_open("PCI,card:0");
  ASSERT_NE(kx, nullptr) << "the simulator does not answer";
  int type = 0;
  EXPECT_EQ(kx_query(kx, KX_QUERY_DEVTYPE, 0, &type), KX_OK);
  EXPECT_EQ(type, KX_DEVTYPE_ORVIX);
  kx_close(kx);
}

// ---- modes ----

TEST(OwnerOnly, EveryObjectEndpointAndFlashFileIsTheOwnersAlone) {
  // Each check runs twice, once with device false and once with device true.
  for (const bool device : {false, true}) {
    SCOPED_TRACE(kxtest::front_name(device));
    kxtest::TempDir dir;
    const std::string flash = dir.path() + "/flash.bin";
    SimProcess sim(kxtest::front_options(device, {"flash=" + flash}));
    ASSERT_TRUE(sim.ready());
    // A connected client keeps whatever objects a connection makes alive while the files are
    // checked.
    kx_handle* kx = kx_open("PCI,card:0");  // a client is connected too
    ASSERT_NE(kx, nullptr);

    std::vector<std::string> files = object_files(sim, device);
    // The simulator's sections, events and mutexes, or the endpoint.
    EXPECT_GE(files.size(), device ? 1u : 8u);
    files.push_back(flash);
    for (const std::string& file : files) {
      struct stat info {};
      // lstat rather than stat, so a symbolic link fails the S_ISREG check instead of being
      // followed.
      ASSERT_EQ(lstat(file.c_str(), &info), 0) << file;
      EXPECT_TRUE(S_ISREG(info.st_mode)) << file;
      EXPECT_EQ(info.st_uid, geteuid()) << file;
      // The group and other bits must all be clear; e.g. mode 0644 leaves 044 and fails, 0600
      // leaves 0 and passes.
      EXPECT_EQ(info.st_mode & 077, 0u)
          << file << " has mode " << std::oct << (info.st_mode & 0777);
    }
    if (device) {
      struct stat info {};
      // The device folder itself must also deny group and others.
      ASSERT_EQ(stat(sim.device_dir().c_str(), &info), 0);
      EXPECT_EQ(info.st_mode & 077, 0u)
          << "device folder mode " << std::oct << (info.st_mode & 0777);
    }
    kx_close(kx);
  }
}

// ---- another user ----

TEST(OtherUser, CanNeitherOpenNorSignalTheSimulatorsObjects) {
  // Switching to another uid with setuid needs root.
  if (geteuid() != 0) GTEST_SKIP() << "becoming another user needs root";
  for (const bool device : {false, true}) {
    SCOPED_TRACE(kxtest::front_name(device));
    SimProcess sim(kxtest::front_options(device, {}));
    ASSERT_TRUE(sim.ready());
    // The paths are listed as the owner before forking; the child then tries each one as kNobody.
    const std::vector<std::string> files = object_files(sim, device);
    ASSERT_FALSE(files.empty());
    const pid_t simulator = sim.pid();

    const std::string problems = as_nobody([&](int report) {
      for (const std::string& file : files) {
        // Both read-write and read-only opens must fail with exactly EACCES; any other errno, such
        // as a missing file, is reported too, since it would not show that permission was refused.
        for (const int flags : {O_RDWR, O_RDONLY}) {
          const int fd = open(file.c_str(), flags | O_CLOEXEC);
          if (fd >= 0 || errno != EACCES) {
            dprintf(report, "%s: open gave %d (%s)\n", file.c_str(), fd, std::strerror(errno));
          }
          if (fd >= 0) close(fd);
        }
      }
      // Signalling must fail with EPERM; a delivered SIGTERM would also show up in expect_serving
      // below.
      if (kill(simulator, SIGTERM) == 0 || errno != EPERM)
        dprintf(report, "the simulator took a signal\n");
      // Neither the library nor a direct device open may succeed for the other user.
      if (kx_open("PCI,card:0") != nullptr) dprintf(report, "kx_open succeeded\n");
      if (device && platform::device_open("\\\\.\\QMXDriver0") != nullptr)
        dprintf(report, "device_open succeeded\n");
    });
    // An empty string means the child reported nothing and exited with status 0.
    EXPECT_EQ(problems, "");
    // The refused attempts must not have disturbed the simulator.
    expect_serving(sim);
  }
}

TEST(OtherUser, LiveObjectsOfAnotherUserUnderOurNamesAreNotUsed) {
  if (geteuid() != 0) GTEST_SKIP() << "becoming another user needs root";
  // Another user runs both fronts; their live objects then appear under the
  // names that ours would have (hard links: the files stay the other user's).
  // We may open those files (root passes every mode check), the simulators
  // answer, so only the library's owner checks keep it from using them.
  kxtest::SimOptions shared_memory = kxtest::front_options(false, {});
  // Setting user makes this SimProcess run as kNobody.
  shared_memory.user = kNobody;
  SimProcess other_simulator(shared_memory);
  // A non-empty user_problem means the simulator could not be started as that user, so the test is
  // skipped rather than failed.
  if (!other_simulator.user_problem().empty()) GTEST_SKIP() << other_simulator.user_problem();
  ASSERT_TRUE(other_simulator.ready());
  kxtest::SimOptions device_front = kxtest::front_options(true, {});
  device_front.user = kNobody;
  SimProcess other_device(device_front);
  ASSERT_TRUE(other_device.ready());
  // Both of the other user's simulators share this namespace; the child and later the parent point
  // KX_SIM_NAMESPACE at it.
  const std::string ns = other_simulator.sim_namespace();

  // Both fronts serve their own user.
  const std::string problems = as_nobody([&](int report) {
    // Each pair is a device folder to point KX_DEVICE_DIR at and the label used in the report.
    const std::pair<const std::string*, const char*> fronts[] = {
        {&other_simulator.device_dir(), "simulator"}, {&other_device.device_dir(), "device front"}};
    // These setenv calls happen in the forked child only, so the parent's environment is unchanged
    // here.
    setenv("KX_SIM_NAMESPACE", ns.c_str(), 1);
    for (const auto& [device_dir, front] : fronts) {
      setenv("KX_DEVICE_DIR", device_dir->c_str(), 1);
      kx_handle* kx = kx_open("PCI,card:0");
      int type = 0;
      if (kx == nullptr || kx_query(kx, KX_QUERY_DEVTYPE, 0, &type) != KX_OK ||
          type != KX_DEVTYPE_ORVIX) {
        dprintf(report, "%s does not serve its own user\n", front);
      }
      if (kx != nullptr) kx_close(kx);
    }
  });
  // If the other user's fronts did not serve their own user, a later refusal would prove nothing.
  ASSERT_EQ(problems, "");

  kxtest::TempDir our_dir;
  // Linked names keep everything after the prefix and swap the prefix: "kx-<kNobody>-rest" becomes
  // "kx-<our uid>-rest".
  const std::string theirs = "kx-" + std::to_string(kNobody) + "-";
  const std::string ours = "kx-" + std::to_string(geteuid()) + "-";
  // The destructor unlinks every name added, also when an ASSERT leaves the test early; unlinking
  // a name whose link was never made just fails.
  struct Links : std::vector<std::pair<std::string, std::string>> {  // their file, our name
    ~Links() {
      for (const auto& pair : *this) unlink(pair.second.c_str());
    }
  } links;
  // The other user's folder of names (no XDG_RUNTIME_DIR of theirs serves).
  const std::string their_dir = "/dev/shm/kx-" + std::to_string(kNobody);
  std::string why;
  // Our own folder of names must exist before links can be made in it; why receives the failure
  // text.
  ASSERT_TRUE(platform::prepare_shared_object_dir(why)) << why;
  std::error_code error;
  // A missing folder gives no links, and the EXPECT_GE below then fails.
  for (const auto& entry : std::filesystem::directory_iterator(their_dir, error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(theirs, 0) == 0 && name.find(ns) != std::string::npos) {
      links.emplace_back(entry.path().string(),
                         platform::shared_object_dir() + "/" + ours + name.substr(theirs.size()));
    }
  }
  // At least 5 of the other simulator's objects must have been found.
  EXPECT_GE(links.size(), 5u) << "the other simulator's objects";
  // The other user's endpoint gets our name in a temporary folder that KX_DEVICE_DIR will name.
  links.emplace_back(other_device.device_dir() + "/QMXDriver0", our_dir.path() + "/QMXDriver0");
  for (const auto& [file, name] : links) {
    // A hard link shares the file itself, so under our name the object still belongs to kNobody.
    ASSERT_EQ(link(file.c_str(), name.c_str()), 0) << name << ": " << std::strerror(errno);
    // Root passes the mode checks, so opening succeeds; only the owner checks in the library and
    // platform code can refuse.
    const int fd = open(name.c_str(), O_RDWR | O_CLOEXEC);
    EXPECT_GE(fd, 0) << name << " cannot be opened at all: " << std::strerror(errno);
    if (fd >= 0) close(fd);
  }

  // From here the environment is set in this test process itself.
  setenv("KX_SIM_NAMESPACE", ns.c_str(), 1);
  setenv("KX_DEVICE_DIR", our_dir.path().c_str(), 1);
  // The library must refuse every front whose objects are not owned by the caller.
  kx_handle* kx = kx_open("PCI,card:0");
  EXPECT_EQ(kx, nullptr) << "the library used objects of another user";
  if (kx != nullptr) kx_close(kx);
  EXPECT_EQ(platform::device_open("\\\\.\\QMXDriver0"), nullptr);
  // Each lower-level open by name must refuse the foreign objects as well.
  EXPECT_EQ(platform::SharedSection::open(sim::kMapName), nullptr);
  EXPECT_EQ(platform::NamedMutex::open(sim::kHostToDeviceMutexName), nullptr);
  EXPECT_EQ(platform::NamedEvent::open(sim::kHostToDeviceTriggerName), nullptr);
}

// ---- hostile messages written straight into the simulator's shared memory ----

void put_record(unsigned char* area, const void* record, std::size_t size) {
  // Records sit at kRecordOffset inside the shared area.
  std::memcpy(area + sim::kRecordOffset, record, size);
}

// Both the buffer address and the device offset are split into low and high 32-bit words; e.g.
// offset 1ull << 32 stores low 0 and high 1.
void put_transfer(unsigned char* area, const void* buffer, std::uint32_t count,
                  std::uint64_t offset) {
  const auto address = reinterpret_cast<std::uintptr_t>(buffer);
  sim::store_word(area, sim::kAddressLowOffset, wire::address_low(address));
  sim::store_word(area, sim::kAddressHighOffset, wire::address_high(address));
  sim::store_word(area, sim::kCountOffset, count);
  sim::store_word(area, sim::kDeviceOffsetLowOffset, static_cast<std::uint32_t>(offset));
  sim::store_word(area, sim::kDeviceOffsetHighOffset, static_cast<std::uint32_t>(offset >> 32));
}

wire::morvantex_debug_flash_read flash_read(std::uint32_t address) {
  // The header is filled in field order as size, magic, request code, then 0; the simulator reads
  // the offset as the flash address.
  wire::morvantex_debug_flash_read record{};
  record.header = {sizeof record, wire::kRecordMagic, wire::kDebugRequest, 0};
  record.subcommand = wire::kDebugReadFlash;
  record.offset = address;
  return record;
}

wire::morvantex_flash_program flash_program(int region, const void* image) {
  wire::morvantex_flash_program record{};
  record.header = {sizeof record, wire::kRecordMagic, wire::kFlashProgramRequest, 0};
  // The image pointer is split into low and high words, as in put_transfer; region is the one
  // field the hostile cases vary.
  const auto address = reinterpret_cast<std::uintptr_t>(image);
  record.image_low = wire::address_low(address);
  record.image_high = wire::address_high(address);
  record.image_size = wire::kFlashRegionSize;
  record.command = wire::kFlashProgramCommand;
  record.region = region;
  record.package_version = 0x1D010020;
  record.flag = wire::kFlashProgramFlag;
  return record;
}

TEST(HostileMessages, TheSimulatorRefusesThemAndGoesOn) {
  SimProcess sim(kxtest::front_options(false, {}));
  ASSERT_TRUE(sim.ready());
  kxtest::RawSimulatorClient client;
  ASSERT_TRUE(client.open());

  // fill writes the message into the shared area; command selects the operation.
  struct Case {
    const char* what;
    std::uint32_t command;
    std::function<void(unsigned char*)> fill;
    bool in_record;  // the answer is the record's status word (else the result word)
  };
  // Writes only a header carrying the given size word and the query request code.
  auto size_word = [](std::uint32_t size) {
    return [size](unsigned char* area) {
      wire::morvantex_header header{size, wire::kRecordMagic, wire::kQueryRequest, 0};
      put_record(area, &header, sizeof header);
    };
  };
  // The record is captured by value, so it outlives the expression that built it.
  auto record = [](auto r) { return [r](unsigned char* area) { put_record(area, &r, sizeof r); }; };
  // Static storage lets the captureless lambdas below name the buffer.
  static unsigned char buffer[64];
  const Case cases[] = {
      {"unknown command", 'X', [](unsigned char*) {}, false},
      {"record size 0", 'I', size_word(0), true},
      {"record size 15", 'I', size_word(15), true},
      {"record size one past the area", 'I', size_word(sim::kMaxRecordSize + 1), true},
      {"record size 0xFFFFFFFF", 'I', size_word(0xFFFFFFFFu), true},
      {"query record shorter than a query", 'I', size_word(20), true},
      {"unknown request code", 'I',
       [](unsigned char* area) {
         // A 16-byte header whose request code the simulator does not know.
         wire::morvantex_header header{16, wire::kRecordMagic, 9999, 0};
         put_record(area, &header, sizeof header);
       },
       true},
      {"flash read beyond the flash", 'I', record(flash_read(0xFFFFFFFCu)), true},
      {"flash read not word aligned", 'I', record(flash_read(3)), true},
      {"programming region 99", 'I', record(flash_program(99, buffer)), true},
      {"programming region -1", 'I', record(flash_program(-1, buffer)), true},
      {"programming from an unmapped address", 'I',
       record(flash_program(7, reinterpret_cast<void*>(0x10))), true},
      {"read beyond the board memory", 'R',
       [](unsigned char* a) { put_transfer(a, buffer, 4, kBoardMemory); }, false},
      {"read across the end", 'R',
       [](unsigned char* a) { put_transfer(a, buffer, 8, kBoardMemory - 4); }, false},
      {"write of 4 GiB", 'W', [](unsigned char* a) { put_transfer(a, buffer, 0xFFFFFFFFu, 0); },
       false},
      {"write at a 64-bit offset", 'W',
       [](unsigned char* a) { put_transfer(a, buffer, 4, 1ull << 32); }, false},
      {"read into an unmapped address", 'R',
       [](unsigned char* a) { put_transfer(a, reinterpret_cast<void*>(0x10), 64, 0); }, false},
      {"read with a ticket that is not ours", 'R',
       [&](unsigned char* a) {
         put_transfer(a, buffer, 4, 0);
         sim::store_word(a, sim::kTicketOffset, client.ticket() + 1000);
       },
       false},
      {"process id 0", 'R',
       [](unsigned char* a) {
         put_transfer(a, buffer, 4, 0);
         sim::store_word(a, sim::kProcessIdOffset, 0);
       },
       false},
  };
  // All cases go through one client in turn; a message left unanswered stops the test.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(client.send(c.command, c.fill)) << "not answered";
    // in_record picks where the answer is read: the record's status word or the result word.
    const std::int32_t answer = c.in_record ? client.record_status() : client.result();
    EXPECT_NE(answer, KX_OK);
    EXPECT_NE(answer, 0x7777) << "no answer written";
  }

  // A transfer moves exactly the bytes asked for, into this process only.
  std::vector<unsigned char> pattern(100, 0x42);
  // Write 100 bytes of 0x42 at board offset 4096, then read them back into the middle of a
  // 300-byte buffer of 0xEE.
  ASSERT_TRUE(
      client.send('W', [&](unsigned char* a) { put_transfer(a, pattern.data(), 100, 4096); }));
  ASSERT_EQ(client.result(), KX_OK);
  std::vector<unsigned char> guarded(300, 0xEE);
  ASSERT_TRUE(client.send(
      'R', [&](unsigned char* a) { put_transfer(a, guarded.data() + 100, 100, 4096); }));
  ASSERT_EQ(client.result(), KX_OK);
  for (std::size_t i = 0; i < guarded.size(); ++i) {
    // E.g. byte 99 must stay 0xEE, byte 100 must be 0x42, byte 200 must be 0xEE again: the read
    // wrote exactly 100 bytes and nothing around them.
    ASSERT_EQ(guarded[i], i >= 100 && i < 200 ? 0x42 : 0xEE) << "byte " << i;
  }

  // After the hostile cases the simulator must still answer a new library client.
  client.close();
  expect_serving(sim);
}

// A process whose memory nobody may touch: it holds `bytes` of 0x11 at the
// address the parent's buffer has (fork copies the layout), and on its end
// tells whether they are still 0x11.
class Bystander {
 public:
  // Filling before the fork gives the child 0x11 at the same address as the parent's buffer; if
  // pipe fails, pid_ stays -1 and the caller's ASSERT_GT catches it.
  explicit Bystander(unsigned char* buffer, std::size_t bytes) {
    std::memset(buffer, 0x11, bytes);
    if (pipe(go_) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      char byte = 0;
      // The child blocks until the parent writes or closes the pipe, retrying reads interrupted by
      // signals; only then does it check its copy.
      while (read(go_[0], &byte, 1) < 0 && errno == EINTR) {
      }
      for (std::size_t i = 0; i < bytes; ++i) {
        if (buffer[i] != 0x11) _exit(1);
      }
      _exit(0);
    }
    ::close(go_[0]);
  }
  pid_t pid() const { return pid_; }
  // Ends it; true when its buffer was left alone.
  bool untouched() {
    const char byte = 'x';
    (void)!write(go_[1], &byte, 1);
    ::close(go_[1]);
    int status = 0;
    waitpid(pid_, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

 private:
  // -1 marks descriptors that were never opened.
  int go_[2] = {-1, -1};
  pid_t pid_ = -1;
};

TEST(HostileMessages, NoMessageReachesTheMemoryOfAProcessThatIsNotTheClient) {
  SimProcess sim(kxtest::front_options(false, {}));
  ASSERT_TRUE(sim.ready());
  kxtest::RawSimulatorClient client;
  ASSERT_TRUE(client.open());
  // A flash-region-sized image in this process for the programming case.
  std::vector<unsigned char> image(wire::kFlashRegionSize);
  std::vector<unsigned char> small(4096);
  // The bystander is forked after small exists, so it holds its own copy at the same address.
  Bystander bystander(small.data(), small.size());
  ASSERT_GT(bystander.pid(), 0);
  // The bystander's pid as the 32-bit word written at kProcessIdOffset.
  const auto other = static_cast<std::uint32_t>(bystander.pid());

  struct Case {
    const char* what;
    std::uint32_t command;
    std::function<void(unsigned char*)> fill;
    bool in_record;
  };
  const wire::morvantex_flash_program program = flash_program(7, image.data());
  const Case cases[] = {
      {"read into the other process", 'R',
       [&](unsigned char* a) { put_transfer(a, small.data(), 4096, 0); }, false},
      {"write from the other process", 'W',
       [&](unsigned char* a) { put_transfer(a, small.data(), 4096, 0); }, false},
      {"programming from the other process's memory", 'I',
       [&](unsigned char* a) { put_record(a, &program, sizeof program); }, true},
  };
  // Each case is sent twice: as is, then with the process id word set to the bystander.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // As this process (the client): allowed.
    ASSERT_TRUE(client.send(c.command, c.fill));
    // The first send must succeed, so the later refusal is due to the process id alone.
    EXPECT_EQ(c.in_record ? client.record_status() : client.result(), KX_OK);
    // The same message naming the other process: refused.
    ASSERT_TRUE(client.send(c.command, [&](unsigned char* a) {
      // fill runs first and the process id is overwritten afterwards, so only that word differs
      // from the accepted message.
      c.fill(a);
      sim::store_word(a, sim::kProcessIdOffset, other);
    }));
    EXPECT_NE(c.in_record ? client.record_status() : client.result(), KX_OK);
  }
  // The bystander checks its bytes only after every case has been sent.
  EXPECT_TRUE(bystander.untouched()) << "the simulator wrote into another process";
  client.close();
  expect_serving(sim);
}

// Hostile records through the device endpoint of the driver stand-in: sizes
// that lie, codes nobody knows, offsets and addresses out of range. Each is
// refused (the call fails, or the record comes back with an error status)
// and the board goes on serving.
TEST(HostileMessages, TheDeviceFrontRefusesThemAndGoesOn) {
  // serial=1000 sets the serial number that the final query must read back.
  SimProcess sim(kxtest::front_options(true, {"serial=1000"}));
  ASSERT_TRUE(sim.ready());
  // The endpoint is opened directly, without the library.
  platform::Device* device = platform::device_open("\\\\.\\QMXDriver0");
  ASSERT_NE(device, nullptr);

  // Copies a record's bytes so each case owns its own buffer.
  auto bytes_of = [](const auto& record) {
    std::vector<unsigned char> out(sizeof record);
    std::memcpy(out.data(), &record, sizeof record);
    return out;
  };
  wire::morvantex_query query{};
  query.header = {sizeof query, wire::kRecordMagic, wire::kQueryRequest, 0};
  query.query = KX_QUERY_SERIALNUMBER;
  // A copy of the valid query in which only the header's size word is changed.
  auto with_size_word = [&](std::uint32_t size) {
    wire::morvantex_query lying = query;
    lying.header.size = size;
    return bytes_of(lying);
  };
  wire::morvantex_header unknown{16, wire::kRecordMagic, 9999, 0};
  // Builds a read transfer; count, offset and buffer address are split the same way put_transfer
  // splits them.
  auto transfer = [&](std::uint32_t count, std::uint64_t offset, std::uintptr_t address) {
    wire::morvantex_transfer record{};
    record.header = {sizeof record, wire::kRecordMagic, wire::kTransferRequest, 0};
    record.buffer_low = wire::address_low(address);
    record.buffer_high = wire::address_high(address);
    record.count = count;
    record.read = 1;
    record.offset_low = static_cast<std::uint32_t>(offset);
    record.offset_high = static_cast<std::uint32_t>(offset >> 32);
    return bytes_of(record);
  };
  static unsigned char buffer[64];
  const auto buffer_address = reinterpret_cast<std::uintptr_t>(buffer);

  struct Case {
    const char* what;
    std::uint32_t control_code;
    std::vector<unsigned char> record;
    // "less than a header" sends only 8 bytes of a full query record.
    std::uint32_t in_size;  // 0: the record's own length
  };
  const Case cases[] = {
      {"size word larger than what was sent", wire::kIoControlRequest, with_size_word(4000), 0},
      {"size word 0xFFFFFFFF", wire::kIoControlRequest, with_size_word(0xFFFFFFFFu), 0},
      {"size word 0", wire::kIoControlRequest, with_size_word(0), 0},
      {"less than a header", wire::kIoControlRequest, bytes_of(query), 8},
      {"more than a request slot holds", wire::kIoControlRequest,
       std::vector<unsigned char>(platform::kMaxRecordSize + 1), platform::kMaxRecordSize + 1},
      {"unknown control code", 0x777, bytes_of(query), 0},
      {"unknown request code", wire::kIoControlRequest, bytes_of(unknown), 0},
      {"flash read beyond the flash", wire::kIoControlRequest, bytes_of(flash_read(0xFFFFFFFCu)),
       0},
      {"flash read not word aligned", wire::kIoControlRequest, bytes_of(flash_read(3)), 0},
      {"programming region 99", wire::kIoControlRequest, bytes_of(flash_program(99, buffer)), 0},
      {"programming region -1", wire::kIoControlRequest, bytes_of(flash_program(-1, buffer)), 0},
      {"programming from an unmapped address", wire::kIoControlRequest,
       bytes_of(flash_program(7, reinterpret_cast<void*>(0x10))), 0},
      {"transfer beyond the board memory", wire::kIoControlRequest,
       transfer(4, kBoardMemory, buffer_address), 0},
      {"transfer of 4 GiB", wire::kIoControlRequest, transfer(0xFFFFFFFFu, 0, buffer_address), 0},
      {"transfer at a 64-bit offset", wire::kIoControlRequest,
       transfer(4, 1ull << 32, buffer_address), 0},
      {"transfer into an unmapped address", wire::kIoControlRequest, transfer(64, 0, 0x10), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The call writes its answer into the buffer, and the cases are const, so each one works on a
    // copy.
    std::vector<unsigned char> record = c.record;
    const std::uint32_t size =
        c.in_size != 0 ? c.in_size : static_cast<std::uint32_t>(record.size());
    std::uint32_t bytes = 0;
    // The same size is given as input and output length; the byte count returned is not checked.
    const bool answered = platform::device_io_control(device, c.control_code, record.data(), size,
                                                      size, &bytes, nullptr);
    // A failed call counts as a refusal; an answered call must carry a non-OK status at byte
    // offset 12 of the header.
    if (answered) {
      // At least 16 bytes, so reading offset 12 stays inside the vector.
      ASSERT_GE(record.size(), 16u);
      EXPECT_NE(static_cast<std::int32_t>(wire::word_at(record.data(), 12)), KX_OK) << "accepted";
    }
  }

  // A valid query afterwards shows the device still serves and returns the serial set at start.
  wire::morvantex_query good = query;
  std::uint32_t bytes = 0;
  ASSERT_TRUE(platform::device_io_control(device, wire::kIoControlRequest, &good, sizeof good,
                                          sizeof good, &bytes, nullptr));
  EXPECT_EQ(good.header.status, KX_OK);
  EXPECT_EQ(good.value, 1000);
  platform::device_close(device);
  // The simulator must still be running after the hostile records.
  EXPECT_EQ(waitpid(sim.pid(), nullptr, WNOHANG), 0) << "the simulator ended";
}

}  // namespace
