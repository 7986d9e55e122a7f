#include "platform/last_error.h"

namespace platform {

// A word of our own per thread, not the system's: the C and C++ runtimes
// make system calls of their own (starting and joining a thread resets the
// system's word), and the callers of this layer read the error after such
// calls. Where a system call fails, the Win32 files copy the system's error
// here (win32::keep_system_error); its numbers are the ones of the header.
namespace {
thread_local std::uint32_t t_last_error = 0;
}  // namespace

std::uint32_t last_error() { return t_last_error; }

void set_last_error(std::uint32_t error) { t_last_error = error; }

}  // namespace platform
