// The board's answers to queries (request 74): one row per query code.
#include <array>

#include "sim/board/records.h"
#include "dedoda.h"

namespace board::records {
namespace {

// Where a query's value comes from.
enum class Source {
  // Fixed rows answer QueryRow::value unchanged.
  fixed,  // the row's value
  // Rows devtype through cpld copy the BoardConfig field of the same name.
  devtype,
  serial,
  driver,
  epld,
  options,
  flashsize,
  cpld,
  flash_version,  // package version of flash region 1
  tick,           // frames since the board started
  temperature,    // the row's value, wandering by a degree with time
};

// value matters only for fixed and temperature rows; the others carry 0.
struct QueryRow {
  std::int32_t code;
  Source source;
  std::int32_t value;
};

// The first row whose code matches answers; a code absent here is answered with
// KX_ERROR_NOTIMPLEMENTED.
constexpr std::array<QueryRow, 47> kQueries{{
    {KX_QUERY_VERSION_DRIVER, Source::driver, 0},
    {KX_QUERY_DEVTYPE, Source::devtype, 0},
    {KX_QUERY_HW_CARDOPTIONS, Source::options, 0},
    {KX_QUERY_SERIALNUMBER, Source::serial, 0},
    {KX_QUERY_HW_FLASHSIZE, Source::flashsize, 0},
    {KX_QUERY_HW_EPLDTYPE, Source::epld, 0},
    {KX_QUERY_HW_EPLDVERSION, Source::cpld, 0},
    {KX_QUERY_HW_FLASHVERSION, Source::flash_version, 0},
    {KX_QUERY_HW_EPLDOPTIONS, Source::fixed, 0},
    {KX_QUERY_HW_CARDVERSION, Source::fixed, 0x00010002},
    {KX_QUERY_TICK, Source::tick, 0},
    {KX_QUERY_CARRIER, Source::fixed, 1},
    {KX_QUERY_NDISKS, Source::fixed, 0},
    {KX_QUERY_AUDIOFREQ, Source::fixed, 48000},
    {KX_QUERY_AUDIOBITS, Source::fixed, 32},
    {KX_QUERY_AUDIOCHANNELS, Source::fixed, 2},
    {KX_QUERY_AUDIO_MAXCHANNELS, Source::fixed, 16},
    {KX_QUERY_MODE_CURRENT, Source::fixed, kCurrentRaster},
    {KX_QUERY_RASTERID, Source::fixed, kCurrentRaster},
    {KX_QUERY_RASTER_XSIZE, Source::fixed, 1920},
    {KX_QUERY_RASTER_YSIZE, Source::fixed, 1080},
    {KX_QUERY_RASTER_FPS, Source::fixed, static_cast<std::int32_t>(kFrameRate)},
    {KX_QUERY_RASTER_INTERLACE, Source::fixed, 1},
    {KX_QUERY_RASTER_SEGMENTED, Source::fixed, 0},
    {KX_QUERY_RASTER_DROPFRAME, Source::fixed, 0},
    {KX_QUERY_IOMODE, Source::fixed, 0},
    {KX_QUERY_SYNCMODE, Source::fixed, 1},
    {KX_QUERY_SYNCSTATE, Source::fixed, 1},
    {KX_QUERY_GENLOCK, Source::fixed, 0},
    {KX_QUERY_TEMPERATURE, Source::temperature, 47},  // degrees Celsius
    {KX_QUERY_FANSPEED, Source::fixed, 3200},         // revolutions per minute
    // Supply voltages in millivolts, each a little off its nominal value.
    {KX_QUERY_VOLTAGE_0V9, Source::fixed, 902},
    {KX_QUERY_VOLTAGE_1V0, Source::fixed, 1003},
    {KX_QUERY_VOLTAGE_1V2, Source::fixed, 1198},
    {KX_QUERY_VOLTAGE_1V5, Source::fixed, 1504},
    {KX_QUERY_VOLTAGE_1V8, Source::fixed, 1797},
    {KX_QUERY_VOLTAGE_2V0, Source::fixed, 2006},
    {KX_QUERY_VOLTAGE_2V3, Source::fixed, 2296},
    {KX_QUERY_VOLTAGE_2V5, Source::fixed, 2510},
    {KX_QUERY_VOLTAGE_3V3, Source::fixed, 3312},
    {KX_QUERY_VOLTAGE_5V0, Source::fixed, 4987},
    {KX_QUERY_VOLTAGE_12V0, Source::fixed, 12050},
    {KX_QUERY_HW_PCISPEED, Source::fixed, 66},  // MHz
    {KX_QUERY_HW_PCIWIDTH, Source::fixed, 64},  // bits
    {KX_QUERY_HW_MEMORYSIZE, Source::fixed, 256 * 1024 * 1024},
    {KX_QUERY_HW_MEMORYSIZE_KB, Source::fixed, 256 * 1024},
    {KX_QUERY_DMAALIGNMENT, Source::fixed, 16},
}};

}  // namespace

// Scans kQueries for code, writes the answer into value and returns KX_OK; the third argument is
// ignored, so each query code has one answer whatever else the request carries. state.config must
// point to a valid BoardConfig.
std::int32_t query_value(const BoardState& state, std::int32_t code, std::int32_t,
                         std::int32_t& value) {
  const BoardConfig& config = *state.config;
  for (const QueryRow& row : kQueries) {
    if (row.code != code) continue;
    switch (row.source) {
      case Source::fixed:
        value = row.value;
        break;
      case Source::devtype:
        value = config.devtype;
        break;
      case Source::serial:
        value = config.serial;
        break;
      case Source::driver:
        // Unsigned words such as driver, flashsize and cpld keep their bits when cast to int32.
        value = static_cast<std::int32_t>(config.driver);
        break;
      case Source::epld:
        value = config.epld;
        break;
      case Source::options:
        value = config.options;
        break;
      case Source::flashsize:
        value = static_cast<std::int32_t>(config.flashsize);
        break;
      case Source::cpld:
        value = static_cast<std::int32_t>(config.cpld);
        break;
      case Source::flash_version:
        // The version is taken from BoardState as held there; the flash is not read here.
        value = static_cast<std::int32_t>(state.flash_version);
        break;
      case Source::tick:
        // Whole frames: elapsed milliseconds times kFrameRate, divided by 1000 and truncated, so
        // 1500 ms yields one and a half seconds' worth of frames rounded down.
        value = static_cast<std::int32_t>(state.elapsed_ms * kFrameRate / 1000);
        break;
      case Source::temperature:
        // Adds 1 during every odd minute: 30000 ms gives 47, 90000 ms gives 48, 150000 ms gives 47
        // again.
        value = row.value + static_cast<std::int32_t>(state.elapsed_ms / 60000 % 2);
        break;
    }
    return KX_OK;
  }
  // Reached only when no row matches; value keeps whatever the caller put there.
  return KX_ERROR_NOTIMPLEMENTED;
}

}  // namespace board::records
