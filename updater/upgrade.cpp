#include "updater/upgrade.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "images/flash_image.h"
#include "images/image_table.h"
#include "updater/console.h"
#include "updater/flash_program.h"
#include "updater/flash_report.h"
#include "updater/package.h"

namespace orvixup {
namespace {

namespace img = orvix::images;

constexpr int kImageTableSize = 8;
constexpr int kLabelSize = 64;

// The driver must be at least 2.9.1.0 (major, minor, patch compared; the fix
// field never matters because the floor's is 0).
constexpr int kDriverFloor[4] = {2, 9, 1, 0};
constexpr std::uint32_t kDriverFloorWord = 0x20901;

// FX100 main FPGA with an SX55: the chip pair this image set is made for.
constexpr int kSupportedChipPair = 0x10055;

// One region to program: which image table entry goes where, and the prefix
// of its label "<prefix> <date number> <version>".
struct RegionPlan {
  int entry;
  int region;
  const char* label_prefix;
};

constexpr RegionPlan kRegionPlan[img::kImageCount] = {
    {img::kFx100Image, 1, "fx"},  {img::kXc3s1000Image, 2, "s1"}, {img::kXc3s50Image, 3, "s2"},
    {img::kSx55Image2010, 4, "sx"}, {img::kSx55Image2012, 6, "sx"},
};

// Entries whose first word is checked for the mark of an unconverted image.
constexpr int kCheckedEntries = 4;

void report_error(kx_handle* kx, int code) {
  std::printf("\nERROR: ");
  flush_output();
  kx_errorprint(kx, code);
}

bool driver_too_old(int driver_version) {
  return (static_cast<std::uint32_t>(driver_version) & 0xFFFFFFu) < kDriverFloorWord;
}

bool is_unconverted(const img::FlashImage& image) {
  if (image.data == nullptr || image.size < 4) return false;
  std::uint32_t first;
  std::memcpy(&first, image.data, sizeof first);
  return first == 0xFFFFFFFFu;
}

}  // namespace

UpgradeResult upgrade_board(kx_handle* kx, bool verify) {
  UpgradeResult outcome;
  img::FlashImage table[kImageTableSize] = {};

  int driver_version = 0;
  int status = kx_query(kx, KX_QUERY_VERSION_DRIVER, 0, &driver_version);
  if (status != KX_OK) {
    report_error(kx, status);
    return outcome;
  }
  if (driver_too_old(driver_version)) {
    auto w = static_cast<std::uint32_t>(driver_version);
    std::printf("\n");
    std::printf("ERROR: This upgrade requires driver version %d.%d.%d.%d or higher\n",
                kDriverFloor[0], kDriverFloor[1], kDriverFloor[2], kDriverFloor[3]);
    std::printf("       Loaded driver is %d.%d.%d.%d\n", (w >> 16) & 0xFF, (w >> 8) & 0xFF,
                w & 0xFF, (w >> 24) & 0xFF);
    return outcome;
  }

  int chip_pair = 0;
  int flash_size = 0;
  int card_options = 0;
  const struct {
    int code;
    int* value;
  } queries[] = {{KX_QUERY_HW_EPLDTYPE, &chip_pair},
                 {KX_QUERY_HW_FLASHSIZE, &flash_size},
                 {KX_QUERY_HW_CARDOPTIONS, &card_options}};
  for (const auto& query : queries) {
    status = kx_query(kx, query.code, 0, query.value);
    if (status != KX_OK) {
      report_error(kx, status);
      return outcome;
    }
  }

  std::printf("Card has %d byte flash\n", flash_size);

  if ((card_options & 1) != 0) {
    // The table is not filled yet: the version comes from the image set.
    const char* sx_version = img::kImageSpecs[img::kSx55Image2010].version;
    if (std::strncmp(sx_version, "2.", 2) != 0) {
      std::printf("ERROR: This upgrade is not for Vexa (%s)\n", sx_version);
      return outcome;
    }
  }

  if (chip_pair != kSupportedChipPair) {
    std::printf("ERROR: This upgrade does not support fx%02x / sx%02x chips\n",
                static_cast<unsigned>(chip_pair / 256), static_cast<unsigned>(chip_pair % 256));
    return outcome;
  }
  std::printf("Upgrades Orvix fx%02x-sx%02x to %s\n", 0x100, 0x55, img::kPackageVersionText);

  for (int entry = 0; entry < img::kImageCount; ++entry) table[entry] = img::embedded_image(entry);

  for (int entry = 0; entry < kCheckedEntries; ++entry) {
    if (is_unconverted(table[entry])) {
      std::printf("table %d is not binary, please check convert script\n", entry);
      return outcome;
    }
  }

  std::printf("\n");
  std::printf("Checking versions before upgrade, This takes 30s\n");
  flush_output();
  status = request_flash_info(kx);
  if (status != KX_OK) report_error(kx, status);
  if (!report_flash_contents(kx)) return outcome;

  std::printf("\n");
  std::printf("Are you sure that you want to continue ?\n");
  std::printf("\n");
  std::printf("Press 'y' and 'Enter' to continue, any other key and 'Enter' to abort\n");
  flush_output();
  if (read_answer() != 'y') {
    std::printf("\n");
    std::printf("Update aborted\n");
    return outcome;
  }

  char labels[img::kImageCount][kLabelSize];
  for (int k = 0; k < img::kImageCount; ++k) {
    const img::FlashImage& image = table[kRegionPlan[k].entry];
    std::snprintf(labels[k], kLabelSize, "%s %d %s", kRegionPlan[k].label_prefix,
                  img::image_date_stamp(image.data, image.size), image.version);
  }

  for (int k = 0; k < img::kImageCount; ++k) {
    const RegionPlan& plan = kRegionPlan[k];
    int result = program_flash_region(kx, plan.region, table[plan.entry],
                                      static_cast<std::uint32_t>(img::kPackageVersionWord),
                                      labels[k], verify);
    if (result != KX_OK) outcome.region_failed = true;
  }

  std::printf("\n");
  std::printf("Checking versions after upgrade, This takes 30s\n");
  flush_output();
  request_flash_info(kx);
  report_flash_contents(kx);
  outcome.status = 0;
  return outcome;
}

}  // namespace orvixup
