/*
 * Keeps one last error code per thread, kErrorSuccess until set_last_error stores another.
 */
#include "platform/last_error.h"

namespace platform {
namespace {
thread_local std::uint32_t t_last_error = kErrorSuccess;
}  // namespace

std::uint32_t last_error() { return t_last_error; }

void set_last_error(std::uint32_t error) { t_last_error = error; }

}  // namespace platform
