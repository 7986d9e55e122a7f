// Tables of the video mode parser: the raster families with their rates, and
// the keywords that set the other fields of the word.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace kx::modes {

struct RateRow {
  std::string_view rate;
  std::uint32_t word;
};

// A pixel clock token that may follow a rate; it selects its own raster.
struct ClockRow {
  std::string_view rate;
  std::string_view clock;
  std::uint32_t word;
};

struct FamilyRow {
  std::string_view first;            // first token of the mode text
  std::span<const RateRow> rates;    // rate tokens accepted in slot 1
  std::span<const ClockRow> clocks;  // clock tokens accepted in slot 2
  std::uint32_t fallback;            // word when slot 1 is no listed rate
};

// A keyword clears `clear` and then sets `set`.
struct KeywordRow {
  std::string_view token;
  std::uint32_t clear;
  std::uint32_t set;
};

std::span<const FamilyRow> video_families();
std::span<const KeywordRow> video_keywords();

const FamilyRow* find_video_family(std::string_view first);
const KeywordRow* find_video_keyword(std::string_view token);

// The video mode word of `text` read from `start`, or -1; see
// kx_videomode_parse.
int parse_video_mode(const char* text, int start);

}  // namespace kx::modes
