// Readers of a 32-bit code embedded in captured data: one in audio samples
// (a mark of four full-scale samples, then one bit per sample), one in a
// video line (one bit per sampled byte). No handle, no request.
#include <cstddef>
#include <cstdint>

#include "dedoda.h"

namespace {

constexpr std::size_t kSampleBytes = 4;
constexpr int kMarkSamples = 4;
constexpr int kCodeBits = 32;
constexpr std::uint8_t kMarkByte = 255;
constexpr std::uint8_t kSampleOneAbove = 128;

constexpr std::size_t kLineFirstByte = 8;
constexpr std::size_t kLineIndexStride = 8;
constexpr std::size_t kLineBitStride = 16;
constexpr std::uint8_t kLineOneAbove = 192;

}  // namespace

extern "C" {

// Walks `samples` 4-byte samples (byte 3 is the top byte, byte 2 the next);
// with frames of `pairs` sample pairs it follows the first two samples of
// each frame. After the mark, sample k carries bit k of the code. The sample
// after the last bit ends the walk; data that end before it give 0, and so do
// a null pointer and a frame size below one pair (which would walk backwards).
KX_API int kx_decode_sample_code(const void* data, int samples, int pairs) {
  if (data == nullptr || samples <= 0 || pairs < 1) return 0;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  const std::size_t frame_skip = (static_cast<std::size_t>(pairs) - 1) * 2 * kSampleBytes;

  std::size_t offset = 0;
  int mark = 0;  // consecutive mark samples seen so far
  int bit = 0;   // bits read after a complete mark
  std::uint32_t code = 0;
  for (int i = 0; i < samples; ++i) {
    if (bit == kCodeBits) return static_cast<int>(code);
    const std::uint8_t top = bytes[offset + 3];
    const std::uint8_t next = bytes[offset + 2];
    if (mark < kMarkSamples) {
      mark = (top == kMarkByte && next == kMarkByte) ? mark + 1 : 0;
    } else {
      if (top > kSampleOneAbove) code |= std::uint32_t{1} << bit;
      ++bit;
    }
    offset += kSampleBytes;
    if (i % 2 == 1) offset += frame_skip;
  }
  return 0;
}

// Bit i is 1 when byte 8 + index * 8 + i * 16 of the line is above 192. A
// null line or a negative index (which would read before the line) gives 0.
KX_API int kx_decode_line_code(const void* line, int index) {
  if (line == nullptr || index < 0) return 0;
  const auto* bytes = static_cast<const std::uint8_t*>(line);
  const std::size_t first = kLineFirstByte + static_cast<std::size_t>(index) * kLineIndexStride;
  std::uint32_t code = 0;
  for (int i = 0; i < kCodeBits; ++i) {
    if (bytes[first + static_cast<std::size_t>(i) * kLineBitStride] > kLineOneAbove)
      code |= std::uint32_t{1} << i;
  }
  return static_cast<int>(code);
}

}  // extern "C"
