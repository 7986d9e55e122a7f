/*
 * Runs the whole upgrade of one board and keeps each step in an UpgradeResult. It queries the
 * driver version and the hardware facts, stopping at the first failed query or broken version
 * rule. It then refreshes, reads and prints the flash contents and asks the operator. Every
 * planned region is programmed in kRegionPlan order on one shared progress line, and the contents
 * are read again afterwards. A failed query sets only error_code; a refusal, an abort, a start
 * callback and a completed pass set end explicitly.
 */
#include "updater/upgrade.h"

#include <cstdint>
#include <cstdio>
#include <utility>

#include "updater/board_checks.h"
#include "updater/console.h"
#include "updater/flash_program.h"
#include "updater/flash_report.h"
#include "updater/history_record.h"
#include "updater/image_set.h"
#include "updater/package.h"
#include "updater/upgrade_progress.h"

namespace orvixup {
namespace {

namespace img = orvix::images;

void report_error(kx_handle* kx, int code) {
  std::printf("\nERROR: ");
  flush_output();
  kx_errorprint(kx, code);
}

// Prints the refusal, if there is one, and keeps it for the history; true
// when the board was refused.
bool refused(std::optional<Refusal> refusal, UpgradeResult& outcome) {
  if (!refusal) return false;
  std::fputs(refusal->text.c_str(), stdout);
  outcome.end = UpgradeEnd::refused;
  outcome.refusal = std::move(refusal);
  return true;
}

// The reason the flash report stopped, for the history: the version rule it
// broke, or the call that failed.
void keep_report_failure(const FlashContents& contents, UpgradeResult& outcome) {
  // A refusal marks the board refused; otherwise only the failing status is kept, and end is left
  // as it was.
  if (contents.refusal) {
    outcome.end = UpgradeEnd::refused;
    outcome.refusal = contents.refusal;
  } else {
    outcome.error_code = contents.status;
  }
}

}  // namespace

UpgradeResult upgrade_board(kx_handle* kx, bool verify, const ProgrammingStart& on_start) {
  UpgradeResult outcome;
  outcome.reached = board_reach(kx);  // every record of the board says what answered

  int driver_version = 0;
  int status = kx_query(kx, KX_QUERY_VERSION_DRIVER, 0, &driver_version);
  if (status != KX_OK) {
    report_error(kx, status);
    outcome.error_code = status;
    return outcome;
  }
  outcome.driver_version = driver_version;
  if (refused(check_driver(driver_version), outcome)) return outcome;

  int chip_pair = 0;
  int flash_size = 0;
  int card_options = 0;
  // Each query must succeed; the first failure is printed and ends the upgrade with its code.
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
      outcome.error_code = status;
      return outcome;
    }
  }

  std::printf("Card has %d byte flash\n", flash_size);

  if (refused(check_variant(card_options), outcome)) return outcome;
  if (refused(check_chip_pair(chip_pair), outcome)) return outcome;
  std::printf("Upgrades Orvix fx%02x-sx%02x to %s\n", 0x100, 0x55, img::kPackageVersionText);

  const ImageSet set = embedded_image_set();
  if (refused(check_images(set), outcome)) return outcome;

  std::printf("\n");
  std::printf("Checking versions before upgrade, This takes 30s\n");
  flush_output();
  status = request_flash_info(kx);
  // A failed refresh is only reported; the contents are still read and judged.
  if (status != KX_OK) report_error(kx, status);
  outcome.before = read_flash_contents(kx, WalkEnd::at_first_rule);
  // A report stopped by a rule or a failed call ends the upgrade before the operator is asked.
  if (!print_flash_report(*outcome.before)) {
    keep_report_failure(*outcome.before, outcome);
    return outcome;
  }

  std::printf("\n");
  std::printf("Are you sure that you want to continue ?\n");
  std::printf("\n");
  std::printf("Press 'y' and 'Enter' to continue, any other key and 'Enter' to abort\n");
  flush_output();
  if (read_answer() != 'y') {
    std::printf("\n");
    std::printf("Update aborted\n");
    outcome.end = UpgradeEnd::aborted;
    return outcome;
  }

  // The started record is written before the first region is touched, so an upgrade that never
  // finishes still leaves an entry.
  if (on_start) {
    outcome.end = UpgradeEnd::started;
    on_start(outcome);
  }
  UpgradeProgress progress(img::kImageCount, verify);
  for (int k = 0; k < img::kImageCount; ++k) {
    const RegionPlan& plan = kRegionPlan[k];
    // The region's entry exists before programming, so that io can deliver the programming
    // request's own status into its program_code.
    RegionOutcome& region = outcome.regions.emplace_back();
    region.region = plan.region;
    FlashIo io;
    io.program_status = &region.program_code;
    int result = program_flash_region(kx, plan.region, set.table[plan.entry],
                                      static_cast<std::uint32_t>(img::kPackageVersionWord),
                                      set.labels[k], verify, io, &progress);
    region.code = result;
    // A failed region does not stop the loop; every planned region is attempted.
    if (result != KX_OK) outcome.region_failed = true;
  }

  std::printf("\n");
  std::printf("Checking versions after upgrade, This takes 30s\n");
  flush_output();
  // This refresh status and the after-report's result are both ignored: the board counts as
  // upgraded whatever the second walk shows.
  request_flash_info(kx);
  outcome.after = read_flash_contents(kx, WalkEnd::at_first_rule);
  print_flash_report(*outcome.after);
  outcome.end = UpgradeEnd::upgraded;
  outcome.status = 0;
  return outcome;
}

}  // namespace orvixup
