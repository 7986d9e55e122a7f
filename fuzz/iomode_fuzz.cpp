// I/O mode texts: the parser, then the formatter and names on its result.
#include <dedoda.h>

#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  std::string text = kxfuzz::as_text(data + 1, size - 1);
  int word = kx_iomode_parse(text.c_str(), data[0] & 1);
  char buffer[256];
  kx_iomode_format(word, buffer);
  kx_iomode_name(word);
  kx_iomode_range_suffix(word);
  kx_iomode_standard_suffix(word);
  kx_iomode_clip_suffix(word);
  return 0;
}
