// Process calls, object names, the debug output and the message report.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "child_process.h"
#include "platform/debug_output.h"
#include "platform/message_report.h"
#include "platform/object_names.h"
#include "platform/process.h"
#include "platform/safe_files.h"
#include "support/temp_dir.h"
#include "support/scoped_env.h"

namespace {

using platformtest::ChildProcess;

// Reads the whole file into a string. When the file cannot be opened nothing is extracted, so the
// result is empty.
std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

using kxtest::ScopedEnv;

TEST(Process, IdsAreThoseOfTheSystemAndDifferPerThreadAndAfterFork) {
  EXPECT_EQ(platform::process_id(), static_cast<std::uint32_t>(getpid()));
  const std::uint32_t main_thread = platform::thread_id();
  EXPECT_NE(main_thread, 0u);
  std::uint32_t other = 0;
  // The thread is joined before the comparison, so `other` has been written when it is read.
  std::thread([&] { other = platform::thread_id(); }).join();
  EXPECT_NE(other, main_thread);
  const std::uint32_t parent = platform::process_id();
  ChildProcess child([parent] {
    // In the one-thread child right after the fork, the thread id must equal the child's pid, and
    // the process id must be the child's own rather than the parent's.
    return platform::process_id() == static_cast<std::uint32_t>(getpid()) &&
                   platform::process_id() != parent &&
                   platform::thread_id() == static_cast<std::uint32_t>(getpid())
               ? 0
               : 1;
  });
  EXPECT_EQ(child.wait_exit(20000), 0) << "ids cached before the fork leaked into the child";
}

TEST(Process, AliveUntilItEndsEvenBeforeItIsReaped) {
  EXPECT_TRUE(platform::process_alive(platform::process_id()));
  // 0 is never a live process here, so process_alive reports it dead.
  EXPECT_FALSE(platform::process_alive(0));
  EXPECT_NE(platform::process_start_stamp(platform::process_id()), 0u);

  // A raw fork is used instead of ChildProcess so the test decides when the child is reaped.
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    pause();
    _exit(0);
  }
  const auto id = static_cast<std::uint32_t>(pid);
  EXPECT_TRUE(platform::process_alive(id));
  kill(pid, SIGKILL);
  // After SIGKILL the child is a zombie until waitpid. process_alive must report it dead already
  // in that state, which eventually polls for, for up to 20000.
  EXPECT_TRUE(platformtest::eventually([&] { return !platform::process_alive(id); }, 20000))
      << "a killed, unreaped child still counts as alive";
  waitpid(pid, nullptr, 0);
  EXPECT_FALSE(platform::process_alive(id));
  // Once the process has ended and been reaped, its start stamp reads as 0.
  EXPECT_EQ(platform::process_start_stamp(id), 0u);
}

TEST(Process, ReadsAndWritesAnotherProcessesMemory) {
  // After the fork the child has the same buffer at the same address.
  static char buffer[64] = "original text";
  int report[2];
  // The pipe is a ready signal: the child writes one byte after changing its buffer, and the
  // parent's read blocks until then.
  ASSERT_EQ(pipe(report), 0);
  ChildProcess child([&] {
    close(report[0]);
    std::strcpy(buffer, "child's text");
    if (write(report[1], "x", 1) != 1) return 1;
    pause();
    return 0;
  });
  // The parent closes its write end. If the child exits without writing, the read returns 0 and
  // the assertion fails instead of hanging.
  close(report[1]);
  char ready = 0;
  ASSERT_EQ(read(report[0], &ready, 1), 1);
  close(report[0]);
  const auto pid = static_cast<std::uint32_t>(child.pid());
  const auto address = reinterpret_cast<std::uintptr_t>(buffer);

  char seen[64] = {};
  ASSERT_TRUE(platform::read_process_memory(pid, address, seen, sizeof seen));
  EXPECT_STREQ(seen, "child's text");
  // Eight bytes cover "written" and its terminator, so the later read sees exactly that string.
  ASSERT_TRUE(platform::write_process_memory(pid, address, "written", 8));
  ASSERT_TRUE(platform::read_process_memory(pid, address, seen, sizeof seen));
  EXPECT_STREQ(seen, "written");
  EXPECT_STREQ(buffer, "original text") << "our own copy must not change";

  EXPECT_FALSE(platform::read_process_memory(pid, 0, seen, 8)) << "unmapped address";
  EXPECT_FALSE(platform::read_process_memory(0, address, seen, 8)) << "no process";
  // UINT64_MAX - 3 plus 8 bytes wraps past the top of the address space, so the read must fail.
  EXPECT_FALSE(platform::read_process_memory(pid, UINT64_MAX - 3, seen, 8)) << "range wraps";
  // A zero-length read succeeds even though nothing is copied.
  EXPECT_TRUE(platform::read_process_memory(pid, address, seen, 0));
}

// The device directory is fixed at "/run/devs" for these rows.
TEST(ObjectNames, DeviceEndpointPaths) {
  ScopedEnv dir("KX_DEVICE_DIR", "/run/devs");
  struct Row {
    const char* device_path;
    const char* wanted;
  } rows[] = {
      {"\\\\.\\QMXDriver0", "/run/devs/QMXDriver0"},
      {"\\\\.\\QMXDriverX3", "/run/devs/QMXDriverX3"},
      {"QMXDriver1", "/run/devs/QMXDriver1"},
      {"a/b/NyxaroRAW2", "/run/devs/NyxaroRAW2"},
      {"\\\\.\\", ""},  // nothing after the prefix
      {"..", ""},
      {"", ""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(platform::device_endpoint_path(row.device_path), row.wanted)
        << "input: " << row.device_path;
  }
}

TEST(ObjectNames, NamespaceAndDefaultDeviceDir) {
  {
    ScopedEnv ns("KX_SIM_NAMESPACE", "t1_");
    // The namespace is put in front of the name as it stands, with no separator added.
    EXPECT_EQ(platform::namespaced("QMXSIMULATOR_MAP"), "t1_QMXSIMULATOR_MAP");
  }
  {
    ScopedEnv ns("KX_SIM_NAMESPACE", nullptr);
    EXPECT_EQ(platform::namespaced("QMXSIMULATOR_MAP"), "QMXSIMULATOR_MAP");
    // With no namespace set, the slash in "a/b" must still not reach the path, so a name cannot
    // reach into subfolders.
    EXPECT_EQ(platform::shared_object_path("event", "a/b").find("a/b"), std::string::npos);
  }
  ScopedEnv dir("KX_DEVICE_DIR", nullptr);
  ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
  // With both variables unset, the device folder is under /tmp and ends in the effective user id.
  EXPECT_EQ(platform::device_dir(), "/tmp/orvix-devices-" + std::to_string(geteuid()));
  ScopedEnv runtime_set("XDG_RUNTIME_DIR", "/run/user/7");
  EXPECT_EQ(platform::device_dir(), "/run/user/7/orvix-devices");
}

TEST(ObjectNames, TheObjectsFolderIsOneThatOnlyTheUserCanCreateNamesIn) {
  kxtest::TempDir runtime;  // the user's own, 0700
  ScopedEnv own("XDG_RUNTIME_DIR", runtime.path().c_str());
  EXPECT_EQ(platform::shared_object_dir(), runtime.path());
  EXPECT_EQ(platform::shared_object_path("event", "E").rfind(runtime.path() + "/kx-", 0), 0u);
  std::string error;
  // prepare_shared_object_dir reports any failure through `error`, which is printed if it returns
  // false.
  EXPECT_TRUE(platform::prepare_shared_object_dir(error)) << error;

  // A runtime folder that others can write (or that is another user's, as
  // one kept across a change of user) is not used: the per-user folder is.
  const std::string open_folder = runtime.path() + "/open";
  // mkdir's mode is cut down by the umask, so chmod is what makes the folder writable by everyone.
  ASSERT_EQ(mkdir(open_folder.c_str(), 0700), 0);
  ASSERT_EQ(chmod(open_folder.c_str(), 0777), 0);
  ScopedEnv shared("XDG_RUNTIME_DIR", open_folder.c_str());
  const std::string fallback = platform::shared_object_dir();
  // The fallback's last name part is "/kx-" followed by the effective user id.
  EXPECT_EQ(fallback.substr(fallback.rfind('/')), "/kx-" + std::to_string(geteuid()));
  EXPECT_FALSE(platform::folder_is_ours(open_folder, error));
  EXPECT_NE(error.find("writable by other users (mode 0777); refused"), std::string::npos) << error;
}

TEST(ObjectNames, AnOverlongNamespaceIsNamed) {
  std::string error;
  {
    ScopedEnv fits("KX_SIM_NAMESPACE", std::string(platform::kMaxNamespaceLength, 'n').c_str());
    // A namespace of exactly kMaxNamespaceLength characters is accepted.
    EXPECT_TRUE(platform::namespace_fits(error));
  }
  ScopedEnv too_long("KX_SIM_NAMESPACE",
                     std::string(platform::kMaxNamespaceLength + 1, 'n').c_str());
  EXPECT_FALSE(platform::namespace_fits(error));
  // The expected message puts the limit at 128, so one character more, 129, fails.
  EXPECT_EQ(error, "KX_SIM_NAMESPACE is too long (129 characters; at most 128)");
}

TEST(DebugOutput, GoesToTheNamedFileOrNowhere) {
  kxtest::TempDir dir;
  const std::string file = dir.path() + "/debug.log";
  {
    ScopedEnv target("KX_DEBUG_OUTPUT", file.c_str());
    platform::debug_output("first line\n");
    platform::debug_output("second");
    // A null text is ignored, and the two texts before it are appended as they are, with no
    // newline added.
    platform::debug_output(nullptr);
  }
  EXPECT_EQ(read_file(file), "first line\nsecond");
  ScopedEnv unset("KX_DEBUG_OUTPUT", nullptr);
  platform::debug_output("discarded\n");
  // With KX_DEBUG_OUTPUT unset, output is dropped and the file keeps its earlier content.
  EXPECT_EQ(read_file(file), "first line\nsecond");
}

// Runs `body` in a child whose standard error goes to `file`.
int with_stderr_to(const std::string& file, const std::function<int()>& body) {
  ChildProcess child([&] {
    // The file is truncated and opened 0600 in the child. Exit code 90 marks a failed redirection,
    // apart from whatever `body` returns.
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || dup2(fd, STDERR_FILENO) < 0) return 90;
    return body();
  });
  return child.wait_exit(20000);
}

TEST(DebugOutput, DashMeansStandardError) {
  kxtest::TempDir dir;
  const std::string file = dir.path() + "/stderr";
  EXPECT_EQ(with_stderr_to(file,
                           [] {
                             // The variable is set inside the child, so the parent's environment
                             // stays unchanged.
                             setenv("KX_DEBUG_OUTPUT", "-", 1);
                             platform::debug_output("to stderr\n");
                             return 0;
                           }),
            0);
  EXPECT_EQ(read_file(file), "to stderr\n");
}

TEST(MessageReport, WritesOneLinePerReportAndAnswersOk) {
  kxtest::TempDir dir;
  const std::string file = dir.path() + "/stderr";
  EXPECT_EQ(with_stderr_to(file,
                           [] {
                             const int a = platform::message_report(
                                 "Error:DEDODA", "kx_sys:1531\nError:0x1a\ntext\n");
                             const int b = platform::message_report("Assert:DEDODA", "x < 16");
                             const int c = platform::message_report(nullptr, nullptr);
                             return a == platform::kReportOk && b == 1 && c == 1 ? 0 : 1;
                           }),
            0);
  EXPECT_EQ(read_file(file),
            "Error:DEDODA: kx_sys:1531 Error:0x1a text\nAssert:DEDODA: x < 16\n: \n");
}

TEST(MessageReport, NeverBlocksOnAFullPipe) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  ChildProcess child([&] {
    dup2(pipe_fds[1], STDERR_FILENO);
    // Two hundred reports of 4096 characters each, 819200 bytes in all, run past what an unread
    // pipe holds. Reports after that point must be dropped, not block the child.
    const std::string long_text(4096, 'x');
    // Nobody reads the pipe: after it fills up, reports are dropped.
    for (int i = 0; i < 200; ++i) platform::message_report("Error:DEDODA", long_text.c_str());
    return 0;
  });
  EXPECT_EQ(child.wait_exit(20000), 0) << "a report blocked on a full pipe";
  // The child has exited; the parent now closes its own copy of the write end.
  close(pipe_fds[1]);

  // Nobody will ever read: the report must not end the process by SIGPIPE.
  close(pipe_fds[0]);
  ASSERT_EQ(pipe(pipe_fds), 0);
  // The read end is closed before the child starts, so every write to the pipe has no reader.
  // message_report must still return 1 rather than let SIGPIPE end the child.
  close(pipe_fds[0]);
  ChildProcess orphan([&] {
    dup2(pipe_fds[1], STDERR_FILENO);
    return platform::message_report("Error:DEDODA", "nobody reads this") == 1 ? 0 : 1;
  });
  EXPECT_EQ(orphan.wait_exit(20000), 0);
  close(pipe_fds[1]);
}

}  // namespace
