// Whether the standard streams are a person's terminal or redirected.
#pragma once

namespace platform {

// True when standard error is a terminal (a console), false when it is
// redirected to a file or a pipe. Never blocks.
bool standard_error_is_terminal();

}  // namespace platform
