// The library's side of the shared-memory board simulator: a connection made
// of two named sections and six named objects, and the message exchange
// through the host-to-device area. The device wrappers route every operation
// on a simulator connection here.
#pragma once

#include <cstdint>

namespace kx::sys {

struct SimulatorConnection;

// Connects to a running simulator for device index `index` (only variant 0
// with index 0 can reach it). Returns nullptr when no simulator runs (silent)
// or when one of its objects is missing (shown through the error report).
SimulatorConnection* simulator_open(int variant, int index);

// Sends the close message when the connection is complete, then releases
// every object and view of the connection and frees it. Accepts nullptr.
void simulator_close(SimulatorConnection* connection);

// I/O control 0x103 with a request record (size word first). Answers 0 when
// the record holds the reply (the caller treats it as completed later), or a
// KX_ERROR_* code.
int simulator_io_control(SimulatorConnection* connection, void* record);

// I/O control 0x100 (posted request); request code 77 becomes a transfer.
int simulator_post(SimulatorConnection* connection, void* record);

// Moves `count` bytes between `buffer` and the device at the 64-bit offset;
// `read` non-zero reads from the device. Answers 0 or a KX_ERROR_* code.
int simulator_transfer(SimulatorConnection* connection, bool read, void* buffer,
                       std::uint32_t count, std::uint32_t offset_high,
                       std::uint32_t offset_low);

}  // namespace kx::sys
