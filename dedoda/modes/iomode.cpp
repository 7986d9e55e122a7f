// I/O mode word: parsing, formatting, names and suffixes.
//
// Bits 0..7 hold the I/O mode code, 16..17 its range, 18..19 its colour
// standard and 24 clipping; bit 15 marks a second code in bits 8..14 with its
// own range and standard in bits 20..23.
#include <array>
#include <cstdint>
#include <string_view>

#include "dedoda.h"
#include "modes/text_writer.h"
#include "modes/token_slots.h"
#include "names/name_table.h"

namespace kx::modes {
namespace {

// Converts between text and a packed 32-bit I/O mode word, and names its parts. Parsing splits the
// text into token slots and matches the leading one or two tokens against a spelling table to get
// the code. It then ORs in the bits of each remaining keyword token. Formatting goes the other
// way: it writes the code's name and its range, standard and clip suffixes, then the second code's
// name and suffixes when the second-code bit is set. The exported C functions wrap the internal
// ones, taking words as int.
constexpr std::uint32_t kCodeMask = KX_IOMODE_MASK;
constexpr std::uint32_t kSecondCodeMask = 0x7F00;
constexpr std::uint32_t kRangeMask = 0x30000;
constexpr std::uint32_t kStandardMask = 0xC0000;
constexpr std::uint32_t kSecondRangeMask = 0x300000;
constexpr std::uint32_t kSecondStandardMask = 0xC00000;
// Covers bits 20..23 and 28..31. Shifting right by 4 moves the second range and standard onto bits
// 16..19, so the first-code masks and suffix tables can read them.
constexpr std::uint32_t kSecondFieldsMask = 0xF0F00000;
constexpr std::size_t kIoModeTextSize = 48;
// Returned by parse_iomode when start is outside the text, when no spelling matches, or when a
// later token is not a keyword.
constexpr int kFailed = -1;

constexpr std::string_view kDefaultFirstToken = "YUV422";

using kx::names::CodeName;

// The names of the I/O mode codes, written beside the constants in dedoda.h.
constexpr CodeName kCodeNames[] = {
#include "generated/iomode_rows.inc"
};

// Built at compile time as a 256-entry lookup from code to name, holding null where no row exists;
// if two rows share a code, the later one wins.
constexpr auto kCodeNameIndex = [] {
  std::array<const char*, 256> names{};
  for (const CodeName& row : kCodeNames) names[row.code] = row.name;
  return names;
}();

constexpr const char kUnknownCode[] = "unknown";

// The first token, optionally followed by a second token, and the code they
// select. A row with a second token wins when slot 1 holds it.
struct CodeSpelling {
  std::string_view first;
  std::string_view second;  // empty: the row takes no second token
  std::uint32_t code;
};

// Order matters because match_code takes the first row that fits. For each first token, rows
// needing a second token come before the row without one. So "RGB 12" gives RGB_12, while "RGB
// 601" falls through to plain RGB and leaves "601" to be read as a keyword.
constexpr CodeSpelling kCodeSpellings[] = {
    {"YUV", "12", KX_IOMODE_YUV422_12},
    {"YUV", "", KX_IOMODE_YUV422},
    {"YUV422", "12", KX_IOMODE_YUV422_12},
    {"YUV422", "", KX_IOMODE_YUV422},
    {"YUV422_12", "", KX_IOMODE_YUV422_12},
    {"RGB", "12", KX_IOMODE_RGB_12},
    {"RGB", "8", KX_IOMODE_RGB_8},
    {"RGB", "", KX_IOMODE_RGB},
    {"RGB_12", "", KX_IOMODE_RGB_12},
    {"RGB_8", "", KX_IOMODE_RGB_8},
    {"YUV444", "12", KX_IOMODE_YUV444_12},
    {"YUV444", "", KX_IOMODE_YUV444},
    {"YUV444_12", "", KX_IOMODE_YUV444_12},
    {"YUV422A", "12", KX_IOMODE_YUV422A_12},
    {"YUV422A", "", KX_IOMODE_YUV422A},
    {"YUV422A_12", "", KX_IOMODE_YUV422A_12},
    {"RGBA", "12", KX_IOMODE_RGBA_SHIFT2},
    {"RGBA", "8", KX_IOMODE_RGBA_8},
    {"RGBA", "", KX_IOMODE_RGBA},
    {"RGBA_SHIFT2", "", KX_IOMODE_RGBA_SHIFT2},
    {"RGBA_8", "", KX_IOMODE_RGBA_8},
    {"YUV444A", "", KX_IOMODE_YUV444A},
    {"YUV422STEREO", "", KX_IOMODE_YUV422STEREO},
    {"XYZ", "12", KX_IOMODE_XYZ_12},
    {"XYZ", "", KX_IOMODE_XYZ},
    {"XYZ_12", "", KX_IOMODE_XYZ_12},
    {"YCC422", "", KX_IOMODE_YCC422},
    {"YCC", "12", KX_IOMODE_YCC_12},
    {"YCC", "", KX_IOMODE_YCC},
    {"YCC_12", "", KX_IOMODE_YCC_12},
};

struct Keyword {
  std::string_view token;
  std::uint32_t bits;
};

constexpr Keyword kKeywords[] = {
    {"HEAD", KX_IOMODE_RANGE_HEAD},  {"FULL", KX_IOMODE_RANGE_FULL},
    {"601", KX_IOMODE_STANDARD_601}, {"274", KX_IOMODE_STANDARD_274},
    {"CLIP", KX_IOMODE_CLIP},
};

struct Suffix {
  std::uint32_t bits;
  const char* text;
};

constexpr Suffix kRangeSuffixes[] = {{KX_IOMODE_RANGE_HEAD, "/HEAD"},
                                     {KX_IOMODE_RANGE_FULL, "/FULL"}};
constexpr Suffix kStandardSuffixes[] = {{KX_IOMODE_STANDARD_601, "/601"},
                                        {KX_IOMODE_STANDARD_274, "/274"}};
constexpr const char kNoSuffix[] = "";
constexpr const char kClipSuffix[] = "/CLIP";

// Returns the text whose bits equal the masked field exactly, or an empty string when none does,
// for example when the field is zero.
template <std::size_t N>
const char* suffix_of(const Suffix (&suffixes)[N], std::uint32_t field) {
  for (const Suffix& suffix : suffixes) {
    if (field == suffix.bits) return suffix.text;
  }
  return kNoSuffix;
}

struct CodeMatch {
  std::uint32_t code;
  int next_slot;
};

// Walks kCodeSpellings in order and sets match to the code and the slot where keywords begin (1 or
// 2). Returns false and leaves match untouched when no row fits.
bool match_code(const TokenSlots& slots, CodeMatch& match) {
  const std::string_view first = slots.at(0);
  for (const CodeSpelling& spelling : kCodeSpellings) {
    if (spelling.first != first) continue;
    if (spelling.second.empty()) {
      match = {spelling.code, 1};
      return true;
    }
    if (spelling.second == slots.at(1)) {
      match = {spelling.code, 2};
      return true;
    }
  }
  return false;
}

// Reads only the first code's bits; a code with no named row yields "unknown".
const char* iomode_name(std::uint32_t word) {
  const char* name = kCodeNameIndex[word & kCodeMask];
  return name != nullptr ? name : kUnknownCode;
}

const char* iomode_range_suffix(std::uint32_t word) {
  return suffix_of(kRangeSuffixes, word & kRangeMask);
}

const char* iomode_standard_suffix(std::uint32_t word) {
  return suffix_of(kStandardSuffixes, word & kStandardMask);
}

const char* iomode_clip_suffix(std::uint32_t word) {
  return (word & KX_IOMODE_CLIP) != 0 ? kClipSuffix : kNoSuffix;
}

int parse_iomode(const char* text, int start) {
  if (!start_within_text(text, start)) return kFailed;
  TokenSlots slots;
  split_tokens(text, start, kDefaultFirstToken, slots);

  CodeMatch match{};
  if (!match_code(slots, match)) return kFailed;

  std::uint32_t word = match.code;
  // Every remaining slot must be a keyword, and a repeated keyword just ORs the same bits again.
  for (int slot = match.next_slot; slot < slots.filled; ++slot) {
    const Keyword* found = nullptr;
    for (const Keyword& keyword : kKeywords) {
      if (keyword.token == slots.at(slot)) found = &keyword;
    }
    // One unrecognised trailing token fails the whole parse, even after a valid code.
    if (found == nullptr) return kFailed;
    word |= found->bits;
  }
  return static_cast<int>(word);
}

void format_iomode(std::uint32_t word, TextWriter& out) {
  out.append(iomode_name(word));
  if ((word & kRangeMask) != 0) out.append(iomode_range_suffix(word));
  if ((word & kStandardMask) != 0) out.append(iomode_standard_suffix(word));
  // Always appended, but it is empty when the clip bit is clear.
  out.append(iomode_clip_suffix(word));
  if ((word & KX_IOMODE_SECOND) != 0) {
    out.append(iomode_name((word & kSecondCodeMask) >> 8));
    // For example, a second range in bits 20..21 lands in bits 16..17 here, so iomode_range_suffix
    // reads it like a first range.
    const std::uint32_t second = (word & kSecondFieldsMask) >> 4;
    if ((word & kSecondRangeMask) != 0) out.append(iomode_range_suffix(second));
    if ((word & kSecondStandardMask) != 0) out.append(iomode_standard_suffix(second));
  }
}

}  // namespace
}  // namespace kx::modes

extern "C" KX_API int kx_iomode_parse(const char* text, int start) {
  return kx::modes::parse_iomode(text, start);
}

// Does nothing for a null buffer. Otherwise the writer is given kIoModeTextSize (48) bytes, so the
// caller's buffer must have at least that much room.
extern "C" KX_API void kx_iomode_format(int word, char* buffer) {
  if (buffer == nullptr) return;
  kx::modes::TextWriter out(buffer, kx::modes::kIoModeTextSize);
  kx::modes::format_iomode(static_cast<std::uint32_t>(word), out);
}

// Treats the int word as unsigned and returns a pointer into this file's constant tables.
extern "C" KX_API const char* kx_iomode_name(int word) {
  return kx::modes::iomode_name(static_cast<std::uint32_t>(word));
}

extern "C" KX_API const char* kx_iomode_range_suffix(int word) {
  return kx::modes::iomode_range_suffix(static_cast<std::uint32_t>(word));
}

extern "C" KX_API const char* kx_iomode_standard_suffix(int word) {
  return kx::modes::iomode_standard_suffix(static_cast<std::uint32_t>(word));
}

extern "C" KX_API const char* kx_iomode_clip_suffix(int word) {
  return kx::modes::iomode_clip_suffix(static_cast<std::uint32_t>(word));
}
