/*
 * Builds a .bit file from an image table row: fixed preamble bytes and keyed text items form the
 * header, and a bitstream follows. The bitstream starts with the sync word and is filled from an
 * xorshift sequence seeded by the entry index. check_image_file rebuilds the header from the same
 * row and compares it with the given bytes, so building and checking share one layout.
 */
#include "images/bitstream_format.h"

#include <cstring>

namespace orvix::images {
namespace {

void put_be16(std::vector<std::uint8_t>& out, std::size_t value) {
  out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

void put_be32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>((value >> shift) & 0xFF));
}

// A keyed text item: key, 16-bit length with the terminating 0, text and 0.
void put_text_item(std::vector<std::uint8_t>& out, char key, const char* text) {
  out.push_back(static_cast<std::uint8_t>(key));
  // The length counts the terminating 0, which is copied as well: a part of "3s50tq144" is written
  // as 'b', 00 0A, the nine characters and 0.
  std::size_t length = std::strlen(text) + 1;
  put_be16(out, length);
  for (std::size_t i = 0; i < length; ++i) out.push_back(static_cast<std::uint8_t>(text[i]));
}

constexpr std::uint8_t kFieldPreamble[9] = {0x0F, 0xF0, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F, 0xF0, 0x00};

}  // namespace

std::vector<std::uint8_t> build_header(const ImageSpec& spec) {
  std::vector<std::uint8_t> out;
  out.reserve(static_cast<std::size_t>(spec.header_bytes));
  // For the third row the header comes to 2+9+2 bytes, then 18, 13, 14 and 12 for items a to d,
  // then 'e' and four length bytes, 75 in all, its header_bytes.
  put_be16(out, sizeof kFieldPreamble);
  for (std::uint8_t byte : kFieldPreamble) out.push_back(byte);
  put_be16(out, 1);
  put_text_item(out, 'a', spec.design);
  put_text_item(out, 'b', spec.part);
  put_text_item(out, 'c', spec.date);
  put_text_item(out, 'd', spec.time);
  out.push_back('e');
  // The length after 'e' counts the bitstream only, not the header.
  put_be32(out, static_cast<std::uint32_t>(spec.bitstream_bytes));
  return out;
}

std::vector<std::uint8_t> build_bitstream(const ImageSpec& spec, int entry) {
  std::vector<std::uint8_t> out(std::begin(kBitstreamSync), std::end(kBitstreamSync));
  out.reserve(static_cast<std::size_t>(spec.bitstream_bytes));
  // xorshift32: cheap, fixed, and never yields the all-ones word by accident
  // often enough to matter.
  std::uint32_t state = 0x9E3779B9u ^ static_cast<std::uint32_t>(entry + 1) * 0x85EBCA6Bu;
  while (out.size() < static_cast<std::size_t>(spec.bitstream_bytes)) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // Bytes go out high byte first, and the loop stops inside a word once the size is reached.
    for (int shift = 24; shift >= 0 && out.size() < static_cast<std::size_t>(spec.bitstream_bytes);
         shift -= 8)
      out.push_back(static_cast<std::uint8_t>((state >> shift) & 0xFF));
  }
  // A bitstream_bytes below eight cuts into the sync word here.
  out.resize(static_cast<std::size_t>(spec.bitstream_bytes));
  return out;
}

std::vector<std::uint8_t> build_image_file(const ImageSpec& spec, int entry) {
  std::vector<std::uint8_t> out = build_header(spec);
  std::vector<std::uint8_t> body = build_bitstream(spec, entry);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

std::string check_image_file(const std::uint8_t* data, std::size_t size, const ImageSpec& spec) {
  // The size check comes first. The header compare and memcmp then read header.size() plus eight
  // bytes, which lie within data when the row's size covers that.
  if (size != static_cast<std::size_t>(spec.size))
    return "size is " + std::to_string(size) + " bytes, wanted " + std::to_string(spec.size);
  std::vector<std::uint8_t> header = build_header(spec);
  if (static_cast<std::int32_t>(header.size()) != spec.header_bytes)
    return "the table's header length " + std::to_string(spec.header_bytes) +
           " does not match its texts (" + std::to_string(header.size()) + ")";
  for (std::size_t i = 0; i < header.size(); ++i) {
    if (data[i] != header[i])
      return "header byte " + std::to_string(i) + " differs from the table's header items";
  }
  if (std::memcmp(data + header.size(), kBitstreamSync, sizeof kBitstreamSync) != 0)
    return "the bitstream does not begin with FF FF FF FF AA 99 55 66";
  return {};
}

}  // namespace orvix::images
