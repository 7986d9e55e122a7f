// Names of the colour mode and bit depth fields of the video mode word.
#include <array>
#include <cstdint>

#include "dedoda.h"
#include "modes/videomode_fields.h"

namespace kx::modes {
namespace {

// The value is stored in place in the word, so the lookup tables below are built by passing it
// through the same index function used on a caller's word.
struct FieldName {
  std::uint32_t value;  // the field's value in place in the word
  const char* name;
};

constexpr FieldName kColorModeNames[] = {
    {0x000000, "YUV422"},     {0x010000, "RGBA"},       {0x020000, "LUMA"},
    {0x030000, "CHROMA"},     {0x040000, "BGR"},        {0x050000, "YUV422A"},
    {0x060000, "YUV444"},     {0x070000, "YUV444A"},    {0x0A0000, "YUV2QT"},
    {0x0B0000, "RGB"},        {0x0C0000, "BGRA"},       {0x0D0000, "YUV422_YUYV"},
    {0x0E0000, "ARGB"},       {0x0F0000, "ABGR"},       {0x100000, "ALPHA"},
    {0x110000, "ALPHA_422A"}, {0x120000, "ALPHA_444A"}, {0x130000, "ALPHA_A444"},
    {0x140000, "BAYER_BGGR"}, {0x150000, "XYZ"},        {0x160000, "YCC"},
    {0x170000, "YCC422"},     {0x180000, "YUV444_VYU"}, {0x1B0000, "BAYER_GBRG"},
    {0x1C0000, "BAYER_GRBG"}, {0x1D0000, "BAYER_RGGB"},
};

constexpr FieldName kBitDepthNames[] = {
    {0x00000000, "8B"},        {0x01000000, "10BQMX"},    {0x02000000, "10B"},
    {0x03000000, "10BDPX"},    {0x08000000, "12B"},       {0x09000000, "16BLE"},
    {0x0A000000, "16BBE"},     {0x0B000000, "10BLALE"},   {0x20000000, "10BRABE"},
    {0x21000000, "12BDPX"},    {0x23000000, "10BRALEV2"}, {0x28000000, "10BLABEV2"},
    {0x29000000, "10BLALEV2"}, {0x2A000000, "10BRABEV2"}, {0x2B000000, "12BDPXLE"},
};

// Builds, at compile time, a 32-entry table indexed by the packed field index; indexes with no row
// stay null. For example, bit depth 0x21000000 gives (0x21 & 3) = 1 plus ((0x21000000 >> 27) & 7)
// << 2 = 16, so "12BDPX" lands at index 17.
template <std::size_t N>
constexpr std::array<const char*, 32> index_names(const FieldName (&rows)[N],
                                                  std::size_t (*index)(std::uint32_t)) {
  std::array<const char*, 32> names{};
  // A later row with the same index would overwrite an earlier one.
  for (const FieldName& row : rows) names[index(row.value)] = row.name;
  return names;
}

constexpr auto kColorModeIndex = index_names(kColorModeNames, color_mode_index);
constexpr auto kBitDepthIndex = index_names(kBitDepthNames, bit_depth_index);

constexpr const char kUnknownColorMode[] = "?colormode?";
constexpr const char kUnknownBitDepth[] = "?nbits?";

}  // namespace
}  // namespace kx::modes

// All other bits of the word are ignored. A colour mode with no row, such as 0x080000 (index 8),
// gives "?colormode?".
extern "C" KX_API const char* kx_colormode_name(int word) {
  const char* name =
      kx::modes::kColorModeIndex[kx::modes::color_mode_index(static_cast<std::uint32_t>(word))];
  return name != nullptr ? name : kx::modes::kUnknownColorMode;
}

// Bit 26 is left out by bit_depth_index, so the audio sample width never changes the name:
// 0x06000000 packs to index 2 and gives "10B".
extern "C" KX_API const char* kx_nbits_name(int word) {
  const char* name =
      kx::modes::kBitDepthIndex[kx::modes::bit_depth_index(static_cast<std::uint32_t>(word))];
  return name != nullptr ? name : kx::modes::kUnknownBitDepth;
}
