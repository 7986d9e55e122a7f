// Track selection word: the letters that select video, timecode, key and the
// eight audio channel pairs.
#include <array>
#include <cstdint>
#include <string_view>

#include "dedoda.h"
#include "modes/text_writer.h"

namespace kx::modes {
namespace {

constexpr std::size_t kTracksTextSize = 20;
constexpr int kFailed = -1;

struct TrackBit {
  std::uint32_t bit;
  std::string_view written;   // letters the formatter writes for the bit
  std::string_view accepted;  // letters the parser reads as the bit
};

// In the order the formatter writes them.
constexpr TrackBit kTrackBits[] = {
    {0x001, "V", "Vv"},  {0x010, "T", "Tt"},  {0x002, "12", "12"}, {0x004, "34", "34"},
    {0x040, "56", "56"}, {0x080, "78", "78"}, {0x100, "9a", "9a"}, {0x200, "bc", "bc"},
    {0x400, "de", "de"}, {0x800, "fg", "fg"}, {0x008, "K", "Kk"},  {0x020, "", "Ss"},
};

// Accepted, and selects nothing.
constexpr char kNeutralLetter = 'D';

// Bit of every byte value: -1 for a letter that is not accepted.
constexpr auto kLetterBits = [] {
  std::array<int, 256> bits{};
  bits.fill(kFailed);
  bits[static_cast<unsigned char>(kNeutralLetter)] = 0;
  for (const TrackBit& track : kTrackBits) {
    for (char letter : track.accepted) {
      bits[static_cast<unsigned char>(letter)] = static_cast<int>(track.bit);
    }
  }
  return bits;
}();

void format_tracks(std::uint32_t word, TextWriter& out) {
  for (const TrackBit& track : kTrackBits) {
    if ((word & track.bit) != 0) out.append(track.written);
  }
}

int parse_tracks(const char* letters) {
  if (letters == nullptr) return kFailed;
  int word = 0;
  for (const char* cursor = letters; *cursor != '\0'; ++cursor) {
    const int bit = kLetterBits[static_cast<unsigned char>(*cursor)];
    if (bit == kFailed) return kFailed;
    word |= bit;
  }
  return word;
}

}  // namespace
}  // namespace kx::modes

extern "C" KX_API void kx_tracks_format(int word, char* buffer) {
  if (buffer == nullptr) return;
  kx::modes::TextWriter out(buffer, kx::modes::kTracksTextSize);
  kx::modes::format_tracks(static_cast<std::uint32_t>(word), out);
}

extern "C" KX_API int kx_tracks_parse(const char* letters) {
  return kx::modes::parse_tracks(letters);
}
