#include "platform/append_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform {
namespace {

std::string reason() { return std::strerror(errno); }

// Closes the descriptor (and so releases its lock) on every way out.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// True when the regular file ends in a line feed or is empty.
bool ends_a_line(int fd, const struct stat& info) {
  if (!S_ISREG(info.st_mode) || info.st_size == 0) return true;
  char last = '\n';
  return ::pread(fd, &last, 1, info.st_size - 1) != 1 || last == '\n';
}

}  // namespace

bool append_line(const std::string& path, const std::string& line, std::string& error) {
  Descriptor file(::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
  if (file.get() < 0) {
    error = reason();
    return false;
  }
  while (::flock(file.get(), LOCK_EX) != 0) {
    if (errno != EINTR) {
      error = reason();
      return false;
    }
  }
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) {
    error = reason();
    return false;
  }
  const std::string record = ends_a_line(file.get(), info) ? line : "\n" + line;
  ssize_t written = -1;
  do {
    written = ::write(file.get(), record.data(), record.size());
  } while (written < 0 && errno == EINTR);
  if (written != static_cast<ssize_t>(record.size())) {
    error = written < 0 ? reason() : "no room for the whole record";
    // Nothing of this record may stay behind; the lock keeps others out.
    if (written > 0 && S_ISREG(info.st_mode)) {
      if (::ftruncate(file.get(), info.st_size) != 0) error += " (and cutting it off failed)";
    }
    return false;
  }
  if (::fsync(file.get()) != 0) {
    error = reason();
    return false;
  }
  return true;
}

bool replace_file(const std::string& from, const std::string& to, std::string& error) {
  if (std::rename(from.c_str(), to.c_str()) != 0) {
    error = reason();
    return false;
  }
  return true;
}

}  // namespace platform
