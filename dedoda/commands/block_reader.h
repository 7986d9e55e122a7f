// The piece loop of kx_read_blocks: reads up to a length in pieces of at most
// 512 bytes until the data end (a short piece) or a request fails. Kept apart
// from the transport so that its guards can be checked with a fake driver.
#pragma once

#include <cstdint>

#include "protocol/driver_records.h"

namespace kx::commands {

// Sends one piece request: `record` is zeroed with its header set and the
// piece length at offset 16; the sender adds what else it needs (the
// selector) and returns the request's result.
using PieceSender = int (*)(void* context, wire::morvantex_block_read& record);

// Fills `buffer` with at most `length` bytes. Never copies more than the
// piece asked for, whatever length the driver reports; a negative delivered
// length counts as the end of the data. Stores the bytes read in `count`
// (when not null), or 0 when the last request failed, and returns the last
// request's result (KX_OK when none was needed).
int read_in_pieces(unsigned char* buffer, int length, int* count, PieceSender send, void* context);

}  // namespace kx::commands
