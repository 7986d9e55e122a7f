/*
 * Turns the arguments into Options in one pass and then checks the combinations. Switches without
 * a value are looked up in a table whose rows hold pointers to Options members. --board and
 * --output take their value either after '=' or from the next argument. Any error stops parsing at
 * once and leaves one message in error.
 */
#include "orvixinfo/command_line.h"

#include <string_view>

namespace orvixinfo {
namespace {

// A board index: decimal digits only, 0 to 7.
std::optional<int> parse_board(std::string_view text) {
  // Only a single digit passes, so "07" and "10" are refused, as well as "8", which the next check
  // rejects.
  if (text.empty() || text.size() > 1 || text[0] < '0' || text[0] > '9') return std::nullopt;
  const int index = text[0] - '0';
  if (index >= kBoardIndices) return std::nullopt;
  return index;
}

// The options without a value, and the switch each one sets.
struct Flag {
  std::string_view name;
  // A pointer to a bool member, so one assignment in parse_command_line sets whichever switch
  // matched.
  bool Options::*member;
};
constexpr Flag kFlags[] = {
    {"--json", &Options::json},
    {"--help", &Options::help},
    {"--version", &Options::version},
    {"--history", &Options::history},
    {"--prometheus", &Options::prometheus},
    {"--verify", &Options::verify},
};

const Flag* find_flag(std::string_view name) {
  for (const Flag& flag : kFlags)
    if (flag.name == name) return &flag;
  return nullptr;
}

}  // namespace

const char* usage() {
  return "usage: orvixinfo [--json] [--board N] [--help] [--version]\n"
         "       orvixinfo --history [--json] [--board N]\n"
         "       orvixinfo --prometheus [--output FILE] [--board N]\n"
         "       orvixinfo --verify [--json | --prometheus [--output FILE]] [--board N]\n"
         "Lists the boards that the driver offers (indices 0 to 7), what each Orvix\n"
         "board holds, and whether it needs the upgrade that orvixup carries.\n"
         "Reads only: it never writes to a board and never asks a question.\n"
         "  --json          one JSON document on standard output instead of the table\n"
         "  --board N       only board index N (0 to 7)\n"
         "  --verify        also read back every region that orvixup writes and compare it\n"
         "                  with the image its label names (about as long as orvixup's\n"
         "                  read-back; Ctrl-C stops it)\n"
         "  --history       orvixup's upgrade history (ORVIX_HISTORY, or the system's place)\n"
         "  --prometheus    the inventory as Prometheus metrics (text exposition format)\n"
         "  --output FILE   with --prometheus: replace FILE (written beside it, then renamed)\n"
         "  --help          this text\n"
         "  --version       program, library and image set versions\n"
         "Exit status: 0 every Orvix board is up to date; 1 at least one is not (upgrade\n"
         "available, refused, or upgrade failed: its last upgrade failed or never\n"
         "finished, or its flash reads back other than its image); 2 no Orvix board\n"
         "found; 3 error (bad argument, a board that stops answering, a region that\n"
         "cannot be read back, output failure, Ctrl-C). --history and --prometheus: 0\n"
         "once written, 3 on error.\n";
}

std::optional<Options> parse_command_line(int argc, const char* const* argv, std::string& error) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    std::optional<std::string_view> value;
    std::string_view name = arg;
    // The '=' split applies only to arguments starting with "--". So "--json=" gets an empty value
    // and is refused as taking none, while "-b=1" stays whole and is reported unknown.
    if (const std::size_t equals = arg.find('=');
        arg.starts_with("--") && equals != std::string_view::npos) {
      name = arg.substr(0, equals);
      value = arg.substr(equals + 1);
    }
    const Flag* flag = find_flag(name);
    if (flag != nullptr) {
      if (value) {
        error = "option '" + std::string(name) + "' takes no value";
        return std::nullopt;
      }
      // A switch given twice just sets true again.
      options.*(flag->member) = true;
      continue;
    }
    // The message quotes the whole argument, "=value" included.
    if (name != "--board" && name != "--output") {
      error = "unknown option '" + std::string(arg) + "'";
      return std::nullopt;
    }
    if (!value) {
      if (i + 1 >= argc) {
        error = name == "--board" ? "option '--board' needs a board number (0 to 7)"
                                  : "option '--output' needs a file name";
        return std::nullopt;
      }
      // The next argument is taken as it is, even when it looks like an option: "--output --json"
      // names a file called "--json".
      value = argv[++i];
    }
    if (name == "--output") {
      // An empty name can come only from "--output=" or an empty next argument.
      if (value->empty()) {
        error = "option '--output' needs a file name";
        return std::nullopt;
      }
      options.output = std::string(*value);
      continue;
    }
    // A later --board replaces an earlier one.
    options.board = parse_board(*value);
    if (!options.board) {
      error = "bad board number '" + std::string(*value) + "' (0 to 7)";
      return std::nullopt;
    }
  }
  // These checks run after the loop, so the order of the options on the line does not matter.
  if (options.output && !options.prometheus) {
    error = "option '--output' goes with '--prometheus' only";
    return std::nullopt;
  }
  if (options.verify && options.history) {
    error = "option '--verify' does not go with '--history'";
    return std::nullopt;
  }
  // --help and --version are left free to combine with anything.
  if (options.prometheus && (options.json || options.history)) {
    error = "option '--prometheus' goes with neither '--json' nor '--history'";
    return std::nullopt;
  }
  return options;
}

}  // namespace orvixinfo
