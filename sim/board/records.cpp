#include "sim/board/records.h"

#include <array>
#include <chrono>
#include <cstring>

#include "sim/board/record_io.h"
#include "dedoda.h"
#include "protocol/driver_records.h"

namespace board::records {
namespace {

using kx::wire::set_word_at;

struct WordRow {
  std::size_t offset;
  std::uint32_t value;
};

template <std::size_t N>
void put_rows(unsigned char* record, const std::array<WordRow, N>& rows) {
  for (const WordRow& row : rows) set_word_at(record, row.offset, row.value);
}

std::uint64_t frames(const BoardState& state) { return state.elapsed_ms * kFrameRate / 1000; }

// One raster the board can run.
struct Raster {
  std::int32_t id;
  const char* name;
  std::uint32_t xsize, ysize;
  std::uint32_t fps;        // frames per second
  std::uint32_t interlace;  // 1: two fields per frame
  std::uint32_t segmented;
  std::uint32_t dropframe;  // 1: 1000/1001 rate
  std::uint32_t htotal, vtotal;
};

constexpr std::array<Raster, 7> kRasters{{
    {0, "PAL", 720, 576, 25, 1, 0, 0, 864, 625},
    {1, "NTSC", 720, 486, 30, 1, 0, 1, 858, 525},
    {35, "SMPTE296/60P", 1280, 720, 60, 0, 0, 0, 1650, 750},
    {37, "SMPTE274/29I", 1920, 1080, 30, 1, 0, 1, 2200, 1125},
    {40, "SMPTE274/25I", 1920, 1080, 25, 1, 0, 0, 2640, 1125},
    {45, "SMPTE274/25P", 1920, 1080, 25, 0, 0, 0, 2640, 1125},
    {29, "SMPTE274/25sF", 1920, 1080, 25, 0, 1, 0, 2640, 1125},
}};

const Raster& current_raster() {
  for (const Raster& raster : kRasters)
    if (raster.id == kCurrentRaster) return raster;
  return kRasters[0];
}

}  // namespace

std::int32_t fill_status21(const BoardState&, unsigned char* record) {
  const Raster& raster = current_raster();
  const std::array<WordRow, 8> rows{{
      {20, static_cast<std::uint32_t>(raster.id)},  // video mode word: raster, YUV422 8 bit
      {24, 0},                                      // I/O mode word
      {28, 1},                                      // sync mode: internal
      {44, raster.xsize},
      {48, raster.ysize},
      {72, raster.fps},
      {92, raster.interlace},
      {96, raster.dropframe},
  }};
  put_rows(record, rows);
  return KX_OK;
}

std::int32_t fill_status26(const BoardState& state, unsigned char* record) {
  const std::array<WordRow, 24> rows{{
      {16, 0x00000002},  // flags: bit 1 genlock present
      {20, 2},           // audio channels
      {24, 0x00010002},  // device information word
      {28, 0},
      {32, 48000},  // audio frequency
      {36, 32},     // audio bits
      {40, 1},      // input port
      {44, 1},      // output port
      {48, 0},
      {52, 0},
      {56, 0},
      {72, 0},
      {76, 0},
      {80, 0},
      {92, 0},
      {96, 0},
      {100, 0},
      {104, 0},
      {108, 0},
      {112, static_cast<std::uint32_t>(state.config->serial)},
      {116, static_cast<std::uint32_t>(state.config->devtype)},
      {120, state.config->driver},
      {124, 0},
      {84, 0},
  }};
  put_rows(record, rows);
  return KX_OK;
}

std::int32_t fill_status42(const BoardState& state, unsigned char* record) {
  const Raster& raster = current_raster();
  const std::uint32_t frame_bytes = raster.xsize * raster.ysize * 2;  // YUV422 8 bit
  const std::uint64_t transferred = frames(state) * frame_bytes + (5ull << 30);
  const std::uint32_t frame_count = static_cast<std::uint32_t>(frames(state));
  const std::array<WordRow, 18> rows{{
      {16, 0},            // record position
      {20, 0},            // display position
      {24, 64},           // frames of board memory
      {28, frame_count},  // frame counter
      {32, 0},
      {36, 0},
      {40, 0},
      {44, 0},
      {48, 0},
      {52, frame_bytes},  // bytes per frame
      {56, static_cast<std::uint32_t>(transferred)},
      {60, 4},  // driver mode: display
      {80, 8},  // bits per component
      {88, kFrameRate},
      {108, 0},
      {152, 1},  // output active
      {156, 0},
      {160, static_cast<std::uint32_t>(transferred >> 32)},
  }};
  put_rows(record, rows);
  return KX_OK;
}

std::int32_t fill_status17(const BoardState& state, unsigned char* record) {
  const std::array<WordRow, 2> rows{{
      {76, 0},                                                    // dropped frames
      {80, static_cast<std::uint32_t>(state.elapsed_ms / 1000)},  // seconds running
  }};
  put_rows(record, rows);
  return KX_OK;
}

std::int32_t fill_firmware(const BoardState& state, unsigned char* bytes) {
  auto record = load_record<kx::wire::morvantex_firmware>(bytes);
  const std::uint32_t layout = static_cast<std::uint32_t>(state.config->firmware_layout);
  const std::array<std::uint32_t, 4> base{2, 1, 4, 0};
  // Recommended extra words per layout, in the form that layout prints.
  struct Extras {
    std::uint32_t layout, extra1, extra2, extra3;
  };
  constexpr std::array<Extras, 7> kExtras{{
      {4, 0, 0, 0},
      {5, 12, 3, 0},               // "-3-12"
      {6, 12, 0, 0},               // spartan version 12
      {7, 0x0110, 0, 0},           // "-1.16"
      {8, 0x011001, 0, 0x040B00},  // "-4.11.0-1.16.1"
      {9, 0x011001, 0, 0},         // "-1.16.1"
      {10, 0x0001100Bu | 0x04000000u, 0x00040B00u | 0x01000000u, 0},
  }};
  Extras extras{layout, 0, 0, 0};
  for (const Extras& row : kExtras)
    if (row.layout == layout) extras = row;
  for (std::size_t i = 0; i < 4; ++i) {
    record.recommended[i] = base[i];
    record.current[i] = base[i];
  }
  record.layout = layout;
  record.recommended_extra1 = record.current_extra1 = extras.extra1;
  record.recommended_extra2 = record.current_extra2 = extras.extra2;
  record.recommended_extra3 = record.current_extra3 = extras.extra3;
  switch (state.config->firmware_variant) {
    case FirmwareVariant::matching:
      break;
    case FirmwareVariant::old_extra:
      record.current_extra1 = extras.extra1 - 1;
      break;
    case FirmwareVariant::other_base:
      record.current[2] = base[2] - 1;
      break;
    case FirmwareVariant::unknown_base:
      record.current[0] = 3;
      break;
  }
  store_record(bytes, record);
  return KX_OK;
}

std::int32_t fill_raster(const BoardState&, unsigned char* bytes) {
  auto record = load_record<kx::wire::morvantex_raster>(bytes);
  record.nrasters = static_cast<std::int32_t>(kRasters.size());
  const Raster* found = nullptr;
  for (const Raster& raster : kRasters)
    if (raster.id == record.rasterid) found = &raster;
  if (found == nullptr) {
    store_record(bytes, record);
    return KX_ERROR_PARAMETER;
  }
  // Definition: ten words (id, x size, y size, frames per second, interlace,
  // segmented, drop-frame, total pixels per line, total lines, active lines
  // per field), then the raster's name from byte 64.
  std::memset(record.definition, 0, sizeof record.definition);
  const std::array<std::uint32_t, 10> words{static_cast<std::uint32_t>(found->id),
                                            found->xsize,
                                            found->ysize,
                                            found->fps,
                                            found->interlace,
                                            found->segmented,
                                            found->dropframe,
                                            found->htotal,
                                            found->vtotal,
                                            found->interlace ? found->ysize / 2 : found->ysize};
  for (std::size_t i = 0; i < words.size(); ++i) set_word_at(record.definition, 4 * i, words[i]);
  std::strncpy(reinterpret_cast<char*>(record.definition + 64), found->name, 63);
  store_record(bytes, record);
  return KX_OK;
}

std::int32_t fill_monitor(const BoardState& state, unsigned char* bytes) {
  auto record = load_record<kx::wire::morvantex_monitor>(bytes);
  std::memset(record.info, 0, sizeof record.info);
  if (record.selector < 0 || record.selector > 1) {
    store_record(bytes, record);
    return KX_ERROR_PARAMETER;
  }
  // A 128-byte display identification block of the monitor on output
  // `selector`: header, maker "ORX", product = selector, serial, year, and
  // a checksum that makes the block sum to 0.
  unsigned char* block = record.info;
  const unsigned char header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
  std::memcpy(block, header, sizeof header);
  block[8] = 0x3E;  // "ORX" packed in 5-bit letters
  block[9] = 0x58;
  block[10] = static_cast<unsigned char>(record.selector);
  set_word_at(block, 12, static_cast<std::uint32_t>(state.config->serial));
  block[16] = 1;   // week
  block[17] = 24;  // year - 1990
  block[18] = 1;   // version 1.3
  block[19] = 3;
  block[21] = 60;  // 60 x 34 cm
  block[22] = 34;
  unsigned sum = 0;
  for (int i = 0; i < 127; ++i) sum += block[i];
  block[127] = static_cast<unsigned char>((256 - sum % 256) % 256);
  store_record(bytes, record);
  return KX_OK;
}

std::int32_t fill_block_status(const BoardState& state, unsigned char* bytes) {
  auto record = load_record<kx::wire::morvantex_info>(bytes);
  // Word 0 of each block counts the words that follow; words 1 to 34 are
  // per-block counters of the record side (first) and the display side
  // (second).
  const std::uint32_t frame_count = static_cast<std::uint32_t>(frames(state));
  record.first[0] = record.second[0] = kx::wire::kBlockStatusWords - 1;
  for (std::uint32_t i = 1; i < kx::wire::kBlockStatusWords; ++i) {
    record.first[i] = i * 16;
    record.second[i] = frame_count + i;
  }
  store_record(bytes, record);
  return KX_OK;
}

std::int32_t fill_hwverify(const BoardState& state, unsigned char* bytes) {
  auto record = load_record<kx::wire::morvantex_hwverify>(bytes);
  record.result[0] = static_cast<std::uint32_t>(state.config->devtype);
  record.result[1] = static_cast<std::uint32_t>(state.config->serial);
  record.result[2] = static_cast<std::uint32_t>(state.config->epld);
  record.result[3] = state.config->cpld;
  record.result[4] = 0;  // failed checks
  store_record(bytes, record);
  return KX_OK;
}

// Writes the clock reading of `seconds` since 1970-01-01 00:00:00 UTC and
// `microseconds` into the record: year, month, day, weekday (0 Sunday),
// hour, minute, second, microseconds.
static void store_clock(kx::wire::morvantex_rtc& record, std::int64_t seconds, long microseconds) {
  using namespace std::chrono;
  const sys_seconds moment{std::chrono::seconds(seconds)};
  const sys_days day = floor<days>(moment);
  const year_month_day date{day};
  const hh_mm_ss<std::chrono::seconds> clock{moment - day};
  record.clock[0] = static_cast<int>(date.year());
  record.clock[1] = static_cast<int>(static_cast<unsigned>(date.month()));
  record.clock[2] = static_cast<int>(static_cast<unsigned>(date.day()));
  record.clock[3] = static_cast<int>(weekday{day}.c_encoding());
  record.clock[4] = static_cast<int>(clock.hours().count());
  record.clock[5] = static_cast<int>(clock.minutes().count());
  record.clock[6] = static_cast<int>(clock.seconds().count());
  record.clock[7] = static_cast<std::int32_t>(microseconds);
}

std::int32_t fill_realtimeclock(const BoardState& state, unsigned char* bytes) {
  auto record = load_record<kx::wire::morvantex_rtc>(bytes);
  std::int32_t status = KX_OK;
  if (state.config->clock_unset) {
    // A clock that was never set counts from 2000-01-01 00:00:00 at power-up.
    store_clock(record, static_cast<std::int64_t>(946684800 + state.elapsed_ms / 1000),
                static_cast<long>(state.elapsed_ms % 1000) * 1000);
    status = KX_ERROR_WRONG_TIME;
  } else {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(now).count();
    store_clock(record, static_cast<std::int64_t>(us / 1000000), static_cast<long>(us % 1000000));
  }
  store_record(bytes, record);
  return status;
}

}  // namespace board::records
