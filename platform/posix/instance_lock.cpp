#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/object_names.h"

namespace platform {

// An exclusive flock on a 0600 lock file next to the named objects (in a
// folder that only this user can create names in), held for as long as the
// process runs.
std::unique_ptr<InstanceLock> InstanceLock::acquire(std::string_view name, bool& held_elsewhere,
                                                    std::string& error) {
  held_elsewhere = false;
  if (!namespace_fits(error) || !prepare_shared_object_dir(error)) return nullptr;
  std::string path = shared_object_path("lock", name);
  for (int attempt = 0; attempt < 10; ++attempt) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
      error = "cannot create the lock file " + path + ": " + std::strerror(errno);
      return nullptr;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int why = errno;
      ::close(fd);
      held_elsewhere = why == EWOULDBLOCK;
      if (!held_elsewhere) error = "cannot lock " + path + ": " + std::strerror(why);
      return nullptr;
    }
    // The previous holder may have removed the name between our open and
    // our lock: the lock counts only while the name still is our file.
    struct stat held {
    }, named{};
    if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
        held.st_ino == named.st_ino && held.st_dev == named.st_dev) {
      return std::unique_ptr<InstanceLock>(new InstanceLock(std::move(path), fd));
    }
    ::close(fd);
  }
  error = "the lock file " + path + " keeps changing";
  return nullptr;
}

InstanceLock::~InstanceLock() {
  ::unlink(path_.c_str());
  ::close(static_cast<int>(native_));
}

}  // namespace platform
