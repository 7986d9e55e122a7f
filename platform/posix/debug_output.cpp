#include "platform/debug_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/posix/file_kind.h"

namespace platform {
namespace {

void write_all(int fd, const char* text, std::size_t length) {
  while (length > 0) {
    const ssize_t written = ::write(fd, text, length);
    if (written <= 0) return;
    text += written;
    length -= static_cast<std::size_t>(written);
  }
}

}  // namespace

void debug_output(const char* text) {
  if (text == nullptr || *text == '\0') return;
  const char* target = std::getenv("KX_DEBUG_OUTPUT");
  if (target == nullptr || *target == '\0') return;
  const std::size_t length = std::strlen(text);
  if (std::strcmp(target, "-") == 0) {
    write_all(STDERR_FILENO, text, length);
    return;
  }
  // Opened per call: the variable may change, and O_APPEND keeps the writes
  // of several processes whole. Only a regular file is written: a FIFO
  // without a reader or a device would block, and a link may have been
  // planted by someone else.
  std::string refused;
  const int fd = posix::open_regular(target, O_WRONLY | O_APPEND | O_CREAT, 0600, refused);
  if (fd < 0) return;
  write_all(fd, text, length);
  ::close(fd);
}

}  // namespace platform
