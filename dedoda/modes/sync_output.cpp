// Sync output word: parsing of the user's words and formatting.
//
// Bits 0..7 hold the output kind, bits 12..15 the output selection and bits
// 16..23 the sync level in tenths of a volt (0: no level given). The level
// field holds at most 255 tenths, so the parser accepts levels from 0 to
// 25.5 volts and the formatter reads the same eight bits back.
#include <charconv>
#include <cstdint>
#include <string_view>

#include "dedoda.h"
#include "modes/text_writer.h"

namespace kx::modes {
namespace {

constexpr std::uint32_t kKindMask = 0xFF;
constexpr std::uint32_t kSelectionMask = 0xF000;
constexpr std::uint32_t kLevelMask = 0xFF0000;
constexpr int kLevelShift = 16;
constexpr double kMaxLevelTenths = 255.0;
constexpr int kFailed = -1;
constexpr std::size_t kSyncOutputTextSize = 32;

struct KindWord {
  std::string_view word;
  std::uint32_t kind;
};

constexpr KindWord kBaseWords[] = {
    {"default", 6}, {"off", 0},   {"bilevel", 1},    {"trilevel", 2},
    {"user", 4},    {"auto", 10}, {"automatic", 10}, {"hvttl", 3},
};

// Polarity words that may follow "hvttl"; they are consumed with it.
constexpr KindWord kHvttlWords[] = {
    {"hfvf", 3},
    {"hfvr", 8},
    {"hrvf", 7},
    {"hrvr", 9},
};

constexpr KindWord kSelectionWords[] = {
    {"green", 0x4000},
    {"ongreen", 0x4000},
    {"module", 0x2000},
    {"main", 0x1000},
};

constexpr std::string_view kHvttlWord = "hvttl";

// Names by output kind; null where the kind has no name.
constexpr const char* kKindNames[] = {
    "off",     "bilevel",    "trilevel",   "hvttl hfvf", "userdef",   nullptr,
    "default", "hvttl hrvf", "hvttl hfvr", "hvttl hrvr", "automatic",
};

struct SelectionName {
  std::uint32_t bits;
  std::string_view text;
};

constexpr SelectionName kSelectionNames[] = {
    {0x1000, " main"},
    {0x2000, " module"},
    {0x4000, " green"},
};

template <std::size_t N>
const KindWord* find_word(const KindWord (&rows)[N], std::string_view word) {
  for (const KindWord& row : rows) {
    if (row.word == word) return &row;
  }
  return nullptr;
}

// The level of a word that begins with a digit, in tenths of a volt, or -1
// when it lies outside the level field.
int level_tenths(std::string_view word) {
  double volts = 0.0;
  const auto parsed = std::from_chars(word.data(), word.data() + word.size(), volts);
  if (parsed.ec != std::errc()) return -1;
  const double tenths = volts * 10.0;
  if (!(tenths >= 0.0 && tenths < kMaxLevelTenths + 1.0)) return -1;
  return static_cast<int>(tenths);
}

int parse_sync_output(int count, const char* const* words) {
  if (words == nullptr) return kFailed;
  int result = kFailed;
  for (int i = 0; i < count; ++i) {
    if (words[i] == nullptr) return kFailed;
    const std::string_view word(words[i]);

    if (const KindWord* base = find_word(kBaseWords, word)) {
      result = static_cast<int>(base->kind);
      if (word == kHvttlWord && i + 1 < count && words[i + 1] != nullptr) {
        if (const KindWord* polarity = find_word(kHvttlWords, words[i + 1])) {
          result = static_cast<int>(polarity->kind);
          ++i;
        }
      }
    } else if (const KindWord* selection = find_word(kSelectionWords, word)) {
      if (result != kFailed) result |= static_cast<int>(selection->kind);
    } else if (!word.empty() && word.front() >= '0' && word.front() <= '9') {
      // A level applies to the output that a base word has chosen; without
      // one (or after a failed word) the result stays a failure.
      const int tenths = level_tenths(word);
      if (tenths < 0) {
        result = kFailed;
      } else if (result != kFailed) {
        const std::uint32_t kept = static_cast<std::uint32_t>(result) & ~kLevelMask;
        result = static_cast<int>(kept | (static_cast<std::uint32_t>(tenths) << kLevelShift));
      }
    } else {
      return kFailed;
    }
  }
  return result;
}

void format_sync_output(std::uint32_t word, TextWriter& out) {
  const std::uint32_t kind = word & kKindMask;
  const char* name = kind < std::size(kKindNames) ? kKindNames[kind] : nullptr;
  if (name != nullptr) {
    out.append(name);
  } else {
    out.append_format("mode=%u(%08x)", kind, word);
  }

  for (const SelectionName& selection : kSelectionNames) {
    if ((word & kSelectionMask) == selection.bits) out.append(selection.text);
  }

  const std::uint32_t tenths = (word & kLevelMask) >> kLevelShift;
  if (tenths != 0) out.append_format(" %u.%uv", tenths / 10, tenths % 10);
}

}  // namespace
}  // namespace kx::modes

extern "C" KX_API int kx_syncout_parse(int count, const char* const* words) {
  return kx::modes::parse_sync_output(count, words);
}

extern "C" KX_API void kx_syncout_format(int word, char* buffer) {
  if (buffer == nullptr) return;
  kx::modes::TextWriter out(buffer, kx::modes::kSyncOutputTextSize);
  kx::modes::format_sync_output(static_cast<std::uint32_t>(word), out);
}
