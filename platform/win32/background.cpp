#include "platform/background.h"

namespace platform {

// A Windows process cannot split; starting a copy of itself that reports
// back would need a second way to report ready. Not offered: the caller
// says so.
BackgroundStart start_in_background(const std::string&) {
  BackgroundStart start;
  start.error = "starting in the background is not available on Windows";
  return start;
}

void report_ready_in_background() {}

}  // namespace platform
