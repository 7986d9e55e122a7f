// Writes a flash file (as orvixsim's flash=FILE keeps it) that holds this
// release's image set in every region that orvixup writes, with the board's
// record of each region, as a board keeps it after a successful upgrade. The
// fleet tests start their "already up to date" boards from it instead of
// running a whole upgrade (over five million requests) first.
//
//   fleet_current_flash FILE
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "sim/board/flash.h"
#include "images/image_table.h"
#include "updater/image_set.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fleet_current_flash FILE\n");
    return 2;
  }
  namespace img = orvix::images;
  constexpr std::uint32_t kFlashSize = 8 * img::kFlashRegionSize;  // orvixsim's default
  std::string error;
  auto flash = board::Flash::open(kFlashSize, argv[1], error);
  if (!flash) {
    std::fprintf(stderr, "fleet_current_flash: %s\n", error.c_str());
    return 1;
  }
  const orvixup::ImageSet set = orvixup::embedded_image_set();
  std::vector<unsigned char> region(img::kFlashRegionSize);
  for (int k = 0; k < img::kImageCount; ++k) {
    const orvixup::RegionPlan& plan = orvixup::kRegionPlan[k];
    const img::FlashImage& image = set.table[plan.entry];
    std::fill(region.begin(), region.end(), 0);
    std::memcpy(region.data(), image.data, static_cast<std::size_t>(image.size));
    board::RegionRecord record;
    record.package_version = static_cast<std::uint32_t>(img::kPackageVersionWord);
    record.label = set.labels[k];
    record.date = board::label_date_word(record.label);
    if (!flash->program_region(plan.region, region.data(), record, error)) {
      std::fprintf(stderr, "fleet_current_flash: region %d: %s\n", plan.region, error.c_str());
      return 1;
    }
  }
  return 0;
}
