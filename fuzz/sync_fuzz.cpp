// Sync mode (text and second word) and sync output (a word list): parsers,
// then the formatters on their results.
#include <dedoda.h>

#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> words = kxfuzz::as_words(data, size, 16);
  const char* second = words.size() > 1 ? words[1].c_str() : nullptr;
  char buffer[256];
  int mode = kx_syncmode_parse(words[0].c_str(), second);
  kx_syncmode_format(mode, buffer);
  kx_syncsource_name(mode);

  std::vector<const char*> pointers;
  for (const auto& w : words) pointers.push_back(w.c_str());
  int output = kx_syncout_parse(static_cast<int>(pointers.size()), pointers.data());
  kx_syncout_format(output, buffer);
  return 0;
}
