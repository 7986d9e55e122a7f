// The .bit file form of a configuration image: the header of keyed items that
// the FPGA tools write in front of the bitstream, the deterministic stand-in
// bitstream of the generated images, and the check of a given file against
// its row of the image table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "images/image_table.h"

namespace orvix::images {

// The sync word that every bitstream begins with.
inline constexpr std::uint8_t kBitstreamSync[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xAA, 0x99, 0x55, 0x66};

// Header items 1 to 17 for `spec` (all lengths big-endian).
std::vector<std::uint8_t> build_header(const ImageSpec& spec);

// The generated bitstream for image `entry`: the sync word, then words of a
// fixed pseudo-random sequence seeded by the entry, exactly
// spec.bitstream_bytes long. The same entry always yields the same bytes.
std::vector<std::uint8_t> build_bitstream(const ImageSpec& spec, int entry);

// Header and bitstream of image `entry`, the whole .bit file.
std::vector<std::uint8_t> build_image_file(const ImageSpec& spec, int entry);

// Checks a whole .bit file against `spec`: its size, every header item and
// the sync word at the start of the bitstream. Returns an empty text when it
// matches, otherwise what differs.
std::string check_image_file(const std::uint8_t* data, std::size_t size, const ImageSpec& spec);

}  // namespace orvix::images
