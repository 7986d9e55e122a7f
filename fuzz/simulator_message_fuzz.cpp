// Arbitrary host-to-device areas into the shared-memory simulator's message
// handler. The sender's process id is forced to one that no process has, so
// a read or write message can never touch a real process.
#include <cstring>
#include <vector>

#include "fuzz/fuzz_board.h"
#include "sim/interface/simulator_messages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static orvixsim::SimulatorMessages messages(kxfuzz::fuzz_board());
  std::vector<unsigned char> area(kx::simulator::kAreaSize, 0);
  std::memcpy(area.data(), data, size < area.size() ? size : area.size());
  const std::uint32_t nobody = kxfuzz::kNobodyPid;
  std::memcpy(area.data() + kx::simulator::kProcessIdOffset, &nobody, sizeof nobody);
  messages.answer(area.data());
  return 0;
}
