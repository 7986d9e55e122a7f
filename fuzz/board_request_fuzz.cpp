// Arbitrary request records into the board model, as either front hands
// them over: any size up to the largest record, any code, any fields.
#include <cstring>
#include <vector>

#include "fuzz/fuzz_board.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint32_t control = (data[0] & 1) ? 0x100u : 0x103u;
  std::vector<std::uint8_t> record(data + 1, data + size);
  if (record.size() > 16256) record.resize(16256);
  kxfuzz::fuzz_board().handle_request(control, record.data(), record.size(), kxfuzz::kNobodyPid);
  kxfuzz::fuzz_board().open_ended(kxfuzz::kNobodyPid);
  return 0;
}
