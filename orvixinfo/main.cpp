// orvixinfo: which boards the driver offers, what every Orvix board holds,
// and whether it needs the upgrade that orvixup carries. It only reads: it
// never writes to a board, never asks a question and never waits for input.
//
//   orvixinfo [--json] [--verify] [--board N] [--help] [--version]
//   orvixinfo --history [--json] [--board N]
//   orvixinfo --prometheus [--output FILE] [--verify] [--board N]
//
// Exit status: 0 every Orvix board is up to date; 1 at least one is not; 2 no
// Orvix board; 3 error (bad argument, a board that stopped answering, a
// region that could not be read back, output failure, a stop request). With
// --history or --prometheus: 0 once written, 3 on error.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>

#include "images/image_table.h"
#include "orvixinfo/command_line.h"
#include "orvixinfo/describe.h"
#include "orvixinfo/exit_status.h"
#include "orvixinfo/history_output.h"
#include "orvixinfo/inventory.h"
#include "orvixinfo/json_output.h"
#include "orvixinfo/program_version.h"
#include "orvixinfo/prometheus_output.h"
#include "orvixinfo/table_output.h"
#include "orvixinfo/upgrade_failure.h"
#include "platform/safe_files.h"
#include "platform/stop_request.h"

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
      std::fprintf(stderr, "orvixinfo: board %d: %s\n", board.index,
                   error_line(*board.error).c_str());
}

// Reads the history at its place, handing each record to `each`; notes
// about skipped lines go to standard error. False when the file exists but
// cannot be read (or is no regular file, or lies in a folder that others
// can write).
bool read_history(HistoryView& view, const history::RecordSink& each) {
  view.location = history::history_location();
  if (view.location.off || view.location.path.empty()) return true;
  std::string error;
  if (!history::read_history(view.location, each, view.history, error)) {
    std::fprintf(stderr, "orvixinfo: history: %s\n", error.c_str());
    return false;
  }
  for (const std::string& note : view.history.notes)
    std::fprintf(stderr, "orvixinfo: history %s: %s\n", view.location.path.c_str(), note.c_str());
  return true;
}

int show_history(const Options& options) {
  HistoryView view;
  // Only the records that are shown are kept.
  const auto keep = [&](nlohmann::ordered_json&& record) {
    if (selected(record, options.board)) view.records.push_back(std::move(record));
  };
  if (!read_history(view, keep)) return kError;
  const std::string text =
      options.json ? history_json(view, options.board) : history_table(view, options.board);
  if (!write_output(text)) {
    std::fprintf(stderr, "orvixinfo: cannot write the output\n");
    return kError;
  }
  return kAllUpToDate;
}

// Set by Ctrl-C or a termination request while --verify reads back.
std::atomic<bool> stop_requested{false};

struct Inventory {
  std::vector<BoardInfo> boards;
  HistoryView history;
  double seconds = 0;    // how long reading the boards took
  bool stopped = false;  // a stop request ended the read-back
};

// Reads the history, then the boards of the command line, and judges every
// board's upgrades by both.
Inventory take_inventory(const Options& options, const orvixup::ImageSet& set) {
  Inventory inventory;
  // An unreadable history leaves its findings and the last upgrades out.
  // Only what the verdicts and the metrics read is kept of it.
  history::BoardSummary summary;
  read_history(inventory.history, summary.sink());
  summary.take(inventory.history.history);
  ReadSettings settings;
  settings.verify = options.verify;
  settings.stop = &stop_requested;
  const auto start = std::chrono::steady_clock::now();
  inventory.boards = read_boards(options.board.value_or(0),
                                 options.board.value_or(kBoardIndices - 1), set, settings);
  inventory.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  for (const BoardInfo& board : inventory.boards)
    if (board.verify && board.verify->stopped) inventory.stopped = true;
  judge_upgrades(inventory.boards,
                 inventory.history.location.off ? nullptr : &inventory.history.history);
  return inventory;
}

bool stopped(const Inventory& inventory) {
  if (!inventory.stopped) return false;
  std::fprintf(stderr, "orvixinfo: stopped before the read-back ended; nothing written\n");
  return true;
}

int write_metrics(const Options& options, const orvixup::ImageSet& set) {
  const Inventory inventory = take_inventory(options, set);
  if (stopped(inventory)) return kError;
  const std::vector<BoardInfo>& boards = inventory.boards;
  InventoryRun run;
  run.seconds = inventory.seconds;
  report_errors(boards);
  for (const BoardInfo& board : boards)
    if (board.error) run.success = false;
  const std::string text = prometheus_document(boards, inventory.history.history, run);
  std::string error;
  const bool written =
      options.output ? replace_with(*options.output, text, error) : write_output(text);
  if (!written) {
    std::fprintf(stderr, "orvixinfo: cannot write the metrics%s%s\n", error.empty() ? "" : ": ",
                 error.c_str());
    return kError;
  }
  return kAllUpToDate;
}

}  // namespace

int main(int argc, char** argv) {
  // A metrics file that reaches the file size limit is a write error, not
  // the end of the program.
  platform::report_file_size_limit_as_error();
  std::string error;
  const auto options = parse_command_line(argc, argv, error);
  if (!options) {
    std::fprintf(stderr, "orvixinfo: %s\n%s", error.c_str(), usage());
    return kError;
  }
  if (options->help) return write_output(usage()) ? kAllUpToDate : kError;
  if (options->version) return write_output(version_text()) ? kAllUpToDate : kError;

  if (options->history) return show_history(*options);
  // The read-back is long: a stop request ends it cleanly, with the board
  // closed (before any thread starts, as the watch requires).
  if (options->verify) platform::watch_stop_requests(&stop_requested);
  const orvixup::ImageSet set = orvixup::embedded_image_set();
  if (options->prometheus) return write_metrics(*options, set);
  const Inventory inventory = take_inventory(*options, set);
  if (stopped(inventory)) return kError;
  const std::vector<BoardInfo>& boards = inventory.boards;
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
