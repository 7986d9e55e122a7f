// orvixup with its standard error on a pseudo-terminal, to see the progress
// line that it draws only there.
#pragma once

#include <string>

namespace orvixup_log {

struct TerminalRun {
  std::string out;       // standard output (a pipe)
  std::string terminal;  // what reached the terminal on standard error
  int exit_code = -1;
};

// Runs orvixup with standard error on a pseudo-terminal, standard output on a
// pipe and `input` on standard input; kills it after `timeout_ms`.
TerminalRun run_with_terminal_stderr(const std::string& input, int timeout_ms);

}  // namespace orvixup_log
