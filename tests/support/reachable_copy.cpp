/*
 * Builds a ReachableCopy. It makes a mode-0755 folder with mkdtemp, then copies in the program and
 * every library that ldd places outside /lib, /lib64, /usr/lib and /usr/lib64, each with mode
 * 0755. It then tries the copy's --help as the given user, with LD_LIBRARY_PATH set to the folder.
 * Each failing step writes problem_ and returns, so problem_ holds the first failure, and program_
 * is set only when every copy succeeded. The destructor removes the folder whenever mkdtemp made
 * one, whatever problem_ says.
 */
#include "support/reachable_copy.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>
#include <vector>

#include "support/sim_process.h"

namespace kxtest {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSystemLibraryFolders[] = {"/lib/", "/lib64/", "/usr/lib/", "/usr/lib64/"};

bool in_system_folder(const std::string& path) {
  for (const char* folder : kSystemLibraryFolders) {
    // rfind at position 0 is a prefix test; the trailing slash keeps "/libx/" from matching
    // "/lib/".
    if (path.rfind(folder, 0) == 0) return true;
  }
  return false;
}

// The shared libraries that `program` loads from outside the system's
// folders, as ldd resolves them ("name => /path (address)").
std::vector<std::string> private_libraries(const std::string& program) {
  std::vector<std::string> libraries;
  // Without ldd the list is empty, and only the program itself gets copied.
  if (access("/usr/bin/ldd", X_OK) != 0) return libraries;
  const RunResult listing = run_program({"/usr/bin/ldd", program}, "", {}, 30000);
  std::istringstream lines(listing.out);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t arrow = line.find("=> /");
    if (arrow == std::string::npos) continue;
    // Adding 3 skips "=> ", so the path starts at its '/': "libx.so => /opt/x/libx.so (address)"
    // gives "/opt/x/libx.so".
    const std::size_t start = arrow + 3;
    const std::size_t end = line.find(" (", start);
    const std::string path =
        line.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!in_system_folder(path)) libraries.push_back(path);
  }
  return libraries;
}

// Runs `program --help` as `user`; empty when it ends with status 0.
std::string run_as(const std::string& program, uid_t user, const std::string& library_path) {
  std::vector<std::string> args{program, "--help"};
  std::vector<std::string> env{"LD_LIBRARY_PATH=" + library_path, "PATH=/usr/bin:/bin"};
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const pid_t child = fork();
  if (child < 0) return "fork failed";
  if (child == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    // Supplementary groups are dropped first, then the group and then the user are set, because
    // after setuid the child could no longer change the other two. The group id is taken equal to
    // the user id.
    if (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(user)) != 0 || setuid(user) != 0)
      _exit(125);
    execve(argv[0], argv.data(), envp.data());
    _exit(126);
  }
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Polls every 5 ms for up to 30 s; a child still running after that is killed and reaped, so no
  // zombie is left behind.
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return "user " + std::to_string(user) + ": " + program + " --help did not end";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
  if (WIFEXITED(status) && WEXITSTATUS(status) == 125)
    return "cannot become user " + std::to_string(user);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 126) {
    return "user " + std::to_string(user) + " cannot execute " + program;
  }
  return "user " + std::to_string(user) + ": " + program + " --help failed (wait status " +
         std::to_string(status) + ")";
}

}  // namespace

ReachableCopy::ReachableCopy(const std::string& program, uid_t user) {
  std::string pattern = "/tmp/kxtest-reachable-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    problem_ = "cannot make a folder under /tmp";
    return;
  }
  folder_ = pattern;
  // Everyone may enter and read; only we write.
  std::error_code error;
  fs::permissions(folder_, fs::perms(0755), error);
  std::vector<std::string> files = private_libraries(program);
  // The program is copied like a library, at the front of the list; any failed copy ends the loop.
  files.insert(files.begin(), program);
  for (const std::string& file : files) {
    // Copies keep only their file names, so the folder is flat and serves directly as the library
    // path.
    const fs::path target = fs::path(folder_) / fs::path(file).filename();
    fs::copy_file(file, target, fs::copy_options::overwrite_existing, error);
    if (!error) fs::permissions(target, fs::perms(0755), error);
    if (error) {
      problem_ = "cannot copy " + file + " to " + folder_ + ": " + error.message();
      return;
    }
  }
  program_ = (fs::path(folder_) / fs::path(program).filename()).string();
  // The check runs the copy itself; an empty answer means the user could start it and it exited
  // with status 0.
  problem_ = run_as(program_, user, folder_);
}

ReachableCopy::~ReachableCopy() {
  if (folder_.empty()) return;
  std::error_code ignored;
  // Errors are dropped, because a destructor has no way to report them.
  fs::remove_all(folder_, ignored);
}

}  // namespace kxtest
