/*
 * Turns argv into Options in one pass: value options take their value inline or from the next
 * argument, and board texts are only collected, then parsed into configurations after the whole
 * line was read, so a bad setting is reported with its board index.
 */
#include "sim/command_line.h"

#include <string_view>

namespace orvixsim {

const char* usage() {
  return "usage: orvixsim [--detach [--output FILE]] [--device-dir DIR] [--board "
         "KEY=VALUE[,KEY=VALUE...]]...\n"
         "  --detach          serve in the background: return once ready, printing the\n"
         "                    simulator's pid (stop it with kill PID); its output is\n"
         "                    discarded unless --output names a file\n"
         "  --output FILE     with --detach: append the ready line and the log to FILE\n"
         "  --device-dir DIR  serve board k (the k-th --board) as the device endpoint\n"
         "                    DIR/QMXDriver<k>; without it, serve the first board through\n"
         "                    the shared-memory simulator\n"
         "  --board SETTINGS  one board (up to 8); keys: devtype serial driver epld options\n"
         "                    flashsize cpld trace flash sleep corrupt failprogram fail\n"
         "                    firmware clock blocks overreport log\n";
}

std::optional<Options> parse_command_line(int argc, const char* const* argv, std::string& error) {
  Options options;
  std::vector<std::string> board_texts;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    std::optional<std::string_view> value;
    std::string_view name = arg;
    // Only arguments starting with "--" are split, at the first '=': "--board=serial=5" gives name
    // "--board" and value "serial=5".
    if (const std::size_t equals = arg.find('=');
        arg.starts_with("--") && equals != std::string_view::npos) {
      name = arg.substr(0, equals);
      value = arg.substr(equals + 1);
    }
    // "--help=x" still counts as help; its value is ignored.
    if (name == "--help" || name == "-h") {
      options.help = true;
      continue;
    }
    // "--detach=1" is not taken here and reaches the unknown-option error below with its full
    // text.
    if (name == "--detach" && !value) {
      options.detach = true;
      continue;
    }
    if (name != "--device-dir" && name != "--board" && name != "--output") {
      error = "unknown option '" + std::string(arg) + "'";
      return std::nullopt;
    }
    if (!value) {
      if (i + 1 >= argc) {
        error = "option '" + std::string(name) + "' needs a value";
        return std::nullopt;
      }
      // The next argument is consumed even when it starts with "--", so "--board --detach" makes
      // "--detach" a board text.
      value = argv[++i];
    }
    if (name == "--device-dir") {
      if (value->empty()) {
        error = "option '--device-dir' needs a folder";
        return std::nullopt;
      }
      // A repeated --device-dir or --output keeps the last value.
      options.device_dir = std::string(*value);
    } else if (name == "--output") {
      if (value->empty()) {
        error = "option '--output' needs a file";
        return std::nullopt;
      }
      options.output = std::string(*value);
    } else {
      board_texts.emplace_back(*value);
    }
  }
  // Checked after the loop so --output may come before --detach.
  if (!options.output.empty() && !options.detach) {
    error = "option '--output' goes with '--detach'";
    return std::nullopt;
  }
  if (board_texts.size() > kMaxBoards) {
    error = "at most " + std::to_string(kMaxBoards) + " boards (--board) can be served";
    return std::nullopt;
  }
  // With no --board, one empty settings text yields the default board, so a successful parse never
  // has an empty board list.
  if (board_texts.empty()) board_texts.emplace_back();
  for (std::size_t k = 0; k < board_texts.size(); ++k) {
    std::string message;
    auto config = board::parse_board_config(board_texts[k], message);
    if (!config) {
      error = "board " + std::to_string(k) + ": " + message;
      return std::nullopt;
    }
    options.boards.push_back(std::move(*config));
  }
  return options;
}

}  // namespace orvixsim
