#include "updater/flash_report.h"

#include <cstdio>

#include "diag/error_text.h"

namespace orvixup {
namespace {

void print_flash_line(const FlashModule& module) {
  std::printf("%-15s: %10s ", module.name.c_str(), module.version.text().c_str());
  if ((module.flags & 1) != 0) std::printf("beta (%d) ", module.beta);
  if (module.date != 0 || module.time != 0) {
    auto date = static_cast<unsigned>(module.date);
    auto time = static_cast<unsigned>(module.time);
    std::printf("%04x/%02x/%02x %02x:%02x ", date & 0xFFFF, (date >> 16) & 0xFF,
                (date >> 24) & 0xFF, (time >> 8) & 0xFF, (time >> 16) & 0xFF);
  }
  std::printf("%s\n", module.comment.c_str());
}

}  // namespace

bool report_flash_contents(kx_handle* kx, VersionStatusFn version_status) {
  return print_flash_report(read_flash_contents(kx, WalkEnd::at_first_rule, version_status));
}

bool print_flash_report(const FlashContents& contents) {
  // The walk ended at the first broken rule, so every line read comes before
  // the rule's message.
  for (const FlashModule& module : contents.modules)
    if (module.is_flash_region()) print_flash_line(module);

  int status = contents.status;
  if (contents.refusal) {
    std::fputs(contents.refusal->text.c_str(), stdout);
    // The driver rules end the report at once; the board logic rule ends it
    // as a firmware error.
    if (contents.refusal->check != Check::cpld) return false;
    status = KX_ERROR_FIRMWARE;
  }
  if (status == KX_OK || status == KX_ERROR_PARAMETER) return true;
  std::printf("Error %d '%s'\n", status, kx::error_text(status));
  return false;
}

}  // namespace orvixup
