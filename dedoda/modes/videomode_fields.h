// Field positions of the video mode word shared by its parser and names.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kx::modes {

inline constexpr std::uint32_t kColorModeMask = 0x001F0000;
inline constexpr std::uint32_t kAudioChannelMask = 0x00E00000;
inline constexpr std::uint32_t kBitDepthMask = 0x3B000000;
inline constexpr std::uint32_t kAudioBits16 = 0x04000000;
inline constexpr std::uint32_t kPacked = 0x00004000;
inline constexpr std::uint32_t kStorageFrame = 0x40000000;
inline constexpr std::uint32_t kStorageBottomToTop = 0x80000000;

// The colour mode field as an index 0..31.
constexpr std::size_t color_mode_index(std::uint32_t word) { return (word & kColorModeMask) >> 16; }

// The bit depth field is bits 24, 25 and 27..29 (bit 26 is the audio sample
// width); packed into an index 0..31 as bits 24..25 then 27..29.
constexpr std::size_t bit_depth_index(std::uint32_t word) {
  return ((word >> 24) & 0x3u) | (((word >> 27) & 0x7u) << 2);
}

}  // namespace kx::modes
