// Audio input, audio channel and audio frequency names and parsers.
#include <cstdint>

#include "dedoda.h"
#include "names/name_table.h"

namespace {

using kx::names::CodeName;
using kx::names::Spelling;

// Text that all three name functions below give for a code without a row of its own.
constexpr char kUnknown[] = "unknown";

constexpr int kAudioInputAiv = 0;
constexpr int kAudioInputAesEbu = 1;

constexpr CodeName kAudioInputRows[] = {
    {kAudioInputAiv, "AIV"},
    {kAudioInputAesEbu, "AES/EBU"},
};
// Tried in order with a whole-text, case-sensitive match, so "AES" and "AES/EBU" both give
// kAudioInputAesEbu, while "aes" or "AES " give -1.
constexpr Spelling kAudioInputSpellings[] = {
    {"AES", kAudioInputAesEbu},
    {"AES/EBU", kAudioInputAesEbu},
    {"AIV", kAudioInputAiv},
};

// The audio channel field of the video mode word (bits 21 to 23), compared
// whole: callers pass the field alone.
constexpr int kNoAudio = 0;
constexpr int kEightStereoChannels = 0x600000;

// The lookup compares the whole word, so any bit outside the field makes the word "unknown":
// 0x600001 finds no row.
constexpr CodeName kAudioChannelRows[] = {
    {kNoAudio, "No Audio"},
    {kEightStereoChannels, "8 Stereo Channels"},
};
constexpr Spelling kAudioChannelSpellings[] = {
    {"No Audio", kNoAudio},
    {"8 Stereo Channels", kEightStereoChannels},
};

constexpr CodeName kAudioFreqRows[] = {
    {48000, "48000 Hz"},
    {96000, "96000 Hz"},
};
// The bare number and the form with " Hz" both parse; no row has code 0, which is why
// kx_audiofreq_parse can use 0 to mean no match.
constexpr Spelling kAudioFreqSpellings[] = {
    {"48000", 48000},
    {"48000 Hz", 48000},
    {"96000", 96000},
    {"96000 Hz", 96000},
};

// find_sparse does a binary search, so rows out of code order would miss names; these asserts turn
// such a table into a compile error.
static_assert(kx::names::strictly_ascending(kAudioInputRows));
static_assert(kx::names::strictly_ascending(kAudioChannelRows));
static_assert(kx::names::strictly_ascending(kAudioFreqRows));

// The cast to unsigned makes a negative code a large value with no row, so it gets kUnknown: -1
// becomes 0xFFFFFFFF.
const char* name_of(std::span<const CodeName> rows, int code) {
  return kx::names::find_sparse(rows, static_cast<std::uint32_t>(code), kUnknown);
}

}  // namespace

extern "C" {

KX_API const char* kx_audioinput_name(int code) { return name_of(kAudioInputRows, code); }

KX_API int kx_audioinput_parse(const char* text) {
  return kx::names::parse_spelling(kAudioInputSpellings, text, -1);
}

KX_API const char* kx_audiochannels_name(int word) { return name_of(kAudioChannelRows, word); }

KX_API int kx_audiochannels_parse(const char* text) {
  return kx::names::parse_spelling(kAudioChannelSpellings, text, -1);
}

KX_API const char* kx_audiofreq_name(int hertz) { return name_of(kAudioFreqRows, hertz); }

KX_API int kx_audiofreq_parse(const char* text) {
  // Unlike the other two parsers, no match gives 0, not -1.
  return kx::names::parse_spelling(kAudioFreqSpellings, text, 0);
}

}  // extern "C"
