/*
 * Runs the program named by ORVIXUP_PATH under a time limit, records a gtest failure if it times
 * out, and returns its output, terminal text and exit code.
 */
#include "terminal_run.h"

#include <gtest/gtest.h>

#include "support/sim_process.h"

namespace orvixup_log {

TerminalRun run_with_terminal_stderr(const std::string& input, int timeout_ms) {
  const kxtest::RunResult run =
      kxtest::run_program({kxtest::program_path("ORVIXUP_PATH")}, input, {}, timeout_ms, true);
  if (run.timed_out) ADD_FAILURE() << "orvixup did not finish";
  return TerminalRun{run.out, run.err, run.exit_code};
}

}  // namespace orvixup_log
