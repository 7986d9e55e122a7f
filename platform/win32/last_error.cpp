#include "platform/last_error.h"

#include <windows.h>

namespace platform {

// The system's own last-error word: its numbers are the ones listed in the
// header, so errors of system calls pass through unchanged.
std::uint32_t last_error() { return GetLastError(); }

void set_last_error(std::uint32_t error) { SetLastError(error); }

}  // namespace platform
