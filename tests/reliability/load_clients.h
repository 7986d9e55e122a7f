// Many clients at once against one running orvixsim: client processes (each
// with its own handle) and threads (sharing their process's handle) send
// requests for a bounded time, and every reply is checked against a value
// that only its own request can have.
//
// Before the run, flash region kPatternRegion of every board is programmed
// with a pattern in which every word differs (pattern_word), so a flash word
// read (debug request, sub-command 61) of offset o must answer
// pattern_word(o): a reply that went to another request, or an old reply
// read again, shows as a wrong value. On the device front every process also
// asks its board's serial number, which differs per board.
//
// Used by the load test (briefly) and by bench/load_clients (for longer).
#pragma once

#include <cstdint>
#include <string>

namespace kxtest {

inline constexpr int kPatternRegion = 7;

// The pattern word at byte offset `offset` of the pattern region.
std::uint32_t pattern_word(std::uint32_t offset);

struct LoadOptions {
  bool device_front = false;     // else the shared-memory simulator (board 0)
  int processes = 4;             // device front: process k uses board k (an endpoint is
                                 // exclusive: at most one process per board)
  int boards = 1;                // device front: boards served; board k has serial 1000 + k
  int threads = 2;               // per process
  int duration_ms = 2000;        // how long every thread sends requests
  int process_limit_ms = 60000;  // a client process still running then is killed
};

struct LoadTotals {
  std::int64_t requests = 0;  // requests sent
  std::int64_t correct = 0;   // replies that answered their own request
  std::int64_t wrong = 0;     // replies with a value of another request
  std::int64_t errors = 0;    // requests that ended with an error code
  int failed_processes = 0;   // clients that could not open, crashed or overran
  double seconds = 0;         // wall time of the run
  std::string first_problem;  // the first wrong reply or error, described
};

// Programs the pattern region of board `card` through the library (the
// simulator or device front must run, with KX_SIM_NAMESPACE / KX_DEVICE_DIR
// set). Answers KX_OK or the error code.
int program_pattern(int card);

// Runs the clients (the boards' pattern regions must be programmed) and
// answers what they counted. Every client process is waited for within
// process_limit_ms (killed after it).
LoadTotals run_load(const LoadOptions& options);

}  // namespace kxtest
