// The library's side of the shared-memory board simulator: a connection made
// of two named sections and six named objects, and the message exchange
// through the host-to-device area. The device wrappers route every operation
// on a simulator connection here.
#pragma once

#include <cstdint>

namespace kx::sys {

struct SimulatorConnection;

// Connects to a running simulator for device index `index` (only variant 0
// with index 0 can reach it) and exchanges the open message. Returns nullptr
// when no simulator runs (silent; this includes objects that a simulator
// which died left behind, and a simulator that does not answer the open), or
// when one of its objects is missing (shown through the error report).
SimulatorConnection* simulator_open(int variant, int index);

// Sends the close message when the connection is complete, then releases
// every object and view of the connection and frees it. Accepts nullptr.
void simulator_close(SimulatorConnection* connection);

// I/O control 0x103 with a request record (size word first). Answers 0 when
// the record holds the reply (the caller treats it as completed later), or a
// KX_ERROR_* code, which then stands in the record's status word too (a
// record too large for a message: KX_ERROR_BUFFERSIZE; a message not sent or
// not answered in time: KX_ERROR_TRANSFER). The memory-window sub-commands
// 5 and 6 are answered without a message (the window is the status section).
// Blocks until the simulator answered, it died (noticed within about a
// second) or the time limits of transport/interface/simulator_limits.h ran out.
int simulator_io_control(SimulatorConnection* connection, void* record);

// I/O control 0x100 (posted request); request code 77 becomes a transfer
// (buffer address at 16/20, count 24, read flag 28, device offset 36/64).
// Other codes go as a message only when the mutex was not abandoned.
int simulator_post(SimulatorConnection* connection, void* record);

// Moves `count` bytes between `buffer` and the device at the 64-bit offset;
// `read` non-zero reads from the device. The simulator moves the bytes
// itself. Answers 0 or a KX_ERROR_* code (KX_ERROR_TRANSFER when the message
// was not sent, also after an abandoned mutex, or not answered).
int simulator_transfer(SimulatorConnection* connection, bool read, void* buffer,
                       std::uint32_t count, std::uint32_t offset_high, std::uint32_t offset_low);

}  // namespace kx::sys
