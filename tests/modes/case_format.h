// Helpers for the case tables of the mode text tests: readable words in
// failure messages, and formatting into a guarded buffer that shows any
// write past the size a formatter promises to stay within.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace modestest {

// A word as hexadecimal text, so failures show the bits.
inline std::string hex(int word) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(word));
  return text;
}

// An input text with its non-printable bytes escaped.
inline std::string shown(const char* text) {
  if (text == nullptr) return "(null)";
  std::string out = "\"";
  for (const char* c = text; *c != '\0'; ++c) {
    const unsigned char byte = static_cast<unsigned char>(*c);
    if (byte < 0x20 || byte >= 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      out += escaped;
    } else {
      out += *c;
    }
  }
  return out + "\"";
}

// Runs `format` on a buffer of `size` bytes followed by guard bytes and
// returns the text; fails the test when the text is not terminated inside
// the buffer or a guard byte changed.
inline std::string format_guarded(std::size_t size, const std::function<void(char*)>& format) {
  constexpr std::size_t kGuard = 64;
  constexpr char kFill = '\x5A';
  std::vector<char> buffer(size + kGuard, kFill);
  format(buffer.data());
  const void* nul = std::memchr(buffer.data(), '\0', size);
  EXPECT_NE(nul, nullptr) << "text not terminated within " << size << " bytes";
  for (std::size_t i = size; i < buffer.size(); ++i) {
    if (buffer[i] != kFill) {
      ADD_FAILURE() << "write past " << size << " bytes at offset " << i;
      break;
    }
  }
  return nul != nullptr ? std::string(buffer.data()) : std::string();
}

}  // namespace modestest
