// The audio and link speed parsers, and the names of what they return.
#include <dedoda.h>

#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text = kxfuzz::as_text(data, size);
  kx_audioinput_name(kx_audioinput_parse(text.c_str()));
  kx_audiochannels_name(kx_audiochannels_parse(text.c_str()));
  kx_audiofreq_name(kx_audiofreq_parse(text.c_str()));
  kx_iospeed_name(kx_iospeed_parse(text.c_str()));
  return 0;
}
