// The debugger output channel of this platform.
#pragma once

namespace platform {

// Writes `text` as given (no newline added) where KX_DEBUG_OUTPUT says: a file
// path (appended, created 0600 when missing; a link, FIFO, folder or device
// there is left alone and the text discarded), or "-" for standard error.
// Unset or empty: the text is discarded. One write per call, so lines of
// several threads or processes do not mix. Never fails visibly.
void debug_output(const char* text);

}  // namespace platform
