// orvixinfo's command line:
//
//   orvixinfo [--json] [--verify] [--board N] [--history]
//             [--prometheus [--output FILE]] [--help] [--version]
#pragma once

#include <optional>
#include <string>

namespace orvixinfo {

inline constexpr int kBoardIndices = 8;  // 0 to 7, as orvixup walks them

struct Options {
  bool json = false;
  std::optional<int> board;           // only this index
  bool history = false;               // the upgrade history instead of the inventory
  bool prometheus = false;            // the inventory as Prometheus metrics
  bool verify = false;                // read every written region back
  std::optional<std::string> output;  // --prometheus: the file to replace
  bool help = false;
  bool version = false;
};

// Parses the arguments after the program name. On an unknown option or a
// missing or bad board number returns nothing and puts a one-line message
// into `error`.
std::optional<Options> parse_command_line(int argc, const char* const* argv, std::string& error);

// The usage text for --help.
const char* usage();

}  // namespace orvixinfo
