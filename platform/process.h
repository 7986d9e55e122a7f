// Process and thread identity, sleeping, and access to another process's
// memory (used by the device server to read buffers that a request points at).
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// The calling process's id. Never blocks.
std::uint32_t process_id();
// The calling thread's system-wide id (never 0). Never blocks.
std::uint32_t thread_id();
// Blocks the calling thread for `ms` milliseconds (nothing for ms <= 0).
void sleep_ms(int ms);
// True when process `pid` exists and has not ended (a zombie that has not
// been reaped yet counts as ended). Never blocks.
bool process_alive(std::uint32_t pid);
// A number that tells two processes with the same id apart (the process's
// start time); 0 when the process is not there. Never blocks.
std::uint64_t process_start_stamp(std::uint32_t pid);

// Copies `count` bytes at `address` in process `pid` into `into`. True only
// when every byte was copied; false on any failure (no such process, no
// permission, unmapped range). Never blocks on the other process.
bool read_process_memory(std::uint32_t pid, std::uint64_t address, void* into, std::size_t count);
// Copies `count` bytes from `from` to `address` in process `pid`; true only
// when every byte was copied.
bool write_process_memory(std::uint32_t pid, std::uint64_t address, const void* from,
                          std::size_t count);

}  // namespace platform
