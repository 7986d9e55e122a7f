#include "platform/append_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/posix/file_kind.h"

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
  if (info.st_size == 0) return true;
  char last = '\n';
  return ::pread(fd, &last, 1, info.st_size - 1) != 1 || last == '\n';
}

// Takes the file's exclusive lock, trying for at most kAppendLockLimitMs:
// anyone who can read the file can lock it, and a record must never hold up
// the caller for ever.
bool lock_in_time(int fd, std::string& error) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(kAppendLockLimitMs);
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) {
      error = reason();
      return false;
    }
    if (Clock::now() >= deadline) {
      error = "another process has held the file's lock for more than " +
              std::to_string(kAppendLockLimitMs / 1000) + " s";
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace

bool append_line(const std::string& path, const std::string& line, std::string& error) {
  Descriptor file(posix::open_regular(path, O_RDWR | O_APPEND | O_CREAT, 0644, error));
  if (file.get() < 0) {
    // The caller names the file; the reason alone is told.
    if (error.rfind(path + ": ", 0) == 0) error.erase(0, path.size() + 2);
    return false;
  }
  if (!lock_in_time(file.get(), error)) return false;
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
    if (written > 0) {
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

}  // namespace platform
