// Appending records to a file that several processes share: every record
// lands whole, on a line of its own, and is on the storage device before the
// call returns.
#pragma once

#include <string>

namespace platform {

// Appends `line` (ending in a line feed) to the file at `path`, creating it
// when missing (readable by everyone, writable by its owner). Other appenders
// wait on an exclusive lock of the file while this one runs, so two records
// never interleave. When the file does not end in a line feed (a writer that
// died mid-line), a line feed goes first, so the torn line stays on a line of
// its own. The record is sent with one write; a short write is cut off again,
// so a full disk leaves no partial record. Then the file is synced. Blocks
// while another process appends, and until the data is on the device. False
// with the system's reason in `error` on any failure.
bool append_line(const std::string& path, const std::string& line, std::string& error);

// Replaces the file `to` with the file `from` in one step: a reader sees the
// old file or the new one, never a part. False with the reason in `error`.
bool replace_file(const std::string& from, const std::string& to, std::string& error);

}  // namespace platform
