#include "platform/terminal.h"

#include <windows.h>

#include <cstdio>

namespace platform {

// A console answers GetConsoleMode; a file or a pipe does not.
bool standard_error_is_terminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != FALSE;
}

// The C runtime of Windows buffers a line-buffered stream fully; unbuffered,
// each printf call reaches the file whole, as one write.
void write_standard_output_by_line() { std::setvbuf(stdout, nullptr, _IONBF, 0); }

}  // namespace platform
