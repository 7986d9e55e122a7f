/*
 * Starts and stops processes for the tests. SimProcess exports KX_SIM_NAMESPACE and KX_DEVICE_DIR
 * into this process's environment, then forks the simulator named by ORVIXSIM_PATH, optionally as
 * another user through a ReachableCopy. It reads the simulator's standard output until "orvixsim:
 * ready" appears or the time limit ends. stop, which the destructor also runs, wakes the
 * simulator, asks it to end and kills it if it does not. run_program runs any program with given
 * input and collects its output, its standard error (from a pipe or a pseudo-terminal) and its
 * exit code under one deadline.
 */
#include "support/sim_process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace kxtest {
namespace {

using Clock = std::chrono::steady_clock;

int remaining_ms(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  // Never negative, so poll is never handed -1, which would mean waiting without limit.
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

std::vector<char*> c_argv(std::vector<std::string>& args) {
  std::vector<char*> out;
  for (auto& a : args) out.push_back(a.data());
  out.push_back(nullptr);
  return out;
}

// Waits for `pid` up to `timeout_ms`; returns true and the status when it ended.
bool wait_for(pid_t pid, int timeout_ms, int* status) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    pid_t r = waitpid(pid, status, WNOHANG);
    if (r == pid) return true;
    // A waitpid error, such as no such child, counts as ended, so callers do not wait out the
    // whole limit.
    if (r < 0) return true;
    if (remaining_ms(deadline) == 0) return false;
    usleep(2000);
  }
}

// How many times slower than usual the programs run: a sanitizer that
// checks every memory access (scripts/test.sh --tsan sets KXTEST_SLOWDOWN)
// makes the simulator take that much longer to start and to stop.
int slowdown() {
  const char* value = std::getenv("KXTEST_SLOWDOWN");
  const int factor = value != nullptr ? std::atoi(value) : 1;
  // A missing, non-numeric, zero or negative value gives 1; atoi("abc") is 0.
  return factor < 1 ? 1 : factor;
}

// A child that outlives a crashed test would keep the test's output pipes
// open, and CTest would wait for it until the time limit.
void die_with_parent() { prctl(PR_SET_PDEATHSIG, SIGKILL); }

}  // namespace

std::string program_path(const char* variable) {
  const char* value = std::getenv(variable);
  // An empty value counts as unset.
  if (value == nullptr || *value == '\0')
    throw std::runtime_error(std::string(variable) + " is not set");
  return value;
}

SimOptions front_options(bool device_front, std::vector<std::string> boards) {
  SimOptions options;
  options.device_front = device_front;
  options.boards = std::move(boards);
  return options;
}

SimProcess::SimProcess(const SimOptions& options)
    : namespace_(options.name_space.empty() ? unique_namespace() : options.name_space) {
  // These change the test process's own environment, so they stay set after the SimProcess is
  // gone.
  setenv("KX_SIM_NAMESPACE", namespace_.c_str(), 1);
  setenv("KX_DEVICE_DIR", dir_.path().c_str(), 1);

  std::vector<std::string> args{program_path("ORVIXSIM_PATH")};
  if (options.device_front) {
    args.push_back("--device-dir");
    args.push_back(dir_.path());
  }
  for (const auto& board : options.boards) {
    args.push_back("--board");
    args.push_back(board);
  }

  // Another user runs a copy in a folder it can reach, and finds the
  // copied libraries there.
  std::vector<std::string> env;
  // The snapshot is taken after the setenv calls above, so the child sees both variables.
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  if (options.user >= 0) {
    copy_ = std::make_unique<ReachableCopy>(args[0], static_cast<uid_t>(options.user));
    user_problem_ = copy_->problem();
    // Returns without starting anything; the caller learns why from user_problem_.
    if (!user_problem_.empty()) return;
    args[0] = copy_->program();
    // Any inherited LD_LIBRARY_PATH is replaced, so the copy loads the libraries placed beside it.
    std::erase_if(env, [](const std::string& e) { return e.rfind("LD_LIBRARY_PATH=", 0) == 0; });
    env.push_back("LD_LIBRARY_PATH=" + copy_->folder());
  }

  int out_pipe[2];
  // With O_CLOEXEC, only the write end that dup2 puts on stdout survives exec in the child.
  if (pipe2(out_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  // The device folder is given to that user, so the simulator running as that user owns it.
  if (options.user >= 0 && chown(dir_.path().c_str(), static_cast<uid_t>(options.user),
                                 static_cast<gid_t>(options.user)) != 0) {
    throw std::runtime_error("chown failed");
  }
  // Built before fork, so the child does no allocation between fork and exec.
  auto argv = c_argv(args);
  auto envp = c_argv(env);
  pid_ = fork();
  if (pid_ == 0) {
    if (options.user >= 0 &&
        (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(options.user)) != 0 ||
         setuid(static_cast<uid_t>(options.user)) != 0)) {
      // 126 marks a failed change of user, and 127 marks a failed exec.
      _exit(126);
    }
    die_with_parent();  // after the change of user, which clears it
    dup2(out_pipe[1], STDOUT_FILENO);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  // Closing our write end lets read return 0 once the child exits, so a simulator that dies before
  // it is ready ends the loop at once.
  close(out_pipe[1]);

  // Read until the ready line or the time limit.
  std::string seen;
  // With a ready_timeout_ms of 10000 and KXTEST_SLOWDOWN=5, the wait lasts up to 50 s.
  auto deadline = Clock::now() + std::chrono::milliseconds(options.ready_timeout_ms) * slowdown();
  while (!ready_ && remaining_ms(deadline) > 0) {
    pollfd p{out_pipe[0], POLLIN, 0};
    if (poll(&p, 1, remaining_ms(deadline)) <= 0) break;
    char buffer[256];
    ssize_t n = read(out_pipe[0], buffer, sizeof buffer);
    if (n <= 0) break;
    seen.append(buffer, static_cast<size_t>(n));
    // The search covers all output so far, so a ready line split across two reads is still found.
    ready_ = seen.find("orvixsim: ready") != std::string::npos;
  }
  close(out_pipe[0]);
}

SimProcess::~SimProcess() { stop(); }

void SimProcess::signal(int signo) const {
  if (pid_ > 0) kill(pid_, signo);
}

int SimProcess::stop() {
  int status = 0;
  if (pid_ <= 0) return status;
  // SIGCONT comes first: a simulator that a test left stopped would not handle SIGTERM until it
  // runs again.
  kill(pid_, SIGCONT);
  kill(pid_, SIGTERM);
  // Waits 5 s times the slowdown, then sends SIGKILL and reaps the child with a blocking wait.
  if (!wait_for(pid_, 5000 * slowdown(), &status)) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
  }
  // -1 makes later calls, the destructor's included, do nothing.
  pid_ = -1;
  return status;
}

namespace {

// Standard error's two ends: a pipe, or a pseudo-terminal (the parent reads
// the master; the child opens the terminal by name).
struct ErrorChannel {
  int read_end = -1;
  int write_end = -1;
  std::string terminal_name;
};

ErrorChannel error_channel(bool on_terminal) {
  ErrorChannel channel;
  if (!on_terminal) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    channel.read_end = ends[0];
    channel.write_end = ends[1];
    return channel;
  }
  // O_NOCTTY keeps the master from becoming this process's controlling terminal; write_end stays
  // -1 because the child opens the slave by name.
  channel.read_end = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (channel.read_end < 0 || grantpt(channel.read_end) != 0 || unlockpt(channel.read_end) != 0)
    throw std::runtime_error("no pseudo-terminal");
  // The name is copied into a string because ptsname may reuse its buffer.
  channel.terminal_name = ptsname(channel.read_end);
  return channel;
}

}  // namespace

bool pseudo_terminals_available() {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) return false;
  // Tries the same steps run_program takes with stderr_on_terminal, and also opens the slave, so a
  // terminal that exists but cannot be opened counts as unavailable.
  bool usable = grantpt(master) == 0 && unlockpt(master) == 0 && ptsname(master) != nullptr;
  if (usable) {
    const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    usable = terminal >= 0;
    if (usable) close(terminal);
  }
  close(master);
  return usable;
}

RunResult run_program(const std::vector<std::string>& argv_in, const std::string& input,
                      const std::vector<std::string>& env, int timeout_ms, bool stderr_on_terminal,
                      bool hold_input) {
  RunResult result;
  int in_pipe[2], out_pipe[2];
  if (pipe2(in_pipe, O_CLOEXEC) || pipe2(out_pipe, O_CLOEXEC))
    throw std::runtime_error("pipe failed");
  const ErrorChannel error = error_channel(stderr_on_terminal);
  int err_pipe[2] = {error.read_end, error.write_end};
  std::vector<std::string> args = argv_in;
  pid_t pid = fork();
  if (pid == 0) {
    die_with_parent();
    // For a terminal, the write end exists only in the child, which opens the slave here.
    if (err_pipe[1] < 0) err_pipe[1] = open(error.terminal_name.c_str(), O_RDWR | O_NOCTTY);
    dup2(in_pipe[0], STDIN_FILENO);
    dup2(out_pipe[1], STDOUT_FILENO);
    dup2(err_pipe[1], STDERR_FILENO);
    // putenv keeps the pointer rather than copying it; the strings live in the child's copy of env
    // until exec.
    for (const auto& e : env) putenv(const_cast<char*>(e.c_str()));
    auto argv = c_argv(args);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // Closing our copies of the write ends lets read see end of file once the child closes its own.
  close(out_pipe[1]);
  if (err_pipe[1] >= 0) close(err_pipe[1]);

  // Without this, writing to a pipe whose reader has exited would kill the test with SIGPIPE; with
  // it, write fails and the input is dropped. The setting stays for the whole process.
  signal(SIGPIPE, SIG_IGN);
  size_t written = 0;
  // Held input: written at once, both ends kept, so the program never sees
  // the end of its input and what it leaves can be read back afterwards.
  int held_input = -1;
  if (hold_input) {
    // A single write with no loop: all the input must fit the pipe's buffer at once, or this
    // throws.
    if (write(in_pipe[1], input.data(), input.size()) != static_cast<ssize_t>(input.size()))
      throw std::runtime_error("input does not fit the pipe");
    held_input = in_pipe[0];
    written = input.size();
  } else {
    close(in_pipe[0]);
    // Closing at once gives the program end of input straight away.
    if (input.empty()) {
      close(in_pipe[1]);
      in_pipe[1] = -1;
    }
  }
  auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  bool out_open = true, err_open = true;
  while ((out_open || err_open) && remaining_ms(deadline) > 0) {
    pollfd fds[3] = {{out_open ? out_pipe[0] : -1, POLLIN, 0},
                     {err_open ? err_pipe[0] : -1, POLLIN, 0},
                     {hold_input ? -1 : in_pipe[1], POLLOUT, 0}};
    // A timeout or an interrupted poll just goes back to recheck the deadline.
    if (poll(fds, 3, remaining_ms(deadline)) <= 0) continue;
    char buffer[65536];
    for (int i = 0; i < 2; ++i) {
      // POLLHUP with no data left makes read return 0, which marks that stream closed.
      if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
        ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
        if (n <= 0) {
          (i == 0 ? out_open : err_open) = false;
        } else {
          (i == 0 ? result.out : result.err).append(buffer, static_cast<size_t>(n));
        }
      }
    }
    if (!hold_input && in_pipe[1] >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      // Writes only what the pipe takes now and leaves the rest for the next round, so a large
      // input cannot deadlock against unread output.
      ssize_t n = write(in_pipe[1], input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<size_t>(n);
      // A failed write, for instance because the reader has gone, also closes the pipe, so the
      // program sees end of input.
      if (n <= 0 || written == input.size()) {
        close(in_pipe[1]);
        in_pipe[1] = -1;
      }
    }
  }
  if (!hold_input && in_pipe[1] >= 0) close(in_pipe[1]);
  close(out_pipe[0]);
  close(err_pipe[0]);

  int status = 0;
  // The child gets what remains of the deadline plus 100 ms to exit after its outputs close.
  if (!wait_for(pid, remaining_ms(deadline) + 100, &status)) {
    result.timed_out = true;
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  // -1 covers both a time-out and a death by signal.
  result.exit_code = WIFEXITED(status) && !result.timed_out ? WEXITSTATUS(status) : -1;
  if (held_input >= 0) {
    // The write end is closed before draining, so read returns 0 after the last byte instead of
    // blocking once the pipe is empty.
    if (in_pipe[1] >= 0) close(in_pipe[1]);
    in_pipe[1] = -1;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = read(held_input, buffer, sizeof buffer)) > 0)
      result.input_left.append(buffer, static_cast<size_t>(n));
    close(held_input);
  }
  return result;
}

}  // namespace kxtest
