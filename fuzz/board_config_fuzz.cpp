// The board keys of orvixsim's --board option.
#include <string>

#include "sim/board/board_config.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string error;
  board::parse_board_config(kxfuzz::as_text(data, size), error);
  return 0;
}
