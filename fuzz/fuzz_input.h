// Helpers that turn a fuzzer's bytes into the NUL-terminated texts the
// parsers take.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kxfuzz {

// The input as one text, cut at its first NUL byte, with a terminating NUL
// and nothing readable beyond it (the string's own storage).
inline std::string as_text(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  return text.substr(0, text.find('\0'));
}

// The input split at NUL bytes into at most `limit` words.
inline std::vector<std::string> as_words(const std::uint8_t* data, std::size_t size,
                                         std::size_t limit) {
  std::vector<std::string> words(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] != 0) {
      words.back().push_back(static_cast<char>(data[i]));
    } else if (words.size() == limit) {
      break;
    } else {
      words.emplace_back();
    }
  }
  return words;
}

}  // namespace kxfuzz
