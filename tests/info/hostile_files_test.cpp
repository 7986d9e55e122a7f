// Files that bad input or another user prepared for the programs: the
// history (read by orvixinfo --history and --prometheus, appended by
// orvixup), the metrics file of --output, the debug output, the state and
// device folders, and the simulator's flash file. Each case says what must
// hold: no crash, no hang, a clear refusal, and the planted file left as it
// was. Run as root, the other user is nobody.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "orvixinfo_run.h"
#include "support/sim_process.h"
#include "support/temp_dir.h"
#include "updater/orvixup_log.h"

namespace {

using kxtest::RunResult;
using kxtest::SimProcess;

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

std::string read_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The address-space limit under which orvixinfo reads a huge history. Under
// AddressSanitizer the program reserves terabytes of shadow memory at start,
// so no such limit can hold; the history is then read without one.
#if defined(__SANITIZE_ADDRESS__)
#define KX_TEST_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KX_TEST_ADDRESS_SANITIZER 1
#endif
#endif
#ifdef KX_TEST_ADDRESS_SANITIZER
constexpr const char* kAddressSpaceLimit = "";
#else
constexpr const char* kAddressSpaceLimit = "ulimit -v 262144;";
#endif

// A program run through the shell, for the limits that only a process can
// set on itself (umask, ulimit); `limits` is shell text such as "ulimit -f 8;".
RunResult run_limited(const std::string& limits, const std::vector<std::string>& argv,
                      const std::vector<std::string>& env, const std::string& input = "") {
  std::string command = limits + " exec";
  for (const std::string& arg : argv) command += " '" + arg + "'";
  return kxtest::run_program({"/bin/sh", "-c", command}, input, env, orvixup_log::kQuickRunMs);
}

// A child that holds an exclusive lock on `path` (as nobody when we are
// root: any user who can read the history can lock it) until it is killed.
class LockHolder {
 public:
  explicit LockHolder(const std::string& path) {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      if (geteuid() == 0 && (setgid(kNogroup) != 0 || setuid(kNobody) != 0)) _exit(1);
      const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0 || flock(fd, LOCK_EX) != 0) _exit(1);
      if (write(ready[1], "1", 1) != 1) _exit(1);
      for (;;) pause();
    }
    close(ready[1]);
    char byte = 0;
    locked_ = pid_ > 0 && read(ready[0], &byte, 1) == 1;
    close(ready[0]);
  }
  ~LockHolder() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  bool locked() const { return locked_; }

 private:
  pid_t pid_ = -1;
  bool locked_ = false;
};

// What a case planted, so that it can be checked untouched afterwards.
struct Planted {
  std::string path;    // the name that the program is given
  mode_t type = 0;     // of what stands there (lstat)
  std::string victim;  // a file that a link points at, and its contents
  std::string victim_text;
};

Planted plant_link(const std::string& dir, const std::string& name) {
  Planted p{dir + "/" + name, S_IFLNK, dir + "/victim", "root's own file\n"};
  write_file(p.victim, p.victim_text);
  chmod(p.victim.c_str(), 0600);
  EXPECT_EQ(symlink(p.victim.c_str(), p.path.c_str()), 0);
  return p;
}

Planted plant_fifo(const std::string& dir, const std::string& name) {
  Planted p{dir + "/" + name, S_IFIFO, "", ""};
  EXPECT_EQ(mkfifo(p.path.c_str(), 0666), 0);
  return p;
}

Planted plant_folder(const std::string& dir, const std::string& name) {
  Planted p{dir + "/" + name, S_IFDIR, "", ""};
  EXPECT_EQ(mkdir(p.path.c_str(), 0755), 0);
  return p;
}

// A device of our own (root: a copy of /dev/null's node), else /dev/zero
// itself, which no test can harm.
Planted plant_device(const std::string& dir, const std::string& name) {
  if (geteuid() != 0) return Planted{"/dev/zero", S_IFCHR, "", ""};
  Planted p{dir + "/" + name, S_IFCHR, "", ""};
  EXPECT_EQ(mknod(p.path.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
  return p;
}

void expect_untouched(const Planted& p) {
  struct stat info {};
  ASSERT_EQ(lstat(p.path.c_str(), &info), 0) << p.path << " is gone";
  EXPECT_EQ(info.st_mode & S_IFMT, p.type) << p.path << " was replaced";
  if (!p.victim.empty()) {
    EXPECT_EQ(read_file(p.victim), p.victim_text) << "written through the link";
  }
}

// ---- the history ----

class HostileHistory : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim_.ready());
    // A board that the driver check refuses: orvixup writes its record at once.
    baseline_ = orvixup_log::run({"--yes"}, "", orvixup_log::kQuickRunMs, {"ORVIX_HISTORY=off"});
    ASSERT_EQ(baseline_.err, "");
    chmod(dir_.path().c_str(), 0755);  // the other user reaches the files
  }

  std::string env(const std::string& path) const { return "ORVIX_HISTORY=" + path; }

  // orvixup with the history at `path`: the run is the same as without a
  // history; when `refused`, the one warning says why the record was lost.
  void expect_orvixup(const std::string& path, const std::string& why,
                      const std::string& limits = "") {
    const RunResult r = limits.empty()
                            ? orvixup_log::run({"--yes"}, "", orvixup_log::kQuickRunMs, {env(path)})
                            : run_limited(limits, {orvixup_log::orvixup(), "--yes"}, {env(path)});
    EXPECT_EQ(r.out, baseline_.out);
    EXPECT_EQ(r.exit_code, baseline_.exit_code) << r.err;
    if (why.empty()) {
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_TRUE(
          contains(r.err, "orvixup: warning: the upgrade history " + path + " cannot be written: "))
          << r.err;
      EXPECT_TRUE(contains(r.err, why)) << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
  }

  SimProcess sim_{kxtest::front_options(true, {"driver=2.9.0.0,serial=1001"})};
  kxtest::TempDir dir_;
  RunResult baseline_;
};

TEST_F(HostileHistory, WhatIsNoRegularFileIsRefusedAndLeftAsItIs) {
  const struct {
    const char* what;
    Planted (*plant)(const std::string&, const std::string&);
    const char* kind;  // in the messages
  } cases[] = {
      {"link to another file", plant_link, "a symbolic link, not a regular file"},
      {"FIFO", plant_fifo, "a FIFO, not a regular file"},
      {"folder", plant_folder, "a folder, not a regular file"},
      {"device", plant_device, "a device, not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Planted planted = c.plant(dir_.path(), "history.jsonl");
    for (const bool json : {false, true}) {
      const RunResult r = orvixinfo_run::run(json ? std::vector<std::string>{"--history", "--json"}
                                                  : std::vector<std::string>{"--history"},
                                             {env(planted.path)});
      EXPECT_EQ(r.exit_code, orvixinfo_run::kError) << r.out;
      EXPECT_EQ(r.err, "orvixinfo: history: " + planted.path + ": " + c.kind + "\n");
    }
    // The metrics are still written, without the last upgrades.
    const RunResult metrics = orvixinfo_run::run({"--prometheus"}, {env(planted.path)});
    EXPECT_EQ(metrics.exit_code, 0) << metrics.err;
    EXPECT_TRUE(contains(metrics.out, "orvix_inventory_success 1")) << metrics.out;
    EXPECT_TRUE(contains(metrics.err, c.kind)) << metrics.err;

    expect_orvixup(planted.path, c.kind);
    expect_untouched(planted);
    std::error_code ignored;
    if (planted.path != "/dev/zero") std::filesystem::remove_all(planted.path, ignored);
    if (!planted.victim.empty()) std::filesystem::remove(planted.victim, ignored);
  }
}

TEST_F(HostileHistory, OddHugeLockedAndLimitedHistoriesNeverStopTheProgramsAndLoseOnlyTheRecord) {
  const std::string path = dir_.path() + "/history.jsonl";
  const std::string good =
      R"({"schema":1,"time":"2026-12-13T09:41:07Z","board":0,"serial":1001,"answer":"aborted","regions":[]})";
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  // Values of kinds that a reader does not expect, each on a line.
  const std::vector<std::string> odd = {
      R"({"serial":1001,"answer":"upgraded","regions":[1]})",
      R"({"serial":1001,"answer":"upgraded","regions":[{"result":7,"region":"1"}]})",
      R"({"serial":"1001","board":"0","time":5})",
      R"({"serial":1001,"error":"text","program":3,"answer":"failed"})",
      R"({"serial":1001,"answer":"upgraded","regions":{"result":"programmed"}})",
      R"({"serial":1001,"regions":[{"before":[1],"result":"programmed"}]})",
      R"([1,2,3])",
      deep,
      "\xff\xfe{not json",
  };
  std::string text = good + "\n";
  for (const std::string& line : odd) text += line + "\n";
  write_file(path, text);

  for (const std::vector<std::string>& args : {std::vector<std::string>{"--history"},
                                               {"--history", "--json"},
                                               {"--history", "--board", "0"}}) {
    const RunResult r = orvixinfo_run::run(args, {env(path)});
    EXPECT_EQ(r.exit_code, 0) << args.back() << ": " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), static_cast<long>(odd.size())) << r.err;
    EXPECT_TRUE(contains(
        r.err, "line 2 is not a record (\"regions\" holds a value of another kind); skipped"))
        << r.err;
    EXPECT_TRUE(contains(r.out, "aborted")) << r.out;
  }
  // The last good record of the board is its last upgrade.
  const RunResult metrics = orvixinfo_run::run({"--prometheus"}, {env(path)});
  EXPECT_EQ(metrics.exit_code, 0) << metrics.err;
  EXPECT_TRUE(
      contains(metrics.out,
               "orvix_board_last_upgrade_result{index=\"0\",serial=\"1001\",result=\"aborted\"} 1"))
      << metrics.out;

  // A history far larger than the memory that orvixinfo may take, one
  // line without an end: read in bounded memory.
  {
    const std::string huge = dir_.path() + "/huge.jsonl";
    const int fd = open(huge.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 512L << 20), 0);
    close(fd);
    const RunResult r =
        run_limited(kAddressSpaceLimit, {orvixinfo_run::orvixinfo(), "--history"}, {env(huge)});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(contains(r.err, "line 1 is torn")) << r.err;
    EXPECT_TRUE(contains(r.out, "No upgrade recorded.")) << r.out;
    std::filesystem::remove(huge);
  }

  // Locked by another user for ever: the record is lost after a bounded
  // wait, with a warning; the history is as it was.
  {
    chmod(path.c_str(), 0644);
    LockHolder holder(path);
    ASSERT_TRUE(holder.locked());
    expect_orvixup(path, "held the file's lock");
    EXPECT_EQ(read_file(path), text);
    // Readers take no lock.
    EXPECT_EQ(orvixinfo_run::run({"--history"}, {env(path)}).exit_code, 0);
  }

  // The file size limit reached at the history's end, or within the record:
  // no signal ends orvixup, the warning is that of a full disk, nothing of
  // the record stays.
  for (const std::size_t size : {std::size_t{1024}, std::size_t{1000}}) {
    const std::string limited = dir_.path() + "/limited.jsonl";
    write_file(limited, std::string(size - 1, 'x') + "\n");
    expect_orvixup(limited, size == 1024 ? "File too large" : "no room for the whole record",
                   "ulimit -f 2;");
    EXPECT_EQ(read_file(limited).size(), size);
  }

  // A plain file takes the record.
  expect_orvixup(path, "");
  EXPECT_EQ(read_file(path).rfind(text, 0), 0u);
  EXPECT_GT(read_file(path).size(), text.size());
}

// The system's folder of another user, or one that others can write: its
// history is refused, with the reason. (The default place of a user other
// than root is under XDG_STATE_HOME.)
TEST(HostileStateFolder, AFolderThatAnotherUserOwnsOrCanWriteIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "becoming another user needs root";
  kxtest::TempDir dir;
  chmod(dir.path().c_str(), 0755);
  // orvixinfo where nobody can run it, whatever the build tree's modes.
  const std::string program = dir.path() + "/orvixinfo";
  std::filesystem::copy_file(orvixinfo_run::orvixinfo(), program);
  chmod(program.c_str(), 0755);
  const struct {
    const char* what;
    uid_t owner;
    mode_t mode;
    int status;
    const char* says;
  } cases[] = {
      {"own folder", kNobody, 0700, 0, ""},
      {"another user's folder", 0, 0755, orvixinfo_run::kError,
       "owned by another user (uid 0); refused"},
      {"writable by others", kNobody, 0777, orvixinfo_run::kError,
       "writable by other users (mode 0777); refused"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string state = dir.path() + "/state";
    std::filesystem::remove_all(state);
    ASSERT_EQ(mkdir(state.c_str(), 0755), 0);
    ASSERT_EQ(chown(state.c_str(), kNobody, kNogroup), 0);
    const std::string folder = state + "/orvix";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    write_file(folder + "/history.jsonl", "{\"serial\":1,\"answer\":\"aborted\"}\n");
    ASSERT_EQ(chown((folder + "/history.jsonl").c_str(), c.owner, kNogroup), 0);
    ASSERT_EQ(chmod((folder + "/history.jsonl").c_str(), 0644), 0);
    ASSERT_EQ(chown(folder.c_str(), c.owner, kNogroup), 0);
    ASSERT_EQ(chmod(folder.c_str(), c.mode), 0);
    const RunResult r =
        kxtest::run_program({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                             program, "--history"},
                            "", {"ORVIX_HISTORY=", "XDG_STATE_HOME=" + state, "HOME=/nonexistent"},
                            orvixinfo_run::kRunMs);
    EXPECT_EQ(r.exit_code, c.status) << r.out << r.err;
    EXPECT_TRUE(contains(r.err, c.says)) << r.err;
  }
}

// ---- the metrics file ----

TEST(HostileMetricsFile, OnlyARegularFileIsReplacedWholeReadableByAllAndUnderANameNobodyGuessed) {
  kxtest::TempDir dir;
  const std::vector<std::string> no_history = {"ORVIX_HISTORY=off"};
  const struct {
    const char* what;
    Planted (*plant)(const std::string&, const std::string&);
    const char* kind;
  } refused[] = {
      {"link to another file", plant_link, "a symbolic link, not a regular file; left as it is"},
      {"FIFO", plant_fifo, "a FIFO, not a regular file; left as it is"},
      {"folder", plant_folder, "a folder, not a regular file; left as it is"},
      {"device", plant_device, "a device, not a regular file; left as it is"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    const Planted planted = c.plant(dir.path(), "orvix.prom");
    if (planted.path == "/dev/zero") continue;  // nothing of ours to plant as another user
    const RunResult r = orvixinfo_run::run({"--prometheus", "--output", planted.path}, no_history);
    EXPECT_EQ(r.exit_code, orvixinfo_run::kError);
    EXPECT_EQ(r.err, "orvixinfo: cannot write the metrics: " + planted.path + ": " + c.kind + "\n");
    expect_untouched(planted);
    std::filesystem::remove_all(planted.path);
    if (!planted.victim.empty()) std::filesystem::remove(planted.victim);
  }

  // A regular file: replaced whole, mode 0644 under any umask. Links
  // planted at the names of temporary files that a process id would
  // give lead nowhere.
  const std::string path = dir.path() + "/orvix.prom";
  write_file(path, "old\n");
  const std::string victim = dir.path() + "/victim";
  write_file(victim, "root's own file\n");
  std::ifstream last_pid("/proc/sys/kernel/ns_last_pid");
  int next = 0;
  last_pid >> next;
  for (int pid = next + 1; pid < next + 200; ++pid)
    ASSERT_EQ(symlink(victim.c_str(), (path + "." + std::to_string(pid) + ".tmp").c_str()), 0);
  const RunResult r = run_limited(
      "umask 077;", {orvixinfo_run::orvixinfo(), "--prometheus", "--output", path}, no_history);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(contains(read_file(path), "orvix_inventory_success")) << read_file(path);
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
  EXPECT_EQ(read_file(victim), "root's own file\n");

  // The file size limit: an error with status 3, the old file kept.
  const std::string before = read_file(path);
  const RunResult limited = run_limited(
      "ulimit -f 1;", {orvixinfo_run::orvixinfo(), "--prometheus", "--output", path}, no_history);
  EXPECT_EQ(limited.exit_code, orvixinfo_run::kError) << limited.err;
  EXPECT_TRUE(contains(limited.err, "File too large")) << limited.err;
  EXPECT_EQ(read_file(path), before);
  const auto leftovers =
      std::count_if(std::filesystem::directory_iterator(dir.path()), {}, [](const auto& entry) {
        return entry.path().filename().string().rfind("orvix.prom.", 0) == 0 && !entry.is_symlink();
      });
  EXPECT_EQ(leftovers, 0) << "a temporary file stayed behind";
}

// ---- debug output, namespace, folders and the flash file ----

TEST(HostileSettings, ADebugFifoAnOverlongNamespaceAndForeignFoldersAreNamedNeverWaitedOn) {
  kxtest::TempDir dir;
  const Planted fifo = plant_fifo(dir.path(), "debug");
  // No simulator can be found under the namespace: the message says why,
  // and the debug output (a FIFO without a reader) holds nothing up.
  const RunResult r =
      orvixup_log::run({"--yes"}, "", orvixup_log::kQuickRunMs,
                       {"KX_SIM_NAMESPACE=" + std::string(10000, 'n'),
                        "KX_DEBUG_OUTPUT=" + fifo.path, "KX_DEVICE_DIR=" + dir.path() + "/none"});
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_TRUE(contains(r.err, "KX_SIM_NAMESPACE is too long (10000 characters; at most 128)"))
      << r.err;
  expect_untouched(fifo);

  // A device folder that others can write (or another user owns) is refused.
  const std::string open_folder = dir.path() + "/devices";
  ASSERT_EQ(mkdir(open_folder.c_str(), 0777), 0);
  ASSERT_EQ(chmod(open_folder.c_str(), 0777), 0);
  const RunResult sim = kxtest::run_program(
      {kxtest::program_path("ORVIXSIM_PATH"), "--device-dir", open_folder, "--board", "serial=1"},
      "", {}, 20000);
  EXPECT_EQ(sim.exit_code, 1);
  EXPECT_TRUE(contains(sim.err, "writable by other users (mode 0777); refused")) << sim.err;
}

TEST(HostileSettings, ASecondSimulatorOnTheSameFlashFileIsRefused) {
  kxtest::TempDir dir;
  const std::string flash = dir.path() + "/flash.bin";
  SimProcess first(kxtest::front_options(true, {"flash=" + flash}));
  ASSERT_TRUE(first.ready());
  const std::string before = read_file(flash);
  kxtest::TempDir devices;
  const RunResult second =
      kxtest::run_program({kxtest::program_path("ORVIXSIM_PATH"), "--device-dir", devices.path(),
                           "--board", "flash=" + flash},
                          "", {"KX_SIM_NAMESPACE=" + kxtest::unique_namespace()}, 20000);
  EXPECT_EQ(second.exit_code, 1);
  EXPECT_TRUE(contains(second.err, "another process has it open (it is locked)")) << second.err;
  EXPECT_EQ(read_file(flash), before);
}

}  // namespace
