#include "platform/message_report.h"

#include <poll.h>
#include <unistd.h>

#include <string>

namespace platform {

int message_report(const char* caption, const char* text) {
  std::string line = caption == nullptr ? "" : caption;
  line += ": ";
  line += text == nullptr ? "" : text;
  if (::isatty(STDERR_FILENO) == 0) {
    // Not a terminal: one line per report, so logs stay line-oriented.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    for (char& c : line) {
      if (c == '\n' || c == '\r') c = ' ';
    }
  }
  if (line.empty() || line.back() != '\n') line.push_back('\n');
  // One write so that reports of several threads do not mix. A full pipe or a
  // closed standard error loses (the rest of) the report rather than block.
  const char* rest = line.data();
  std::size_t left = line.size();
  while (left > 0) {
    pollfd ready{STDERR_FILENO, POLLOUT, 0};
    if (::poll(&ready, 1, 0) != 1 || (ready.revents & POLLOUT) == 0) break;
    const ssize_t written = ::write(STDERR_FILENO, rest, left);
    if (written <= 0) break;
    rest += written;
    left -= static_cast<std::size_t>(written);
  }
  return kReportOk;
}

}  // namespace platform
