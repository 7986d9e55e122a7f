#include "updater/flash_report.h"

#include <cstdio>
#include <cstring>

#include "diag/error_text.h"

namespace orvixup {
namespace {

// Fields of the version word in the record's byte order (minor, major, fix,
// patch from bit 24 down).
struct RecordVersion {
  int major, minor, patch, fix;
};

RecordVersion split_record_version(int word) {
  auto w = static_cast<unsigned>(word);
  return {static_cast<int>((w >> 16) & 0xFF), static_cast<int>((w >> 24) & 0xFF),
          static_cast<int>(w & 0xFF), static_cast<int>((w >> 8) & 0xFF)};
}

bool starts_with(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

constexpr int kOldestFlashInfoDriver = 0x2030F;  // 2.3p15

void print_flash_line(const kx_version& record, const char* version_text) {
  std::printf("%-15s: %10s ", record.name, version_text);
  if ((record.flags & 1) != 0) std::printf("beta (%d) ", record.beta);
  if (record.date != 0 || record.time != 0) {
    auto date = static_cast<unsigned>(record.date);
    auto time = static_cast<unsigned>(record.time);
    std::printf("%04x/%02x/%02x %02x:%02x ", date & 0xFFFF, (date >> 16) & 0xFF,
                (date >> 24) & 0xFF, (time >> 8) & 0xFF, (time >> 16) & 0xFF);
  }
  std::printf("%s\n", record.comment);
}

}  // namespace

bool report_flash_contents(kx_handle* kx, VersionStatusFn version_status) {
  int status = KX_OK;
  int devices = 1;
  int modules = 1;
  char version_text[40];

  for (int deviceid = 0; status == KX_OK && deviceid < devices; ++deviceid) {
    for (int moduleid = 0; status == KX_OK && moduleid < modules; ++moduleid) {
      kx_version record;
      status = version_status(kx, &record, sizeof record, deviceid, moduleid, 0);
      if (status != KX_OK) break;
      // The driver's texts are terminated by kx_version_status; keep it so
      // even if a record ever arrives unterminated.
      record.name[sizeof record.name - 1] = '\0';
      record.comment[sizeof record.comment - 1] = '\0';
      if (moduleid == 0) {
        modules = record.modules;
        if (deviceid == 0) devices = record.devices;
      }

      const RecordVersion v = split_record_version(record.version);
      std::snprintf(version_text, sizeof version_text, "%d.%d.%d.%d", v.major, v.minor, v.patch,
                    v.fix);
      const int compare = v.major * 65536 + v.minor * 256 + v.patch;

      if (starts_with(record.name, "driver")) {
        if (compare < kOldestFlashInfoDriver) {
          std::printf("Driver version less than 2.3p15 does not support flash info dump\n");
          return false;
        }
        if (v.major == 2 && v.minor == 6 && v.patch < 6) {
          std::printf("Driver version 2.6p0 to 2.6p5 should not be used for flash programming.\n");
          return false;
        }
      }
      if (std::strcmp(record.name, "cpld") == 0 && v.major < 2) {
        std::printf("This update is only for cpldversion 2 and higher\n");
        status = KX_ERROR_FIRMWARE;
      }
      if (starts_with(record.name, "pciflash")) print_flash_line(record, version_text);
    }
  }

  if (status == KX_OK || status == KX_ERROR_PARAMETER) return true;
  std::printf("Error %d '%s'\n", status, kx::error_text(status));
  return false;
}

}  // namespace orvixup
