#include "updater/board_checks.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

#include "updater/version_fields.h"

namespace orvixup {
namespace {

namespace img = orvix::images;

// The driver must be at least 2.9.1.0 (major, minor, patch compared; the fix
// field never matters because the floor's is 0).
constexpr VersionFields kDriverFloor{2, 9, 1, 0};

// FX100 main FPGA with an SX55: the chip pair this image set is made for.
constexpr int kSupportedChipPair = 0x10055;

// Entries whose first word is checked for the mark of an unconverted image.
constexpr int kCheckedEntries = 4;

// Oldest driver whose flash information can be read: 2.3p15.
constexpr int kOldestFlashInfoDriver = VersionFields{2, 3, 15, 0}.compare_value();

struct CheckName {
  Check check;
  const char* name;
};

constexpr CheckName kCheckNames[] = {
    {Check::driver, "driver"},
    {Check::variant, "variant"},
    {Check::chip_pair, "chip_pair"},
    {Check::images, "images"},
    {Check::flash_info_driver, "flash_info_driver"},
    {Check::programming_driver, "programming_driver"},
    {Check::cpld, "cpld"},
};

__attribute__((format(printf, 1, 2))) std::string format(const char* fmt, ...) {
  char buffer[256];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(buffer, sizeof buffer, fmt, args);
  va_end(args);
  return buffer;
}

bool starts_with(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool is_unconverted(const img::FlashImage& image) {
  if (image.data == nullptr || image.size < 4) return false;
  std::uint32_t first;
  std::memcpy(&first, image.data, sizeof first);
  return first == 0xFFFFFFFFu;
}

}  // namespace

const char* check_name(Check check) {
  for (const CheckName& row : kCheckNames)
    if (row.check == check) return row.name;
  return "unknown";
}

std::optional<Refusal> check_driver(int driver_version) {
  const VersionFields loaded = from_driver_word(static_cast<std::uint32_t>(driver_version));
  if (loaded.compare_value() >= kDriverFloor.compare_value()) return std::nullopt;
  // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) about a
  // literal joined to a temporary string with operator+ at -O3.
  std::string text = "\n";
  text += format("ERROR: This upgrade requires driver version %s or higher\n",
                 kDriverFloor.text().c_str());
  text += format("       Loaded driver is %s\n", loaded.text().c_str());
  return Refusal{Check::driver, std::move(text)};
}

std::optional<Refusal> check_variant(int card_options) {
  if ((card_options & 1) == 0) return std::nullopt;
  // The version of the SX55 image for region 4, taken from the image set.
  const char* sx_version = img::kImageSpecs[img::kSx55Image2010].version;
  if (std::strncmp(sx_version, "2.", 2) == 0) return std::nullopt;
  return Refusal{Check::variant, format("ERROR: This upgrade is not for Vexa (%s)\n", sx_version)};
}

std::optional<Refusal> check_chip_pair(int chip_pair) {
  if (chip_pair == kSupportedChipPair) return std::nullopt;
  return Refusal{
      Check::chip_pair,
      format("ERROR: This upgrade does not support fx%02x / sx%02x chips\n",
             static_cast<unsigned>(chip_pair / 256), static_cast<unsigned>(chip_pair % 256))};
}

std::optional<Refusal> check_images(const ImageSet& set) {
  for (int entry = 0; entry < kCheckedEntries; ++entry)
    if (is_unconverted(set.table[entry]))
      return Refusal{Check::images,
                     format("table %d is not binary, please check convert script\n", entry)};
  return std::nullopt;
}

std::optional<Refusal> check_version_record(const kx_version& record) {
  const VersionFields v = from_record_word(static_cast<std::uint32_t>(record.version));
  if (starts_with(record.name, "driver")) {
    if (v.compare_value() < kOldestFlashInfoDriver)
      return Refusal{Check::flash_info_driver,
                     "Driver version less than 2.3p15 does not support flash info dump\n"};
    if (v.major == 2 && v.minor == 6 && v.patch < 6)
      return Refusal{Check::programming_driver,
                     "Driver version 2.6p0 to 2.6p5 should not be used for flash programming.\n"};
  }
  if (std::strcmp(record.name, "cpld") == 0 && v.major < 2)
    return Refusal{Check::cpld, "This update is only for cpldversion 2 and higher\n"};
  return std::nullopt;
}

std::string refusal_line(const Refusal& refusal) {
  constexpr std::string_view kErrorMark = "ERROR: ";
  std::string reason;
  std::string_view text = refusal.text;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
    if (line.empty()) continue;
    if (reason.empty() && line.starts_with(kErrorMark)) line.remove_prefix(kErrorMark.size());
    if (!reason.empty()) reason += "; ";
    reason += line;
  }
  return reason;
}

}  // namespace orvixup
