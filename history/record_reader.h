// Splits the bytes of a history into lines and the lines into records, in
// bounded memory: a line longer than kMaxLineBytes is skipped without being
// kept, and only the first kMaxNotes notes about skipped lines are kept (a
// last note counts the rest).
#pragma once

#include <cstddef>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace history {

inline constexpr std::size_t kMaxLineBytes = 64 * 1024;
inline constexpr std::size_t kMaxNotes = 100;
// Records are a few levels deep; a line nested deeper is no record.
inline constexpr int kMaxNesting = 16;

// Takes each record as it is read.
using RecordSink = std::function<void(nlohmann::ordered_json&& record)>;

class RecordReader {
 public:
  RecordReader(RecordSink each, std::vector<std::string>& notes)
      : each_(std::move(each)), notes_(notes) {}

  // The next bytes of the file, in pieces of any size.
  void feed(const char* data, std::size_t size);
  // The end of the file: a last line without a line end (a writer that died
  // mid-record) is skipped with a note.
  void finish();

 private:
  void end_line();
  void note(const std::string& text);

  RecordSink each_;
  std::vector<std::string>& notes_;
  std::string line_;
  bool too_long_ = false;
  long long number_ = 0;   // of the line being read, from 1
  long long unnoted_ = 0;  // skipped lines past kMaxNotes
};

// How deep the brackets of `line` nest (brackets inside strings do not count).
int nesting_depth(const std::string& line);

}  // namespace history
