// The setup string of kx_openex, straight into its parser.
#include "fuzz/fuzz_input.h"
#include "handle/setup_string.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text = kxfuzz::as_text(data, size);
  kx::sys::SetupValues values;
  kx::sys::parse_setup_text(text.c_str(), values);
  kx::sys::read_setup_number(text.c_str());
  return 0;
}
