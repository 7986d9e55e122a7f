// Appending records to a file that several processes share: every record
// lands whole, on a line of its own, and is on the storage device before the
// call returns.
#pragma once

#include <string>

namespace platform {

// How long an appender tries for the file's lock before it gives up.
inline constexpr int kAppendLockLimitMs = 5000;

// Appends `line` (ending in a line feed) to the file at `path`, creating it
// when missing (readable by everyone, writable by its owner). Only a regular
// file is written: a link at the last component (a reparse point on
// Windows), a folder, a FIFO or a device is refused before the open could
// follow or block. Other appenders wait on an exclusive lock of the file
// while this one runs, so two records never interleave; the lock is tried
// for kAppendLockLimitMs, then the record is given up. When the file does not end in a line feed (a
// writer that died mid-line), a line feed goes first, so the torn line stays on a line of its own.
// The record is sent with one write; a short write is cut off again, so a full disk (or the file
// size limit) leaves no partial record. Then the file is synced. Blocks while another process
// appends (at most kAppendLockLimitMs), and until the data is on the device. False with the
// system's reason in `error` on any failure.
bool append_line(const std::string& path, const std::string& line, std::string& error);

}  // namespace platform
