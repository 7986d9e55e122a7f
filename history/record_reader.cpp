/*
 * Turns a history's bytes into records in bounded memory. feed() gathers bytes into line_ up to
 * each line end, and end_line() parses that line and passes a well-shaped JSON object to each_.
 * finish() deals with a last line that has no line end and adds the count of notes beyond
 * kMaxNotes. note() caps the notes, and nesting_depth() is checked before parsing so that an
 * overly deep line is rejected without being parsed.
 */
#include "history/record_reader.h"

#include <algorithm>
#include <cstring>

#include "history/record_shape.h"

namespace history {

// Escapes are followed only inside strings, so in {"a":"}"} the quoted brace is ignored;
// unbalanced closers may push depth below zero, but only the maximum is returned.
int nesting_depth(const std::string& line) {
  int depth = 0;
  int deepest = 0;
  bool in_string = false;
  bool escaped = false;
  for (const char c : line) {
    if (in_string) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        in_string = false;
      continue;
    }
    if (c == '"')
      in_string = true;
    else if (c == '{' || c == '[')
      deepest = std::max(deepest, ++depth);
    else if (c == '}' || c == ']')
      --depth;
  }
  return deepest;
}

void RecordReader::feed(const char* data, std::size_t size) {
  while (size > 0) {
    const char* end = static_cast<const char*>(std::memchr(data, '\n', size));
    const std::size_t piece = end == nullptr ? size : static_cast<std::size_t>(end - data);
    if (!too_long_) {
      // With kMaxLineBytes 65536, a 65537-byte line sets too_long_ and frees its storage; the rest
      // of that line is dropped up to its line end.
      if (line_.size() + piece > kMaxLineBytes) {
        too_long_ = true;
        line_.clear();
        line_.shrink_to_fit();
      } else {
        line_.append(data, piece);
      }
    }
    if (end == nullptr) return;
    end_line();
    // Steps over the line end itself.
    data += piece + 1;
    size -= piece + 1;
  }
}

void RecordReader::finish() {
  // A line still marked too long at the end of the file is also torn, and it is noted once, as
  // torn.
  if (!line_.empty() || too_long_) {
    ++number_;
    note("line " + std::to_string(number_) + " is torn (the last line has no line end); skipped");
    line_.clear();
    too_long_ = false;
  }
  // The count note is added once, after at most kMaxNotes kept notes.
  if (unnoted_ > 0) notes_.push_back(std::to_string(unnoted_) + " more lines skipped");
  unnoted_ = 0;
}

void RecordReader::end_line() {
  ++number_;
  const std::string where = "line " + std::to_string(number_);
  if (too_long_) {
    too_long_ = false;
    note(where + " is longer than " + std::to_string(kMaxLineBytes) + " bytes; skipped");
    return;
  }
  // A CRLF ending is accepted; blank lines are skipped without a note but still count in the line
  // numbers.
  if (!line_.empty() && line_.back() == '\r') line_.pop_back();
  if (line_.empty()) return;
  nlohmann::ordered_json record;
  // A line deeper than kMaxNesting is never parsed, so record stays null and is noted as not a
  // record; a parse error yields a discarded value rather than an exception.
  if (nesting_depth(line_) <= kMaxNesting)
    record = nlohmann::ordered_json::parse(line_, nullptr, false);
  line_.clear();
  std::string key;
  if (record.is_discarded() || !record.is_object()) {
    note(where + " is not a record; skipped");
  } else if (!record_shape_ok(record, key)) {
    note(where + " is not a record (\"" + key + "\" holds a value of another kind); skipped");
  } else {
    each_(std::move(record));
  }
}

void RecordReader::note(const std::string& text) {
  if (notes_.size() < kMaxNotes)
    notes_.push_back(text);
  else
    ++unnoted_;
}

}  // namespace history
