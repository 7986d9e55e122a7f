#include "orvixinfo/command_line.h"

#include <string_view>

namespace orvixinfo {
namespace {

// A board index: decimal digits only, 0 to 7.
std::optional<int> parse_board(std::string_view text) {
  if (text.empty() || text.size() > 1 || text[0] < '0' || text[0] > '9') return std::nullopt;
  const int index = text[0] - '0';
  if (index >= kBoardIndices) return std::nullopt;
  return index;
}

}  // namespace

const char* usage() {
  return "usage: orvixinfo [--json] [--board N] [--help] [--version]\n"
         "Lists the boards that the driver offers (indices 0 to 7), what each Orvix\n"
         "board holds, and whether it needs the upgrade that orvixup carries.\n"
         "Reads only: it never writes to a board and never asks a question.\n"
         "  --json     one JSON document on standard output instead of the table\n"
         "  --board N  only board index N (0 to 7)\n"
         "  --help     this text\n"
         "  --version  program, library and image set versions\n"
         "Exit status: 0 every Orvix board is up to date; 1 at least one is not (upgrade\n"
         "available or refused); 2 no Orvix board found; 3 error (bad argument, a board\n"
         "that stops answering, output failure).\n";
}

std::optional<Options> parse_command_line(int argc, const char* const* argv, std::string& error) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    std::optional<std::string_view> value;
    std::string_view name = arg;
    if (const std::size_t equals = arg.find('=');
        arg.starts_with("--") && equals != std::string_view::npos) {
      name = arg.substr(0, equals);
      value = arg.substr(equals + 1);
    }
    if (name == "--json" || name == "--help" || name == "--version") {
      if (value) {
        error = "option '" + std::string(name) + "' takes no value";
        return std::nullopt;
      }
      if (name == "--json") options.json = true;
      if (name == "--help") options.help = true;
      if (name == "--version") options.version = true;
      continue;
    }
    if (name != "--board") {
      error = "unknown option '" + std::string(arg) + "'";
      return std::nullopt;
    }
    if (!value) {
      if (i + 1 >= argc) {
        error = "option '--board' needs a board number (0 to 7)";
        return std::nullopt;
      }
      value = argv[++i];
    }
    options.board = parse_board(*value);
    if (!options.board) {
      error = "bad board number '" + std::string(*value) + "' (0 to 7)";
      return std::nullopt;
    }
  }
  return options;
}

}  // namespace orvixinfo
