/*
 * Keeps the run's unattended flag, reads one-line answers from a stream, and draws an erasable
 * progress line on standard error only when that is a terminal. The show method flushes standard
 * output before drawing. A drawn line is erased by clear or by the destructor.
 */
#include "updater/console.h"

#include <cstdarg>

#include "platform/terminal.h"

namespace orvixup {
namespace {

bool answering_yes = false;

}  // namespace

void answer_yes_unattended() { answering_yes = true; }

bool unattended() { return answering_yes; }

int read_answer(std::FILE* in) {
  if (answering_yes) return 'y';
  int first = EOF;
  for (;;) {
    int c = std::fgetc(in);
    if (c == EOF) return first;
    // Zero bytes are skipped when looking for the first character: the input 0, 'y', '\n' returns
    // 'y'.
    if (first == EOF && c != 0) first = c;
    if (c == '\n' || c == '\r') return first;
  }
}

void flush_output() { std::fflush(stdout); }

ProgressLine::ProgressLine() : enabled_(platform::standard_error_is_terminal()) {}

ProgressLine::~ProgressLine() { clear(); }

void ProgressLine::show(const char* format, ...) {
  if (!enabled_) return;
  // What goes to standard output first must not land behind the progress line.
  std::fflush(stdout);
  char text[128];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // The "\r" returns to column 0, and "\033[K" erases whatever a longer earlier text left to the
  // right.
  std::fprintf(stderr, "\r%s\033[K", text);
  std::fflush(stderr);
  drawn_ = true;
}

void ProgressLine::clear() {
  if (!drawn_) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  drawn_ = false;
}

}  // namespace orvixup
