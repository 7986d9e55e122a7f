// A file whose writes can be made durable: data written and synced survives
// the end of the process and a crash of the system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class DurableFile {
 public:
  // Opens `path` for reading and writing, creating it empty when missing
  // (readable and writable by the current user alone), and keeps it locked
  // against every other opener while it is open. Only a regular file is
  // opened (not through a link at its last component, never blocking on a
  // FIFO). nullptr with a message in `error` on failure, also when another
  // process has the file open.
  static std::unique_ptr<DurableFile> open(const std::string& path, std::string& error);
  ~DurableFile();
  DurableFile(const DurableFile&) = delete;
  DurableFile& operator=(const DurableFile&) = delete;

  // Size in bytes; false with a message when it cannot be read.
  bool size(std::uint64_t& bytes, std::string& error) const;
  // Reads exactly `count` bytes at `offset`; false with a message otherwise
  // (the file is shorter, or the read failed).
  bool read_at(std::uint64_t offset, void* data, std::size_t count, std::string& error) const;
  // Writes `count` bytes at `offset`; false with a message on failure.
  bool write_at(std::uint64_t offset, const void* data, std::size_t count, std::string& error);
  // Blocks until everything written so far is on the storage device; false
  // with a message on failure.
  bool sync(std::string& error);

 private:
  explicit DurableFile(std::intptr_t native) : native_(native) {}
  std::intptr_t native_;  // the system's file descriptor or handle
};

}  // namespace platform
