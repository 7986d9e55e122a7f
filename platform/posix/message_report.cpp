#include "platform/message_report.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace platform {
namespace {

// Writes what it can without blocking and without SIGPIPE ending the
// process; whatever does not fit is dropped.
void write_without_blocking(const std::string& line) {
  struct stat info {};
  if (::fstat(STDERR_FILENO, &info) != 0) return;
  if (S_ISSOCK(info.st_mode)) {
    ::send(STDERR_FILENO, line.data(), line.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    return;
  }
  int fd = STDERR_FILENO;
  if (S_ISFIFO(info.st_mode)) {
    // A second, non-blocking description of the same pipe, so that the mode
    // of the shared standard error does not change under anyone.
    fd = ::open("/proc/self/fd/2", O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
  }
  // A pipe without a reader raises SIGPIPE: keep it from this thread and
  // swallow it if it was not pending before.
  sigset_t pipe_signal;
  sigset_t previous;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &previous);
  sigset_t pending;
  sigpending(&pending);
  const bool was_pending = sigismember(&pending, SIGPIPE) == 1;

  const char* rest = line.data();
  std::size_t left = line.size();
  while (left > 0) {
    const ssize_t written = ::write(fd, rest, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) break;
    rest += written;
    left -= static_cast<std::size_t>(written);
  }

  if (!was_pending) {
    const timespec no_wait{0, 0};
    while (sigtimedwait(&pipe_signal, nullptr, &no_wait) == SIGPIPE) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (fd != STDERR_FILENO) ::close(fd);
}

}  // namespace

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
  // One write, so that reports of several threads do not mix.
  write_without_blocking(line);
  return kReportOk;
}

}  // namespace platform
