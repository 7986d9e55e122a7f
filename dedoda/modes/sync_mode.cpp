// Sync mode word: parsing of the mode words, formatting and the sync source.
//
// Bits 0..15 hold the mode, bits 16..19 the hvttl polarity and bit 20 the SD
// flag that the prefixes "sdtv-", "ntsc-" and "pal-" set.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "dedoda.h"
#include "modes/text_writer.h"

namespace kx::modes {
namespace {

constexpr std::uint32_t kModeMask = 0xFFFF;
constexpr std::uint32_t kPolarityMask = 0xF0000;
constexpr std::uint32_t kStandardDefinition = 0x100000;
constexpr std::uint32_t kModeHvttl = 9;
constexpr int kFailed = -1;
constexpr std::size_t kSyncModeTextSize = 21;

constexpr std::string_view kPrefixes[] = {"sdtv-", "ntsc-", "pal-"};

// What a mode accepts besides its own word.
enum class Extras {
  kNone,      // no prefix, and no second word unless it is empty
  kAny,       // a prefix; any second word, which is ignored
  kPolarity,  // a prefix; a second word that selects the hvttl polarity
};

struct ModeWord {
  std::string_view word;
  std::uint32_t mode;
  Extras extras;
};

// Tested in this order.
constexpr ModeWord kModeWords[] = {
    {"int", 0, Extras::kNone},     {"internal", 0, Extras::kNone},
    {"ext", 1, Extras::kAny},      {"external", 1, Extras::kAny},
    {"device", 1, Extras::kAny},   {"analog", 2, Extras::kNone},
    {"digital", 3, Extras::kNone}, {"slave", 4, Extras::kNone},
    {"auto", 5, Extras::kNone},    {"bilevel", 7, Extras::kAny},
    {"trilevel", 8, Extras::kAny}, {"hvttl", kModeHvttl, Extras::kPolarity},
    {"ltc", 10, Extras::kAny},
};

struct PolarityWord {
  std::string_view word;
  std::uint32_t bits;
};

constexpr PolarityWord kPolarityWords[] = {
    {"hfvf", 0x00000},
    {"hrvf", 0x10000},
    {"hfvr", 0x20000},
    {"hrvr", 0x30000},
};

// Names by mode; null where the mode has no name.
constexpr const char* kModeNames[] = {
    "internal", "external", "genlock analog", "genlock digital",   "slave", "auto",
    nullptr,    "bilevel",  "trilevel",       nullptr /* hvttl */, "ltc",
};

// hvttl names by polarity field; polarities 4..15 are plain "hvttl".
constexpr const char* kHvttlNames[16] = {
    "hvttl hfvf", "hvttl hrvf", "hvttl hfvr", "hvttl hrvr", "hvttl", "hvttl", "hvttl", "hvttl",
    "hvttl",      "hvttl",      "hvttl",      "hvttl",      "hvttl", "hvttl", "hvttl", "hvttl",
};

// Sync sources by mode; null falls back to "unknown".
constexpr const char* kSourceNames[] = {
    "Freerun", "Video In", "Ref In", "Ref In", nullptr, nullptr, nullptr, "Ref In", "Ref In",
};

constexpr const char kUnknownSource[] = "unknown";

int parse_polarity(const char* second) {
  if (second == nullptr) return static_cast<int>(kModeHvttl);
  for (const PolarityWord& polarity : kPolarityWords) {
    if (polarity.word == second) return static_cast<int>(kModeHvttl | polarity.bits);
  }
  return kFailed;
}

int parse_sync_mode(const char* text, const char* second) {
  if (text == nullptr) return kFailed;
  std::string_view rest(text);
  std::uint32_t flag = 0;
  for (std::string_view prefix : kPrefixes) {
    if (rest.starts_with(prefix)) {
      rest.remove_prefix(prefix.size());
      flag = kStandardDefinition;
      break;
    }
  }

  for (const ModeWord& mode : kModeWords) {
    if (mode.word != rest) continue;
    switch (mode.extras) {
      case Extras::kNone:
        if (flag != 0 || (second != nullptr && second[0] != '\0')) return kFailed;
        return static_cast<int>(mode.mode);
      case Extras::kAny:
        return static_cast<int>(mode.mode | flag);
      case Extras::kPolarity: {
        const int word = parse_polarity(second);
        return word == kFailed ? kFailed
                               : static_cast<int>(static_cast<std::uint32_t>(word) | flag);
      }
    }
  }
  return kFailed;
}

void format_sync_mode(std::uint32_t word, TextWriter& out) {
  const std::uint32_t mode = word & kModeMask;
  const char* name = nullptr;
  if (mode == kModeHvttl) {
    name = kHvttlNames[(word & kPolarityMask) >> 16];
  } else if (mode < std::size(kModeNames)) {
    name = kModeNames[mode];
  }
  if (name == nullptr) {
    out.append_format("mode=%u(%08x)", mode, word);
    return;
  }
  if ((word & kStandardDefinition) != 0) out.append("sdtv-");
  out.append(name);
}

const char* sync_source_name(std::uint32_t word) {
  const std::uint32_t mode = word & kModeMask;
  const char* name = mode < std::size(kSourceNames) ? kSourceNames[mode] : nullptr;
  return name != nullptr ? name : kUnknownSource;
}

}  // namespace
}  // namespace kx::modes

extern "C" KX_API int kx_syncmode_parse(const char* text, const char* second) {
  return kx::modes::parse_sync_mode(text, second);
}

extern "C" KX_API void kx_syncmode_format(int word, char* buffer) {
  if (buffer == nullptr) return;
  kx::modes::TextWriter out(buffer, kx::modes::kSyncModeTextSize);
  kx::modes::format_sync_mode(static_cast<std::uint32_t>(word), out);
}

extern "C" KX_API const char* kx_syncsource_name(int word) {
  return kx::modes::sync_source_name(static_cast<std::uint32_t>(word));
}
