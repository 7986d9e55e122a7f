/*
 * Provides file helpers that refuse anything but a regular file or a private folder. FileReader
 * opens through open_regular and reads with EINTR retries. replace_file_contents writes a
 * temporary file beside the target and renames it over the target. folder_is_ours checks that a
 * folder is a real directory owned by the effective user and not writable by group or others.
 */
#include "platform/safe_files.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/posix/file_kind.h"

namespace platform {
namespace {

std::string reason() { return std::strerror(errno); }

int fd_of(std::intptr_t native) { return static_cast<int>(native); }

bool write_all(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    done += static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

std::unique_ptr<FileReader> FileReader::open(const std::string& path, bool& missing,
                                             std::string& error) {
  missing = false;
  const int fd = posix::open_regular(path, O_RDONLY, 0, error);
  if (fd < 0) {
    // open_regular leaves the open's own errno, so ENOENT tells a missing file apart from a
    // refused one, which gets EINVAL.
    missing = errno == ENOENT;
    return nullptr;
  }
  return std::unique_ptr<FileReader>(new FileReader(fd));
}

FileReader::~FileReader() { ::close(fd_of(native_)); }

// Returns the number of bytes read, or 0 at end of file, retrying on EINTR; any other failure
// returns -1 with error set.
long long FileReader::read(void* data, std::size_t count, std::string& error) {
  for (;;) {
    const ssize_t got = ::read(fd_of(native_), data, count);
    if (got >= 0) return got;
    if (errno == EINTR) continue;
    error = reason();
    return -1;
  }
}

bool replace_file_contents(const std::string& path, const std::string& text, std::string& error) {
  struct stat there {};
  // A missing path is fine because the rename creates it; only an existing entry that is not a
  // regular file is refused.
  if (::lstat(path.c_str(), &there) == 0 && !S_ISREG(there.st_mode)) {
    error = posix::not_regular_message(path, there.st_mode) + "; left as it is";
    return false;
  }
  // Beside the file, so that the rename stays on one file system; the
  // random end keeps textfile collectors (they read *.prom) away from it.
  std::vector<char> name(path.begin(), path.end());
  const std::string pattern = ".XXXXXX";
  name.insert(name.end(), pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd =
      ::mkostemp(name.data(), O_CLOEXEC);  // O_EXCL: never an existing name, never a link
  if (fd < 0) {
    error = path + ": cannot create a file beside it: " + reason();
    return false;
  }
  const std::string temporary = name.data();
  std::string failed;
  if (::fchmod(fd, 0644) != 0)
    failed = reason();
  else if (!write_all(fd, text))
    failed = reason();
  else if (::fsync(fd) != 0)
    failed = reason();
  // close can report a delayed write error, so its failure counts unless an earlier failure is
  // already recorded.
  if (::close(fd) != 0 && failed.empty()) failed = reason();
  // The rename replaces the target in one step, so readers see either the old contents or the
  // whole new contents.
  if (failed.empty() && ::rename(temporary.c_str(), path.c_str()) != 0) failed = reason();
  if (!failed.empty()) {
    ::unlink(temporary.c_str());
    error = path + ": " + failed;
    return false;
  }
  return true;
}

bool folder_is_ours(const std::string& folder, std::string& error) {
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) {
    error = folder + ": " + reason();
    return false;
  }
  if (!S_ISDIR(info.st_mode)) {
    error = folder + ": " + posix::file_kind_name(info.st_mode) + ", not a folder";
    return false;
  }
  if (info.st_uid != ::geteuid()) {
    error = folder + ": owned by another user (uid " + std::to_string(info.st_uid) + "); refused";
    return false;
  }
  // Example: mode 0775 fails here and is reported as 0775; 0700 or 0755 pass.
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
    error = folder + ": writable by other users (mode " + mode + "); refused";
    return false;
  }
  return true;
}

void report_file_size_limit_as_error() { ::signal(SIGXFSZ, SIG_IGN); }

}  // namespace platform
