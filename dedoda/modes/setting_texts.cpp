// Texts of the analog output word, the VTR status word and the operating mode.
#include <cstdint>
#include <string_view>

#include "dedoda.h"
#include "modes/text_writer.h"

namespace kx::modes {
namespace {

constexpr std::size_t kAnalogTextSize = 39;
constexpr std::size_t kVtrStatusTextSize = 127;

// One 4-bit field of the analog output word and the word written for each of
// its values; null (or a value past the list) writes nothing.
struct AnalogField {
  int shift;
  const char* words[6];
};

// In the order they are written.
constexpr AnalogField kAnalogFields[] = {
    {8, {"auto ", "input ", "output ", "black ", "colorbar ", nullptr}},          // picture source
    {4, {nullptr, "forcepal ", "forcentsc ", nullptr, nullptr, nullptr}},         // forced standard
    {0, {"blacklevel7.5 ", "blacklevel0 ", nullptr, nullptr, nullptr, nullptr}},  // black level
    {12, {"YC ", "YUV ", "RGB ", "YUVS ", "RGBS ", "CVBS "}},                     // signal format
};

struct StatusBit {
  std::uint32_t bit;
  std::string_view word;
};

// In the order they are written, which is not bit order.
constexpr StatusBit kVtrStatusBits[] = {
    {0x01000000, "Offline "},
    {0x00008000, "Standby "},
    {0x00002000, "Stop "},
    {0x00001000, "Eject "},
    {0x00000800, "Rewind "},
    {0x00000400, "Forward "},
    {0x00000200, "Record "},
    {0x00000100, "Play "},
    {0x00000010, "Jog "},
    {0x00000008, "Var "},
    {0x00000020, "Shuttle "},
    {0x00200000, "CassetteOut "},
    {0x00100000, "RefVideoMissing "},
    {0x00080000, "TapeTrouble "},
    {0x00040000, "HardError "},
    {0x00010000, "Local "},
};

constexpr const char kUnknownOpMode[] = "Unknown";

// Names by operating mode; null falls back to "Unknown".
constexpr const char* kOpModeNames[] = {
    nullptr,   "Black",   "Live",    "Display",  "Record",
    "VtrLoad", "VtrSave", "VtrEdit", "Timeline", "Colorbar",
};

int format_analog(std::uint32_t word, TextWriter& out) {
  for (const AnalogField& field : kAnalogFields) {
    const std::uint32_t value = (word >> field.shift) & 0xFu;
    if (value < std::size(field.words) && field.words[value] != nullptr) {
      out.append(field.words[value]);
    }
  }
  return out.length();
}

int format_vtr_status(std::uint32_t word, TextWriter& out) {
  for (const StatusBit& status : kVtrStatusBits) {
    if ((word & status.bit) != 0) out.append(status.word);
  }
  return out.length();
}

const char* opmode_name(int code) {
  const bool listed = code >= 0 && static_cast<std::size_t>(code) < std::size(kOpModeNames);
  const char* name = listed ? kOpModeNames[code] : nullptr;
  return name != nullptr ? name : kUnknownOpMode;
}

}  // namespace
}  // namespace kx::modes

extern "C" KX_API int kx_analog_format(int word, char* buffer) {
  if (buffer == nullptr) return 0;
  kx::modes::TextWriter out(buffer, kx::modes::kAnalogTextSize);
  return kx::modes::format_analog(static_cast<std::uint32_t>(word), out);
}

extern "C" KX_API int kx_vtrstatus_format(char* buffer, int ignored, int word) {
  (void)ignored;
  if (buffer == nullptr) return 0;
  kx::modes::TextWriter out(buffer, kx::modes::kVtrStatusTextSize);
  return kx::modes::format_vtr_status(static_cast<std::uint32_t>(word), out);
}

extern "C" KX_API const char* kx_opmode_name(int code) { return kx::modes::opmode_name(code); }
