/*
 * Reports device endpoints as supported and makes the folder holding them with owner-only access,
 * accepting an existing path only when it is a directory and mapping failures to platform error
 * codes.
 */
#include <sys/stat.h>

#include <cerrno>

#include "sim/device/device_server.h"
#include "platform/last_error.h"

namespace platform {

bool device_endpoints_supported() { return true; }

bool make_endpoint_folder(const std::string& dir) {
  if (::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST) {
    struct stat info {};
    if (::stat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return true;
    set_last_error(kErrorFileNotFound);
    return false;
  }
  // Permission and read-only failures become access denied; any other errno, such as a missing
  // parent, becomes file not found.
  set_last_error(errno == EACCES || errno == EPERM || errno == EROFS ? kErrorAccessDenied
                                                                     : kErrorFileNotFound);
  return false;
}

}  // namespace platform
