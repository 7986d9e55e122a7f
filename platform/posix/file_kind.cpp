#include "platform/posix/file_kind.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform::posix {
namespace {

struct KindName {
  mode_t type;
  const char* name;
};
constexpr KindName kKindNames[] = {
    {S_IFDIR, "a folder"}, {S_IFIFO, "a FIFO"},    {S_IFCHR, "a device"},
    {S_IFBLK, "a device"}, {S_IFSOCK, "a socket"}, {S_IFLNK, "a symbolic link"},
};

}  // namespace

const char* file_kind_name(mode_t mode) {
  for (const KindName& row : kKindNames)
    if ((mode & S_IFMT) == row.type) return row.name;
  return "not a regular file";
}

std::string not_regular_message(const std::string& path, mode_t mode) {
  return path + ": " + file_kind_name(mode) + ", not a regular file";
}

int open_regular(const std::string& path, int flags, mode_t mode, std::string& error) {
  // Refusals leave errno EINVAL. What is there already is refused without opening it at all
  // (opening a device can have effects of its own); the check after the open covers a file swapped
  // in between.
  struct stat before {};
  if (::lstat(path.c_str(), &before) == 0 && !S_ISREG(before.st_mode)) {
    error = not_regular_message(path, before.st_mode);
    errno = EINVAL;
    return -1;
  }
  const int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
  if (fd < 0) {
    const int why = errno;
    struct stat named {};
    // A link at the last component, or a folder opened for writing: say what it is.
    if ((why == ELOOP || why == EISDIR || why == ENXIO) && ::lstat(path.c_str(), &named) == 0 &&
        !S_ISREG(named.st_mode)) {
      error = not_regular_message(path, named.st_mode);
      errno = EINVAL;
    } else {
      error = path + ": " + std::strerror(why);
      errno = why;
    }
    return -1;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    error = info.st_mode != 0 ? not_regular_message(path, info.st_mode)
                              : path + ": " + std::strerror(errno);
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  const int status = ::fcntl(fd, F_GETFL);
  if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  return fd;
}

}  // namespace platform::posix
