// Starts orvixsim as a child process for one test: its own KX_SIM_NAMESPACE
// and KX_DEVICE_DIR (set in this process's environment too, so the library
// under test finds it), waits for the ready line within a time limit, and
// stops the child (SIGTERM, then SIGKILL) when the object goes away.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "support/reachable_copy.h"
#include "support/temp_dir.h"

namespace kxtest {

// Path of a built program, from the environment variable that CTest sets
// (ORVIXSIM_PATH, ORVIXUP_PATH).
std::string program_path(const char* variable);

struct SimOptions {
  bool device_front = true;         // --device-dir (else the shared-memory simulator)
  std::vector<std::string> boards;  // one "KEY=VALUE,..." per --board
  int ready_timeout_ms = 10000;
  std::string name_space;  // KX_SIM_NAMESPACE; empty: a new unique one
  int user = -1;           // >= 0: run as this user and group (needs root), from a
                           // copy of the program that the user can reach
};

// Options for the shared-memory simulator (false) or the device front (true)
// with the given boards.
SimOptions front_options(bool device_front, std::vector<std::string> boards);

class SimProcess {
 public:
  explicit SimProcess(const SimOptions& options);
  ~SimProcess();
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  bool ready() const { return ready_; }
  // With SimOptions::user: empty, or why that user cannot run the program
  // (then it was not started; the test skips with this reason).
  const std::string& user_problem() const { return user_problem_; }
  pid_t pid() const { return pid_; }
  const std::string& device_dir() const { return dir_.path(); }
  const std::string& sim_namespace() const { return namespace_; }

  // Sends a signal (SIGKILL, SIGSTOP, SIGCONT, ...) to the simulator.
  void signal(int signo) const;
  // Stops it and waits for it; returns its wait status.
  int stop();

 private:
  TempDir dir_;
  std::unique_ptr<ReachableCopy> copy_;
  std::string user_problem_;
  std::string namespace_;
  pid_t pid_ = -1;
  bool ready_ = false;
};

// Result of running a program to its end.
struct RunResult {
  int exit_code = -1;  // -1 when killed by a signal or timed out
  bool timed_out = false;
  std::string out;         // standard output
  std::string err;         // standard error
  std::string input_left;  // with hold_input: the input the program did not read
};

// True when this machine hands out pseudo-terminals (for
// run_program(..., stderr_on_terminal)); tests skip what needs one where not.
bool pseudo_terminals_available();

// Runs `argv` (argv[0] is the program path) with `input` on standard input
// and the current environment plus `env` ("NAME=VALUE"), kills it after
// `timeout_ms`. With `stderr_on_terminal`, standard error is a
// pseudo-terminal (what reached it is in `err`), for output that a program
// draws only on a terminal. With `hold_input`, standard input stays open
// until the program ends (a read past `input` waits, it never sees the end),
// and what it left unread is in `input_left`; `input` must fit a pipe's buffer.
RunResult run_program(const std::vector<std::string>& argv, const std::string& input,
                      const std::vector<std::string>& env = {}, int timeout_ms = 60000,
                      bool stderr_on_terminal = false, bool hold_input = false);

}  // namespace kxtest
