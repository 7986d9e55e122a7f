// orvixinfo: which boards the driver offers, what every Orvix board holds,
// and whether it needs the upgrade that orvixup carries. It only reads: it
// never writes to a board, never asks a question and never waits for input.
//
//   orvixinfo [--json] [--board N] [--help] [--version]
//
// Exit status: 0 every Orvix board is up to date; 1 at least one is not; 2 no
// Orvix board; 3 error (bad argument, a board that stopped answering, output
// failure).
#include <cstdio>
#include <string>

#include "images/image_table.h"
#include "orvixinfo/command_line.h"
#include "orvixinfo/describe.h"
#include "orvixinfo/exit_status.h"
#include "orvixinfo/inventory.h"
#include "orvixinfo/json_output.h"
#include "orvixinfo/program_version.h"
#include "orvixinfo/table_output.h"

namespace {

using namespace orvixinfo;

// Writes `text` to standard output; false when it could not be written whole.
bool write_output(const std::string& text) {
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  return std::fflush(stdout) == 0 && written && std::ferror(stdout) == 0;
}

std::string version_text() {
  return std::string("orvixinfo ") + kProgramVersion + "\nlibrary " + library_version() +
         "\nimage set " + orvix::images::kPackageVersionText + "\n";
}

void report_errors(const std::vector<BoardInfo>& boards) {
  for (const BoardInfo& board : boards)
    if (board.error)
      std::fprintf(stderr, "orvixinfo: board %d: %s\n", board.index, error_line(*board.error).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  const auto options = parse_command_line(argc, argv, error);
  if (!options) {
    std::fprintf(stderr, "orvixinfo: %s\n%s", error.c_str(), usage());
    return kError;
  }
  if (options->help) return write_output(usage()) ? kAllUpToDate : kError;
  if (options->version) return write_output(version_text()) ? kAllUpToDate : kError;

  const orvixup::ImageSet set = orvixup::embedded_image_set();
  const int first = options->board.value_or(0);
  const int last = options->board.value_or(kBoardIndices - 1);
  const std::vector<BoardInfo> boards = read_boards(first, last, set);
  const ExitStatus status = inventory_status(boards);

  report_errors(boards);
  const std::string text =
      options->json ? json_document(boards, set, status) : table_document(boards, set);
  if (!write_output(text)) {
    std::fprintf(stderr, "orvixinfo: cannot write the output\n");
    return kError;
  }
  return status;
}
