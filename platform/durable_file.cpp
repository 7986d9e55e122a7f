/*
 * Implements DurableFile on a POSIX file descriptor: open creates or opens the path read-write
 * with mode 0600, and the other calls all work on that one descriptor by absolute offset (pread,
 * pwrite), so no shared file position moves. Every failure is reported as the text of errno in
 * `error`.
 */
#include "platform/durable_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {
namespace {

int fd_of(std::intptr_t native) { return static_cast<int>(native); }

std::string reason() { return std::strerror(errno); }

}  // namespace

std::unique_ptr<DurableFile> DurableFile::open(const std::string& path, std::string& error) {
  // O_CLOEXEC keeps the descriptor from leaking into programs started with exec.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = reason();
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

bool DurableFile::read_at(std::uint64_t offset, void* data, std::size_t count, std::string& error) const {
  auto* at = static_cast<unsigned char*>(data);
  while (count > 0) {
    const ssize_t done = ::pread(fd_of(native_), at, count, static_cast<off_t>(offset));
    // EINTR retries the same chunk; a return of 0 is end of file before `count` bytes arrived,
    // e.g. 10 bytes asked at offset 95 of a 100-byte file read 5, then get 0 and fail.
    if (done < 0 && errno == EINTR) continue;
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

bool DurableFile::write_at(std::uint64_t offset, const void* data, std::size_t count, std::string& error) {
  const auto* at = static_cast<const unsigned char*>(data);
  while (count > 0) {
    // pwrite may write fewer bytes than asked, so the pointer, count and offset advance together
    // until all are written.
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
  // fdatasync flushes the data and the metadata needed to read it back, such as the size.
  if (::fdatasync(fd_of(native_)) != 0) {
    error = reason();
    return false;
  }
  return true;
}

}  // namespace platform
