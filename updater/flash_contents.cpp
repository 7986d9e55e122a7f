/*
 * Turns the driver's version walk into FlashModule records. read_flash_contents calls the supplied
 * status function for each device and module, and the loop bounds come from counts that the
 * records themselves report. Each record is copied and then checked against the upgrade's version
 * rules until one of them breaks. The region helpers parse the number that follows the "pciflash"
 * prefix.
 */
#include "updater/flash_contents.h"

#include <cstring>

namespace orvixup {
namespace {

constexpr const char kFlashPrefix[] = "pciflash";
constexpr std::size_t kFlashPrefixLength = sizeof kFlashPrefix - 1;

FlashModule module_of(const kx_version& record, int device, int module) {
  FlashModule m;
  m.device = device;
  m.module = module;
  m.name = record.name;
  m.comment = record.comment;
  m.version = from_record_word(static_cast<std::uint32_t>(record.version));
  m.flags = record.flags;
  m.beta = record.beta;
  m.date = record.date;
  m.time = record.time;
  return m;
}

}  // namespace

bool FlashModule::is_flash_region() const {
  return name.compare(0, kFlashPrefixLength, kFlashPrefix) == 0;
}

int FlashModule::region() const {
  if (!is_flash_region() || name.size() == kFlashPrefixLength) return -1;
  int number = 0;
  for (std::size_t i = kFlashPrefixLength; i < name.size(); ++i) {
    // The cap is checked before multiplying, so number stays far below the int limit. "pciflash12"
    // gives 12, while "pciflash1x" and a six-digit number give -1.
    if (name[i] < '0' || name[i] > '9' || number > 1000) return -1;
    number = number * 10 + (name[i] - '0');
  }
  return number;
}

FlashContents read_flash_contents(kx_handle* kx, WalkEnd end, VersionStatusFn version_status) {
  FlashContents contents;
  // Both counts start at 1 so that the first record can be read at all. Each device's module 0
  // record then sets the module count, and device 0's record also sets the device count.
  int devices = 1;
  int modules = 1;
  bool stop = false;
  for (int deviceid = 0; !stop && deviceid < devices; ++deviceid) {
    for (int moduleid = 0; !stop && moduleid < modules; ++moduleid) {
      kx_version record;
      contents.status = version_status(kx, &record, sizeof record, deviceid, moduleid, 0);
      if (contents.status != KX_OK) {
        stop = true;
        break;
      }
      // The driver's texts are terminated by kx_version_status; keep it so
      // even if a record ever arrives unterminated.
      record.name[sizeof record.name - 1] = '\0';
      record.comment[sizeof record.comment - 1] = '\0';
      if (moduleid == 0) {
        modules = record.modules;
        if (deviceid == 0) devices = record.devices;
      }
      contents.modules.push_back(module_of(record, deviceid, moduleid));
      // After a refusal, WalkEnd::whole still collects later records without checking them, so the
      // first broken rule is the one kept.
      if (contents.refusal) continue;
      contents.refusal = check_version_record(record);
      if (contents.refusal && end == WalkEnd::at_first_rule) stop = true;
    }
  }
  return contents;
}

}  // namespace orvixup
