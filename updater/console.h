// The operator's console: answers read from standard input, flushing the log,
// and the progress line that long work draws on a terminal.
#pragma once

#include <cstdio>

namespace orvixup {

// Reads one line (up to and including the first line feed or carriage
// return) and returns its first character that is not 0, so an empty line
// yields 10. End of input also ends the line: it then returns the first
// character read before it, or EOF when there was none.
// In an unattended run (see answer_yes_unattended) it returns 'y' at once
// and reads nothing.
int read_answer(std::FILE* in = stdin);

// Makes the run unattended (orvixup --yes): from now on every answer is a
// lower-case 'y' and no wait for Enter reads anything, so the log is what an
// operator who typed y and Enter at every prompt would see.
void answer_yes_unattended();
bool unattended();

// Makes everything printed so far visible (before a long wait, or before a
// text goes to standard error).
void flush_output();

// A one-line progress report on standard error, redrawn in place. It is shown
// only when standard error is a terminal, and erased again before the log
// goes on, so the log itself is never changed.
class ProgressLine {
 public:
  ProgressLine();
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // Draws `text` (printf style) in place of the previous line.
  void show(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Erases the line, if one is drawn; call before printing anything.
  void clear();

 private:
  bool enabled_;
  bool drawn_ = false;
};

}  // namespace orvixup
