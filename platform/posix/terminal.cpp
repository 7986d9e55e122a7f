/*
 * Thin wrappers over isatty on standard error and line buffering of stdout.
 */
#include "platform/terminal.h"

#include <unistd.h>

#include <cstdio>

namespace platform {

bool standard_error_is_terminal() { return ::isatty(STDERR_FILENO) == 1; }

void write_standard_output_by_line() { std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ); }

}  // namespace platform
