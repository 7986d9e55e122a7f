// The simulator's command line:
//   orvixsim [--detach [--output FILE]] [--device-dir DIR] [--board KEY=VALUE[,KEY=VALUE...]]...
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sim/board/board_config.h"

namespace orvixsim {

inline constexpr std::size_t kMaxBoards = 8;

struct Options {
  std::optional<std::string> device_dir;   // set: serve device endpoints there
  std::vector<board::BoardConfig> boards;  // at least one (the default board)
  bool detach = false;                     // serve in the background, return once ready
  std::string output;                      // with detach: where the output goes (empty: discarded)
  bool help = false;
};

// Parses argv[1..argc-1]. Answers nothing and a one-line message in `error`
// for an unknown option, a missing value, a bad board setting, too many
// boards or --output without --detach.
std::optional<Options> parse_command_line(int argc, const char* const* argv, std::string& error);

// The usage text.
const char* usage();

}  // namespace orvixsim
