// Whether the standard streams are a person's terminal or redirected.
#pragma once

namespace platform {

// True when standard error is a terminal (a console), false when it is
// redirected to a file or a pipe. Never blocks.
bool standard_error_is_terminal();

// Makes standard output reach its file, pipe or terminal line by line, as
// each line is printed, so that a reader sees every line at once and a
// process that is killed leaves every line it printed. Call it before
// anything is printed. Never blocks.
void write_standard_output_by_line();

}  // namespace platform
