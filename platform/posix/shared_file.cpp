/*
 * Creates, opens and removes the mapped files behind the named objects. create_shared_file sizes
 * and maps a private temporary file, lets the caller initialise the memory, and only then renames
 * it onto the public path. open_shared_file maps an existing file only if it is a regular file of
 * this user with no group or other permissions. Failures set the platform last error, translated
 * from errno, and return an empty SharedMapping.
 */
#include "platform/shared_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/last_error.h"
#include "platform/object_names.h"
#include "platform/process.h"

namespace platform::detail {
namespace {

// Example: ENOSPC becomes kErrorNotEnoughMemory; any errno not listed becomes
// kErrorInvalidParameter.
std::uint32_t error_from_errno(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return kErrorFileNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
      return kErrorAccessDenied;
    case ENOMEM:
    case ENOSPC:
    case EMFILE:
    case ENFILE:
      return kErrorNotEnoughMemory;
    default:
      return kErrorInvalidParameter;
  }
}

SharedMapping fail(int error) {
  set_last_error(error_from_errno(error));
  return {};
}

}  // namespace

SharedMapping create_shared_file(const std::string& path, std::size_t size,
                                 const std::function<bool(void*)>& initialize) {
  if (size == 0) {
    set_last_error(kErrorInvalidParameter);
    return {};
  }
  static std::atomic<std::uint32_t> counter{0};
  // The process id and a per-process counter make the temporary name unique across processes and
  // threads, and O_EXCL fails rather than reuse an existing name.
  const std::string temp = path + ".new." + std::to_string(process_id()) + "." +
                           std::to_string(counter.fetch_add(1, std::memory_order_relaxed));
  const int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return fail(errno);
  SharedMapping mapping;
  struct stat info {};
  void* data = MAP_FAILED;
  int error = 0;
  // fchmod sets exactly 0600 whatever the umask removed, and ftruncate zero-fills the file up to
  // size.
  if (::fchmod(fd, 0600) != 0 || ::ftruncate(fd, static_cast<off_t>(size)) != 0 ||
      ::fstat(fd, &info) != 0) {
    error = errno;
  } else {
    // The mapping keeps its own reference to the file, so closing fd right afterwards does not end
    // it.
    data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED) error = errno;
  }
  ::close(fd);
  if (error == 0 && initialize && !initialize(data)) error = EINVAL;
  if (error == 0 && ::rename(temp.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    if (data != MAP_FAILED) ::munmap(data, size);
    ::unlink(temp.c_str());
    return fail(error);
  }
  mapping.data = data;
  mapping.size = size;
  mapping.inode = static_cast<std::uint64_t>(info.st_ino);
  return mapping;
}

SharedMapping open_shared_file(const std::string& path, std::size_t minimum_size) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  // Under O_NOFOLLOW a symbolic link at the path fails with ELOOP, which is reported as access
  // denied.
  if (fd < 0) return fail(errno == ELOOP ? EACCES : errno);
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    const int error = errno;
    ::close(fd);
    return fail(error);
  }
  if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0) {
    ::close(fd);
    return fail(EACCES);
  }
  const auto size = static_cast<std::size_t>(info.st_size);
  // Touching a mapping past the end of a shorter file would raise SIGBUS, so a file below
  // minimum_size is refused.
  if (size == 0 || size < minimum_size) {
    ::close(fd);
    set_last_error(kErrorInvalidHandle);
    return {};
  }
  void* data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  const int error = errno;
  ::close(fd);
  if (data == MAP_FAILED) return fail(error);
  return SharedMapping{data, size, static_cast<std::uint64_t>(info.st_ino)};
}

bool prepare_object_folder() {
  std::string ignored;
  if (prepare_shared_object_dir(ignored)) return true;
  set_last_error(kErrorAccessDenied);
  return false;
}

void unmap_shared(const SharedMapping& mapping) {
  if (mapping.data != nullptr) ::munmap(mapping.data, mapping.size);
}

void remove_shared_file(const std::string& path, std::uint64_t inode) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0 && static_cast<std::uint64_t>(info.st_ino) == inode) {
    ::unlink(path.c_str());
  }
}

}  // namespace platform::detail
