// Bounded writing of texts into a caller's buffer.
//
// The formatters promise a buffer of a fixed minimum size; TextWriter keeps
// every write inside that size and the text NUL-terminated, so a result that
// would not fit is cut rather than written past the end.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <string_view>

namespace kx::modes {

class TextWriter {
 public:
  // `capacity` counts the terminating NUL and must be at least 1.
  TextWriter(char* buffer, std::size_t capacity) : buffer_(buffer), capacity_(capacity) {
    buffer_[0] = '\0';
  }

  void append(std::string_view text) {
    for (char c : text) {
      if (length_ + 1 >= capacity_) break;
      buffer_[length_++] = c;
    }
    buffer_[length_] = '\0';
  }

  // Appends a printf-style text of at most 31 characters.
  __attribute__((format(printf, 2, 3))) void append_format(const char* format, ...) {
    char piece[32];
    std::va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(piece, sizeof piece, format, args);
    va_end(args);
    if (written > 0) {
      const std::size_t size = static_cast<std::size_t>(written);
      append(std::string_view(piece, size < sizeof piece ? size : sizeof piece - 1));
    }
  }

  // Starts the text over.
  void clear() {
    length_ = 0;
    buffer_[0] = '\0';
  }

  int length() const { return static_cast<int>(length_); }

 private:
  char* buffer_;
  std::size_t capacity_;
  std::size_t length_ = 0;
};

}  // namespace kx::modes
