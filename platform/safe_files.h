// Files that another user may have prepared for us: the history, the metrics
// file, the debug output. Every open here refuses what is not a regular file
// (a link at the last component, a folder, a FIFO, a device) before it could
// block or write through it, and the folders we keep state in are checked to
// belong to us alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// An existing regular file opened for reading, never through a link (a
// reparse point on Windows) at its last component and never blocking in the
// open (a FIFO or a device is refused before any byte is read).
class FileReader {
 public:
  // nullptr when the file cannot be read: `missing` tells that there is no
  // file at all; otherwise `error` says why ("a folder, not a regular file").
  static std::unique_ptr<FileReader> open(const std::string& path, bool& missing,
                                          std::string& error);
  ~FileReader();
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  // Reads at most `count` bytes: the number read, 0 at the end, -1 with the
  // reason in `error`.
  long long read(void* data, std::size_t count, std::string& error);

 private:
  explicit FileReader(std::intptr_t native) : native_(native) {}
  std::intptr_t native_;
};

// Writes `text` as the whole new contents of `path`: into a new file beside
// it whose name cannot be guessed (created exclusively, never through a
// link), readable by everyone and writable by its owner whatever the umask,
// synced, then renamed over `path`, so a reader sees the old file or the new
// one. `path` itself must be a regular file or missing: anything else (a
// link, a folder, a FIFO, a device) is refused and left as it is. False with
// the reason in `error`; nothing is left behind then.
bool replace_file_contents(const std::string& path, const std::string& text, std::string& error);

// True when `folder` is a folder (not a link to one) that belongs to the
// current user (Windows: to the administrators or SYSTEM) and that no other
// user may write to. False with the reason in `error` ("owned by another
// user", "writable by other users").
bool folder_is_ours(const std::string& folder, std::string& error);

// From now on, a write beyond the process's file size limit fails with an
// error (as on a full disk) instead of ending the process. Never blocks.
void report_file_size_limit_as_error();

}  // namespace platform
