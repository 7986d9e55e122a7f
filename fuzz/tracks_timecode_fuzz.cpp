// Track letters and timecode texts: parsers, then formatters on the results.
#include <dedoda.h>

#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text = kxfuzz::as_text(data, size);
  char buffer[256];
  int tracks = kx_tracks_parse(text.c_str());
  kx_tracks_format(tracks, buffer);
  int timecode = 0;
  kx_timecode_parse(nullptr, text.c_str(), &timecode);
  kx_timecode_format(nullptr, timecode, buffer);
  return 0;
}
