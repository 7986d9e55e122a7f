// Video mode texts: the parser, and the name functions on whatever it gives.
#include <dedoda.h>

#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  std::string text = kxfuzz::as_text(data + 1, size - 1);
  int word = kx_videomode_parse(text.c_str(), data[0] & 1);
  kx_raster_name(word);
  kx_colormode_name(word);
  kx_nbits_name(word);
  return 0;
}
