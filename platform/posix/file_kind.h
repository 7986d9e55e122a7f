// What kind of file a mode names, in words, for the messages that refuse
// anything but a regular file. Internal to the POSIX platform layer.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <string>

namespace platform::posix {

// "a folder", "a FIFO", "a device", "a socket", "a symbolic link", or "not a
// regular file" for any other kind.
const char* file_kind_name(mode_t mode);

// "<path>: a FIFO, not a regular file"
std::string not_regular_message(const std::string& path, mode_t mode);

// Opens `path` with `flags` plus O_NOFOLLOW, O_NONBLOCK and O_CLOEXEC, so
// neither a link at its last component nor a FIFO or device without a peer
// makes the open follow or block; then checks that what was opened is a
// regular file and clears O_NONBLOCK again. -1 with `error` set otherwise:
// errno EINVAL when something else than a regular file is there, else the
// open's own errno (ENOENT for a missing file).
int open_regular(const std::string& path, int flags, mode_t mode, std::string& error);

}  // namespace platform::posix
