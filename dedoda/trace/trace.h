// Trace output and the library's two message reports. kx_trace itself is
// public (dedoda.h); these are the internal reports used by the transports.
#pragma once

#include "dedoda.h"

namespace kx::trace {

// Longest trace line (with its NUL) that reaches the driver's log and the
// debug output; longer lines are cut.
inline constexpr int kTraceTextSize = 512;
// Longest report text (with its NUL); longer texts are cut.
inline constexpr int kReportTextSize = 256;

// Formats the message (printf style), shows it under the caption
// "Error:DEDODA" and sends it to the debug output. Never blocks, never ends
// the process. Always returns 0.
int report_error(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Reports a failed internal check as "Assert Failed\n<condition>\nFile:'<file>':<line>"
// under the caption "Assert:DEDODA". Execution goes on; returns the
// report's answer.
int report_assert(const char* condition, const char* file, int line);

}  // namespace kx::trace
