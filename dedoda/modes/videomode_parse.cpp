// Parsing of video mode texts such as "SMPTE274/25I/10B/YUV444/FRAME".
//
// The first token names a raster family (or gives the raster id as a decimal
// number), the second its rate; every further token is a keyword that writes
// one field of the word. All lookups go through the constant tables below.
#include <cstdint>
#include <span>
#include <string_view>

#include "dedoda.h"
#include "modes/token_slots.h"
#include "modes/videomode_fields.h"
#include "modes/videomode_tables.h"

namespace kx::modes {
namespace {

// Each rate row maps the second token to a complete word. Some rows already carry bits outside the
// raster id. For example, 0x02000000 in the 10B families is the value the keyword "10B" writes, so
// "PAL10B/25I" and "PAL/25I/10B" both give 0x02000000.
constexpr RateRow kPalRates[] = {
    {"25I", 0}, {"24I", 12}, {"25P", 16}, {"50P", 17}, {"100P", 18},
};
constexpr RateRow kPal10BRates[] = {{"25I", 0x02000000}};
constexpr RateRow kPalhrRates[] = {{"25I", 2}};
constexpr RateRow kPalhr10BRates[] = {{"25I", 0x02000002}};
constexpr RateRow kPal608Rates[] = {{"25I", 6}};
constexpr RateRow kPalffRates[] = {{"25I", 4}};
constexpr RateRow kNtscRates[] = {
    {"29I", 1},
    {"29P", 0x1013},
    {"59P", 0x1014},
    {"119P", 0x1015},
};
constexpr RateRow kNtsc10BRates[] = {{"29I", 0x02000001}};
constexpr RateRow kNtschrRates[] = {{"29I", 3}};
constexpr RateRow kNtschr10BRates[] = {{"29I", 0x02000003}};
constexpr RateRow kNtscffRates[] = {{"29I", 5}};
constexpr RateRow kEurekaRates[] = {{"25I", 32}};
constexpr RateRow kSmpte240Rates[] = {{"29I", 36}, {"30I", 33}};
constexpr RateRow kSmpte274Rates[] = {
    {"23I", 53},  {"24I", 54},  {"25I", 40},  {"29I", 37},  {"30I", 34}, {"23sF", 42},
    {"24sF", 41}, {"25sF", 29}, {"29sF", 30}, {"30sF", 31}, {"23P", 44}, {"24P", 43},
    {"25P", 45},  {"29P", 46},  {"30P", 47},  {"47P", 55},  {"48P", 56}, {"50P", 109},
    {"59P", 57},  {"60P", 58},  {"71P", 59},  {"72P", 60},
};
constexpr RateRow kSmpte293Rates[] = {{"59P", 11}};
constexpr RateRow kSmpte295Rates[] = {{"25I", 39}};
constexpr RateRow kSmpte296Rates[] = {
    {"23P", 0x103F}, {"24P", 63}, {"25P", 100}, {"29P", 0x1065}, {"30P", 101},
    {"50P", 102},    {"59P", 38}, {"60P", 35},  {"71P", 50},     {"72P", 49},
};
constexpr RateRow kSmpte2742560Rates[] = {{"23P", 0x103D}, {"24P", 61}};
constexpr RateRow kVesa640X480Rates[] = {
    {"59P", 0x1057},
    {"60P", 87},
    {"71P", 0x105C},
    {"72P", 92},
};
constexpr RateRow kVesa800X600Rates[] = {
    {"59P", 0x1058},
    {"60P", 88},
    {"71P", 0x105D},
    {"72P", 93},
};
constexpr RateRow kVesa1024X768Rates[] = {
    {"29I", 0x1054}, {"30I", 84}, {"59P", 0x1059}, {"60P", 89}, {"71P", 0x105E}, {"72P", 94},
};
constexpr RateRow kVesasdi1024X768Rates[] = {{"60P", 14}};
constexpr RateRow kVesa1280X1024Rates[] = {
    {"29I", 0x1055}, {"30I", 85}, {"59P", 0x105A}, {"60P", 90}, {"71P", 0x105F}, {"72P", 95},
};
constexpr RateRow kVesa1600X1200Rates[] = {
    {"59P", 0x105B},
    {"60P", 91},
    {"71P", 0x1060},
    {"72P", 96},
};
constexpr RateRow kFilm2K2048X1536Rates[] = {{"24sF", 70}, {"24P", 69}, {"48P", 71}};
constexpr RateRow kFilm2K2048X1556Rates[] = {
    {"14sF", 82},     {"15sF", 83},  {"19sF", 0x106B}, {"20sF", 107}, {"24sF", 73},
    {"29sF", 0x1067}, {"30sF", 103}, {"36sF", 104},    {"24P", 72},   {"48P", 74},
};
constexpr RateRow kFilm2K2048X1080Rates[] = {
    {"23sF", 0x1069}, {"24sF", 105}, {"25sF", 153}, {"29sF", 0x10C0}, {"30sF", 192},
    {"23P", 0x106A},  {"24P", 106},  {"25P", 141},  {"29P", 0x109C},  {"30P", 156},
    {"47P", 0x1097},  {"48P", 151},  {"50P", 157},  {"59P", 0x109E},  {"60P", 158},
};
constexpr RateRow kFilm4K4096X1716Rates[] = {{"24P", 154}};
constexpr RateRow kFilm4K3996X2160Rates[] = {{"24P", 155}};
constexpr RateRow kFilm4K4096X2160Rates[] = {{"24sF", 110}, {"24P", 111}};
constexpr RateRow kFilm4K4096X2304Rates[] = {{"24sF", 184}, {"24P", 183}};
constexpr RateRow kFilm4K4096X3112Rates[] = {{"5sF", 116}, {"24sF", 114}, {"24P", 115}};

// SMPTE296 rasters that differ from their rate's raster by pixel clock.
constexpr ClockRow kSmpte296Clocks[] = {
    {"24P", "30MHZ", 62}, {"24P", "74MHZ", 63}, {"71P", "89MHZ", 52},
    {"71P", "74MHZ", 50}, {"72P", "89MHZ", 51}, {"72P", "74MHZ", 49},
};

// Looked up by exact, case-sensitive match of the first token. When the second token names none of
// the family's rates, the fallback is used and keywords start at slot 1. So "SMPTE274/10B" gives
// 37 | 0x02000000 = 0x02000025, while "SMPTE274/99P" fails because "99P" is not a keyword.
// Families with empty rate lists always take their fallback. Several names share one rate table,
// as FILM2K and FILM2K_2048x1536 do.
constexpr FamilyRow kFamilies[] = {
    {"PAL", kPalRates, {}, 0},
    {"PAL10B", kPal10BRates, {}, 0x02000000},
    {"PALHR", kPalhrRates, {}, 2},
    {"PALHR10B", kPalhr10BRates, {}, 0x02000002},
    {"PAL608", kPal608Rates, {}, 6},
    {"PALFF", kPalffRates, {}, 4},
    {"NTSC", kNtscRates, {}, 1},
    {"NTSC10B", kNtsc10BRates, {}, 0x02000001},
    {"NTSCHR", kNtschrRates, {}, 3},
    {"NTSCHR10B", kNtschr10BRates, {}, 0x02000003},
    {"NTSCFF", kNtscffRates, {}, 5},
    {"EUREKA", kEurekaRates, {}, 32},
    {"HD360", {}, {}, 10},
    {"NTSCHRC", {}, {}, 10},
    {"SMPTE240", kSmpte240Rates, {}, 36},
    {"SMPTE274", kSmpte274Rates, {}, 37},
    {"SMPTE293", kSmpte293Rates, {}, 11},
    {"SMPTE295", kSmpte295Rates, {}, 39},
    {"SMPTE296", kSmpte296Rates, kSmpte296Clocks, 38},
    {"SMPTE274_2560", kSmpte2742560Rates, {}, 61},
    {"VESA_640x480", kVesa640X480Rates, {}, 92},
    {"VESA_800x600", kVesa800X600Rates, {}, 93},
    {"VESA_1024x768", kVesa1024X768Rates, {}, 94},
    {"VESASDI_1024x768", kVesasdi1024X768Rates, {}, 14},
    {"VESA_1280x1024", kVesa1280X1024Rates, {}, 95},
    {"VESA_1600x1200", kVesa1600X1200Rates, {}, 96},
    {"FILM2K", kFilm2K2048X1536Rates, {}, 70},
    {"FILM2K_2048x1536", kFilm2K2048X1536Rates, {}, 70},
    {"FILM2K_1556", kFilm2K2048X1556Rates, {}, 73},
    {"FILM2K_2048x1556", kFilm2K2048X1556Rates, {}, 73},
    {"FILM2K_1080", kFilm2K2048X1080Rates, {}, 105},
    {"FILM2K_2048x1080", kFilm2K2048X1080Rates, {}, 105},
    {"FILM4K_4096x1716", kFilm4K4096X1716Rates, {}, 154},
    {"FILM4K_3996x2160", kFilm4K3996X2160Rates, {}, 155},
    {"FILM4K_4096x2160", kFilm4K4096X2160Rates, {}, 111},
    {"FILM4K_4096x2304", kFilm4K4096X2304Rates, {}, 183},
    {"FILM4K_4096x3112", kFilm4K4096X3112Rates, {}, 115},
    {"STREAMER", {}, {}, 97},
    {"STREAMERDF", {}, {}, 98},
    {"STREAMERSD", {}, {}, 99},
};

// A keyword row either sets bits without clearing or clears bits without setting; these names mark
// the empty half.
constexpr std::uint32_t kNoClear = 0;
constexpr std::uint32_t kNoSet = 0;

// Each keyword clears its mask and then ORs in its value, so a later token for the same field
// replaces an earlier one: "PAL/25I/10B/8B" ends with bit depth 0. "16"/"32" and "FRAME"/"FIELD"
// switch one flag on and off. Matching is exact, so "10b" fails. Where two tokens share a value,
// as "16B" and "16BLE" do, either spelling works.
constexpr KeywordRow kKeywords[] = {
    // Bit depth and packing.
    {"8B", kBitDepthMask, 0x00000000},
    {"10BQMX", kBitDepthMask, 0x01000000},
    {"10B", kBitDepthMask, 0x02000000},
    {"10BRALE", kBitDepthMask, 0x02000000},
    {"10BDPX", kBitDepthMask, 0x03000000},
    {"10BLABE", kBitDepthMask, 0x03000000},
    {"12B", kBitDepthMask, 0x08000000},
    {"16BLE", kBitDepthMask, 0x09000000},
    {"16B", kBitDepthMask, 0x09000000},
    {"16BBE", kBitDepthMask, 0x0A000000},
    {"10BLALE", kBitDepthMask, 0x0B000000},
    {"10BRABE", kBitDepthMask, 0x20000000},
    {"12BDPX", kBitDepthMask, 0x21000000},
    {"10BRALEV2", kBitDepthMask, 0x23000000},
    {"10BLABEV2", kBitDepthMask, 0x28000000},
    {"10BLALEV2", kBitDepthMask, 0x29000000},
    {"10BRABEV2", kBitDepthMask, 0x2A000000},
    {"12BDPXLE", kBitDepthMask, 0x2B000000},
    // Colour mode.
    {"YUV422", kColorModeMask, 0x000000},
    {"YUV422_UYVY", kColorModeMask, 0x000000},
    {"RGBA", kColorModeMask, 0x010000},
    {"LUMA", kColorModeMask, 0x020000},
    {"MONO", kColorModeMask, 0x020000},
    {"CHROMA", kColorModeMask, 0x030000},
    {"BGR", kColorModeMask, 0x040000},
    {"YUV422A", kColorModeMask, 0x050000},
    {"YUV444", kColorModeMask, 0x060000},
    {"YUV444A", kColorModeMask, 0x070000},
    {"RGB", kColorModeMask, 0x0B0000},
    {"BGRA", kColorModeMask, 0x0C0000},
    {"YUV422_YUYV", kColorModeMask, 0x0D0000},
    {"YUYV", kColorModeMask, 0x0D0000},
    {"ARGB", kColorModeMask, 0x0E0000},
    {"ABGR", kColorModeMask, 0x0F0000},
    {"ALPHA", kColorModeMask, 0x100000},
    {"ALPHA_422A", kColorModeMask, 0x110000},
    {"ALPHA_444A", kColorModeMask, 0x120000},
    {"ALPHA_A444", kColorModeMask, 0x130000},
    {"BAYER_BGGR", kColorModeMask, 0x140000},
    {"XYZ", kColorModeMask, 0x150000},
    {"YCC", kColorModeMask, 0x160000},
    {"YCC422", kColorModeMask, 0x170000},
    {"YUV444_VYU", kColorModeMask, 0x180000},
    {"BAYER_GBRG", kColorModeMask, 0x1B0000},
    {"BAYER_GRBG", kColorModeMask, 0x1C0000},
    {"BAYER_RGGB", kColorModeMask, 0x1D0000},
    // Audio channels (the field value does not follow the channel count).
    {"NOAUDIO", kAudioChannelMask, 0x000000},
    {"6CH", kAudioChannelMask, 0x200000},
    {"AUDIO6CH", kAudioChannelMask, 0x200000},
    {"1CH", kAudioChannelMask, 0x400000},
    {"AUDIO1CH", kAudioChannelMask, 0x400000},
    {"8CH", kAudioChannelMask, 0x600000},
    {"AUDIO8CH", kAudioChannelMask, 0x600000},
    {"2CH", kAudioChannelMask, 0x800000},
    {"AUDIO2CH", kAudioChannelMask, 0x800000},
    {"4CH", kAudioChannelMask, 0xC00000},
    {"AUDIO4CH", kAudioChannelMask, 0xC00000},
    // Audio sample width, storage and packing flags.
    {"16", kNoClear, kAudioBits16},
    {"32", kAudioBits16, kNoSet},
    {"FRAME", kNoClear, kStorageFrame},
    {"FIELD", kStorageFrame, kNoSet},
    {"BOTTOM2TOP", kNoClear, kStorageBottomToTop},
    {"PACKED", kNoClear, kPacked},
};

// Slot 0 holds this until the text replaces it. An empty text at start 0 leaves "PAL" there and
// parses to the PAL fallback 0.
constexpr std::string_view kDefaultFirstToken = "PAL";
constexpr std::string_view kTestToken = "TEST";
// "TEST" as first token gives this raster, and every later token is read as a keyword.
constexpr std::uint32_t kTestRaster = 13;

// Linear search returning the first row whose chosen string member equals the key exactly, or
// null. The member pointer lets one function serve both families and keywords.
template <typename Row>
const Row* find_row(std::span<const Row> rows, std::string_view key, std::string_view Row::*field) {
  for (const Row& row : rows) {
    if (row.*field == key) return &row;
  }
  return nullptr;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The decimal number of the token's leading digits, kept modulo 2^32 so that
// a long run of digits cannot overflow.
std::uint32_t leading_number(std::string_view token) {
  // The first non-digit ends the number and the rest of the token is dropped, so "41X" gives
  // raster 41.
  std::uint32_t value = 0;
  for (char c : token) {
    if (!is_digit(c)) break;
    value = value * 10u + static_cast<std::uint32_t>(c - '0');
  }
  return value;
}

// The raster word plus how many leading slots it consumed: 1 for the first token alone, 2 with a
// rate, 3 with a rate and clock.
struct Raster {
  std::uint32_t word;
  int next_slot;  // first slot of the keyword loop
};

// The first rate row matching slot 1 wins. For SMPTE296, a clock row with that rate and a matching
// slot 2 overrides it: "SMPTE296/24P/30MHZ" gives 62 and next slot 3. "SMPTE296/24P/10B" finds no
// clock row, gives 63, and leaves "10B" at slot 2 for the keyword loop.
Raster family_raster(const FamilyRow& family, const TokenSlots& slots) {
  for (const RateRow& rate : family.rates) {
    if (rate.rate != slots.at(1)) continue;
    for (const ClockRow& clock : family.clocks) {
      if (clock.rate == rate.rate && clock.clock == slots.at(2)) return {clock.word, 3};
    }
    return {rate.word, 2};
  }
  return {family.fallback, 1};
}

constexpr int kFailed = -1;

}  // namespace

// Expose the constant tables as read-only spans, so lookups by other code see the same rows the
// parser uses.
std::span<const FamilyRow> video_families() { return kFamilies; }
std::span<const KeywordRow> video_keywords() { return kKeywords; }

const FamilyRow* find_video_family(std::string_view first) {
  return find_row(video_families(), first, &FamilyRow::first);
}

const KeywordRow* find_video_keyword(std::string_view token) {
  return find_row(video_keywords(), token, &KeywordRow::token);
}

// A nonzero start treats the text as a continuation: no raster is read, the word starts at 0, and
// every token from slot 1 on is a keyword. For example, "PAL/10B/FRAME" at start 4 gives
// 0x02000000 | 0x40000000 = 0x42000000.
int parse_video_mode(const char* text, int start) {
  // Rejects a null text or a start beyond the terminating NUL before anything reads from text +
  // start.
  if (!start_within_text(text, start)) return kFailed;
  if (start != 0) {
    while (text[start] == '/') ++start;
    if (text[start] == '\0') return 0;
  }

  // Slots live on the stack, so parsing does not allocate.
  TokenSlots slots;
  split_tokens(text, start, kDefaultFirstToken, slots);

  // Kept only when start is nonzero; a start of 0 always replaces it or fails.
  Raster raster{0, 1};
  if (start == 0) {
    const std::string_view first = slots.at(0);
    if (const FamilyRow* family = find_video_family(first)) {
      raster = family_raster(*family, slots);
    } else if (first == kTestToken) {
      raster = {kTestRaster, 1};
    } else if (!first.empty() && is_digit(first.front())) {
      raster = {leading_number(first), 1};
    } else {
      return kFailed;
    }
  }

  std::uint32_t word = raster.word;
  // Bounded by filled, so zeroed slots the text never reached are not looked up as keywords.
  for (int slot = raster.next_slot; slot < slots.filled; ++slot) {
    const KeywordRow* keyword = find_video_keyword(slots.at(slot));
    // Any unknown token fails the whole parse, even after earlier keywords have been applied.
    if (keyword == nullptr) return kFailed;
    word = (word & ~keyword->clear) | keyword->set;
  }
  return static_cast<int>(word);
}

}  // namespace kx::modes

// Returns the packed word, or -1 for a null text, a start past the end, an unknown first token or
// an unknown keyword.
extern "C" KX_API int kx_videomode_parse(const char* text, int start) {
  return kx::modes::parse_video_mode(text, start);
}
