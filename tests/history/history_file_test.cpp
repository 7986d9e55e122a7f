// The upgrade history's file: records appended by several processes at once
// land whole, a torn line is skipped with a note and never swallows the next
// record, a full disk is an error, and the record times read back.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "history/history_file.h"
#include "history/upgrade_record.h"
#include "history/utc_time.h"
#include "support/scoped_env.h"

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>

#include "support/temp_dir.h"
#endif

namespace {

// Reads in binary mode so line ends are compared byte for byte, with no CRLF translation on
// Windows.
std::string read_all(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The temporary stream is flushed and closed at the end of this statement, so the file is complete
// before any later read; trunc replaces whatever an earlier step left.
void write_all(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// label_size sets the length of the region's "before" label; the concurrency tests pass 9000 +
// 1000 * writer, so every writer's records have their own size and a line spliced from two writers
// shows up as a wrong label length.
history::UpgradeRecord record_of(int board, int serial, std::size_t label_size = 8) {
  history::UpgradeRecord record;
  record.time = history::utc_now();
  record.host = "host";
  record.board = board;
  record.serial = serial;
  record.answer = history::Answer::upgraded;
  record.regions.push_back({1, history::RegionContents{"1.0.30.27", std::string(label_size, 'x')},
                            history::RegionContents{"1.0.32.29", "fx"},
                            history::RegionResult::programmed, 0});
  return record;
}

// Only the path is set; the other fields of the location keep their defaults.
history::Location at(const std::string& path) {
  history::Location location;
  location.path = path;
  return location;
}

// Every record of the file, kept (the readers of the programs keep less).
struct ReadBack {
  // Filled by read_history with the notes it makes, such as skipped lines.
  history::History history;
  std::vector<nlohmann::ordered_json> records;
  std::string error;
  bool ok = false;
};

// The callback moves each parsed record into records, in file order; ok is read_history's own
// result, and on failure error holds its message.
ReadBack read_back(const std::string& path) {
  ReadBack read;
  read.ok = history::read_history(
      at(path), [&](nlohmann::ordered_json&& record) { read.records.push_back(std::move(record)); },
      read.history, read.error);
  return read;
}

TEST(HistoryTime, UtcTextsReadBackAsSeconds) {
  const struct {
    const char* text;
    // value_or(-1) below turns an unparsable text into -1, so a rejected text matches these rows.
    long long seconds;  // -1: not a time
  } cases[] = {
      {"1970-01-01T00:00:00Z", 0},          {"2026-12-13T09:41:07Z", 1797154867},
      {"2024-02-29T23:59:59Z", 1709251199}, {"2023-02-29T00:00:00Z", -1},  // no such day
      {"2026-12-13T24:00:00Z", -1},         {"2026-12-13 09:41:07Z", -1},
      {"2026-12-13T09:41:07", -1},          {"", -1},
  };
  for (const auto& c : cases) {
    const auto seconds = history::utc_seconds(c.text);
    EXPECT_EQ(seconds.value_or(-1), c.seconds) << c.text;
  }
  // Whatever utc_now produces must itself parse back as a time.
  EXPECT_TRUE(history::utc_seconds(history::utc_now()).has_value()) << history::utc_now();
}

TEST(HistoryFile, ATornLineIsSkippedWithANoteAndTheNextRecordStaysWhole) {
#ifdef _WIN32
  const std::string path = std::string(std::getenv("TEMP")) + "\\orvix-torn-history.jsonl";
#else
  kxtest::TempDir dir;
  const std::string path = dir.path() + "/history.jsonl";
#endif
  const std::string first = history::record_line(record_of(0, 1001));
  // A writer that died in the middle of its record.
  const std::string torn = history::record_line(record_of(1, 1002)).substr(0, 40);
  write_all(path, first + torn);

  const ReadBack read = read_back(path);
  ASSERT_TRUE(read.ok) << read.error;
  ASSERT_EQ(read.records.size(), 1u);
  EXPECT_EQ(read.records[0]["serial"], 1001);
  ASSERT_EQ(read.history.notes.size(), 1u);
  // While the torn text is the last line, the note names it as torn rather than as a bad record.
  EXPECT_EQ(read.history.notes[0], "line 2 is torn (the last line has no line end); skipped");

  // The next record starts a line of its own; the torn one is then a bad
  // line in the middle, skipped as well.
  const std::string third = history::record_line(record_of(2, 1003));
  std::string error;
  ASSERT_TRUE(history::append_record(at(path), third, error)) << error;
  // append_record first ends the torn line, so the new record gets a line of its own and is not
  // glued to the broken bytes.
  EXPECT_EQ(read_all(path), first + torn + "\n" + third);
  const ReadBack again = read_back(path);
  ASSERT_TRUE(again.ok) << again.error;
  ASSERT_EQ(again.records.size(), 2u);
  EXPECT_EQ(again.records[1]["serial"], 1003);
  ASSERT_EQ(again.history.notes.size(), 1u);
  // Once a line follows it, the same torn text is reported as an ordinary bad line.
  EXPECT_EQ(again.history.notes[0], "line 2 is not a record; skipped");
  // Needed on Windows, where the file lives in TEMP rather than in a directory that removes
  // itself.
  std::remove(path.c_str());
}

// Every writer's records whole and in its own order, each of its labels of
// the writer's own length.
void expect_whole_records(const std::string& path, int writers, int records_each) {
  const ReadBack read = read_back(path);
  ASSERT_TRUE(read.ok) << read.error;
  // The message is built only when the check fails, so notes[0] is read only when a note exists.
  EXPECT_TRUE(read.history.notes.empty()) << read.history.notes[0];
  ASSERT_EQ(read.records.size(), std::size_t(writers * records_each));
  std::map<int, int> next_serial;
  for (const auto& record : read.records) {
    const int writer = record["board"];
    // next_serial starts each writer at 0, so its serials must come back as 0, 1, 2… in the order
    // it wrote them.
    EXPECT_EQ(record["serial"], next_serial[writer]++);
    EXPECT_EQ(record["regions"][0]["before"]["label"].get<std::string>().size(),
              std::size_t(9000 + 1000 * writer));
  }
}

TEST(HistoryFile, ConcurrentThreadsAppendWholeLines) {
  // Each append opens the file anew, so the threads contend for its lock as
  // processes do.
#ifdef _WIN32
  const std::string path = std::string(std::getenv("TEMP")) + "\\orvix-threads-history.jsonl";
  // The Windows path is fixed, so records left by an earlier run are removed before the count is
  // checked.
  std::remove(path.c_str());
#else
  kxtest::TempDir dir;
  const std::string path = dir.path() + "/history.jsonl";
#endif
  constexpr int kWriters = 4;
  constexpr int kRecords = 25;
  std::vector<std::thread> writers;
  // Atomic because all threads add to it; error, by contrast, is local to each thread.
  std::atomic<int> failures{0};
  for (int w = 0; w < kWriters; ++w)
    writers.emplace_back([&, w] {
      std::string error;
      for (int i = 0; i < kRecords; ++i)
        if (!history::append_record(at(path),
                                    history::record_line(record_of(w, i, 9000 + 1000 * w)), error))
          ++failures;
    });
  for (std::thread& writer : writers) writer.join();
  EXPECT_EQ(failures, 0);
  expect_whole_records(path, kWriters, kRecords);
  std::remove(path.c_str());
}

TEST(HistoryFile, AMissingFileIsAnEmptyHistory) {
  // A relative path into a folder that does not exist: reading succeeds, flags the history as
  // missing and yields no records.
  const ReadBack read = read_back("no-such-folder/history.jsonl");
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_TRUE(read.history.missing);
  EXPECT_TRUE(read.records.empty());
}

TEST(HistoryFile, TheBoardSummaryKeepsPerSerialTheLastRecordTheLastEndAndALaterStart) {
#ifdef _WIN32
  const std::string path = std::string(std::getenv("TEMP")) + "\\orvix-summary-history.jsonl";
#else
  kxtest::TempDir dir;
  const std::string path = dir.path() + "/history.jsonl";
#endif
  // serial 1: started, upgraded, aborted, started (open); serial 2: started,
  // upgraded, refused; a record without a serial number.
  const char* lines[] = {
      R"({"n":1,"serial":1,"answer":"started"})",  R"({"n":2,"serial":2,"answer":"started"})",
      R"({"n":3,"serial":1,"answer":"upgraded"})", R"({"n":4,"answer":"aborted"})",
      R"({"n":5,"serial":2,"answer":"upgraded"})", R"({"n":6,"serial":1,"answer":"aborted"})",
      R"({"n":7,"serial":1,"answer":"started"})",  R"({"n":8,"serial":2,"answer":"refused"})",
  };
  std::string text;
  for (const char* line : lines) text += std::string(line) + "\n";
  write_all(path, text);
  history::History kept;
  history::BoardSummary summary;
  std::string error;
  // The summary's sink receives every record, and take then fills kept.records with what the
  // summary kept.
  ASSERT_TRUE(history::read_history(at(path), summary.sink(), kept, error)) << error;
  summary.take(kept);
  std::vector<int> order;
  for (const auto& record : kept.records) order.push_back(record["n"]);
  // Serial 1 keeps its upgrade 3 and its later start 7; serial 2 keeps its upgrade 5 and its last
  // record 8; record 4, which has no serial, and the rest are dropped; the kept records stay in
  // file order.
  EXPECT_EQ(order, (std::vector<int>{3, 5, 7, 8}));
  std::remove(path.c_str());
}

TEST(HistoryLocation, TheVariableNamesTheFileOrSwitchesItOff) {
  {
    // Each block's ScopedEnv holds its value only until the end of that block, so the three cases
    // do not leak into each other.
    kxtest::ScopedEnv env("ORVIX_HISTORY", "off");
    const history::Location location = history::history_location();
    EXPECT_TRUE(location.off);
    EXPECT_EQ(location.path, "");
  }
  {
    kxtest::ScopedEnv env("ORVIX_HISTORY", "elsewhere.jsonl");
    const history::Location location = history::history_location();
    EXPECT_FALSE(location.off);
    EXPECT_EQ(location.path, "elsewhere.jsonl");
  }
  // nullptr leaves the variable unset, which selects the default location.
  kxtest::ScopedEnv env("ORVIX_HISTORY", nullptr);
  const history::Location location = history::history_location();
  EXPECT_TRUE(location.is_default);
#ifdef _WIN32
  EXPECT_EQ(location.path, std::string(std::getenv("ProgramData")) + "\\Orvix\\history.jsonl");
#else
  const std::string wanted =
      geteuid() == 0 ? "/var/lib/orvix/history.jsonl" : "/orvix/history.jsonl";
  // Only the tail is compared, because the part before it is not fixed by this test.
  EXPECT_EQ(location.path.substr(location.path.size() - wanted.size()), wanted) << location.path;
#endif
}

#ifndef _WIN32
TEST(HistoryFile, ConcurrentWritersAppendWholeLines) {
  // Records larger than a pipe buffer and a page, from four processes at
  // once: every line must be one whole record.
  kxtest::TempDir dir;
  const std::string path = dir.path() + "/history.jsonl";
  constexpr int kWriters = 4;
  constexpr int kRecords = 40;
  std::vector<pid_t> writers;
  for (int w = 0; w < kWriters; ++w) {
    // Real processes, not threads, so the file lock is contended across processes.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      std::string error;
      int failures = 0;
      for (int i = 0; i < kRecords; ++i)
        if (!history::append_record(at(path),
                                    history::record_line(record_of(w, i, 9000 + 1000 * w)), error))
          ++failures;
      // _exit skips the test framework's exit handlers in the child; the failure count, at most
      // 40, fits in the exit status that the parent checks.
      _exit(failures);
    }
    writers.push_back(pid);
  }
  for (pid_t pid : writers) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  expect_whole_records(path, kWriters, kRecords);
}

TEST(HistoryFile, ADeviceOrAFolderInPlaceOfTheFileIsAnError) {
  std::string error;
  EXPECT_FALSE(
      history::append_record(at("/dev/full"), history::record_line(record_of(0, 1)), error));
  EXPECT_NE(error, "");
  kxtest::TempDir dir;
  // A directory path cannot be opened as the history file, so this append must fail with a message
  // as well.
  EXPECT_FALSE(
      history::append_record(at(dir.path()), history::record_line(record_of(0, 1)), error));
  EXPECT_NE(error, "");
}
#endif

}  // namespace
