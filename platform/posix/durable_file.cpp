/*
 * Opens or creates a regular file (mode 0600) for reading and writing. It holds an exclusive flock
 * on it for the object's lifetime, and the destructor's close releases that lock. The other
 * methods report the size, read and write at explicit offsets, and flush data with fdatasync.
 * Reads and writes loop until the whole count is done, and EINTR makes them retry. Every failure
 * returns false with a text reason in `error`.
 */
#include "platform/durable_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/file_kind.h"

namespace platform {
namespace {

int fd_of(std::intptr_t native) { return static_cast<int>(native); }

std::string reason() { return std::strerror(errno); }

}  // namespace

std::unique_ptr<DurableFile> DurableFile::open(const std::string& path, std::string& error) {
  std::string why;
  const int fd = posix::open_regular(path, O_RDWR | O_CREAT, 0600, why);
  if (fd < 0) {
    // When errno is EINVAL, open_regular's own message is passed on; otherwise the system's text
    // for errno is used.
    error = errno == EINVAL ? why : reason();
    return nullptr;
  }
  // Held for as long as the file is open: a second user of the file is
  // refused instead of writing over this one's data.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // EWOULDBLOCK means another open descriptor already holds the lock, since LOCK_NB refuses to
    // wait.
    error = errno == EWOULDBLOCK ? "another process has it open (it is locked)" : reason();
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<DurableFile>(new DurableFile(fd));
}

DurableFile::~DurableFile() { ::close(fd_of(native_)); }

bool DurableFile::size(std::uint64_t& bytes, std::string& error) const {
  struct stat info {};
  if (::fstat(fd_of(native_), &info) != 0) {
    error = reason();
    return false;
  }
  bytes = static_cast<std::uint64_t>(info.st_size);
  return true;
}

bool DurableFile::read_at(std::uint64_t offset, void* data, std::size_t count,
                          std::string& error) const {
  auto* at = static_cast<unsigned char*>(data);
  while (count > 0) {
    const ssize_t done = ::pread(fd_of(native_), at, count, static_cast<off_t>(offset));
    if (done < 0 && errno == EINTR) continue;
    // Zero bytes means end of file: reading 10 bytes at offset 95 of a 100-byte file gets 5, then
    // 0, and fails as shorter.
    if (done <= 0) {
      error = done == 0 ? "the file is shorter" : reason();
      return false;
    }
    at += done;
    count -= static_cast<std::size_t>(done);
    offset += static_cast<std::uint64_t>(done);
  }
  return true;
}

bool DurableFile::write_at(std::uint64_t offset, const void* data, std::size_t count,
                           std::string& error) {
  const auto* at = static_cast<const unsigned char*>(data);
  while (count > 0) {
    // A short write continues at the advanced offset. Writing past the end extends the file.
    const ssize_t done = ::pwrite(fd_of(native_), at, count, static_cast<off_t>(offset));
    if (done < 0) {
      if (errno == EINTR) continue;
      error = reason();
      return false;
    }
    at += done;
    count -= static_cast<std::size_t>(done);
    offset += static_cast<std::uint64_t>(done);
  }
  return true;
}

bool DurableFile::sync(std::string& error) {
  // Without this step, written data may still sit only in the system's cache.
  if (::fdatasync(fd_of(native_)) != 0) {
    error = reason();
    return false;
  }
  return true;
}

}  // namespace platform
