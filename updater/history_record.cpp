/*
 * Builds the history record of one board from an UpgradeResult and appends it to the upgrade
 * history. make_record maps the upgrade's end to a history answer through a fixed table. It copies
 * the refusal only for a refused board and the library error only for a failed one. It gives each
 * attempted region its flash contents before and after programming, along with a result class.
 * record_upgrade adds the time and host, returns quietly when the history is off, and warns at
 * most once per process when an append fails, through a function-local static flag.
 */
#include "updater/history_record.h"

#include <string>

#include "diag/error_text.h"
#include "history/history_file.h"
#include "history/utc_time.h"
#include "images/image_table.h"
#include "platform/device.h"
#include "platform/state_folder.h"
#include "transport/device.h"
#include "updater/image_set.h"
#include "updater/version_fields.h"

namespace orvixup {
namespace {

struct EndAnswer {
  UpgradeEnd end;
  history::Answer answer;
};
constexpr EndAnswer kEndAnswers[] = {
    {UpgradeEnd::failed, history::Answer::failed},
    {UpgradeEnd::refused, history::Answer::refused},
    {UpgradeEnd::aborted, history::Answer::aborted},
    {UpgradeEnd::upgraded, history::Answer::upgraded},
    {UpgradeEnd::started, history::Answer::started},
};

// An end missing from kEndAnswers is recorded as failed.
history::Answer answer_of(UpgradeEnd end) {
  for (const EndAnswer& row : kEndAnswers)
    if (row.end == end) return row.answer;
  return history::Answer::failed;
}

// The first flash-region module of that region supplies the version text and comment; no stored
// walk, or no matching module, yields none.
std::optional<history::RegionContents> region_contents(const std::optional<FlashContents>& contents,
                                                       int region) {
  if (!contents) return std::nullopt;
  for (const FlashModule& module : contents->modules)
    if (module.is_flash_region() && module.region() == region)
      return history::RegionContents{module.version.text(), module.comment};
  return std::nullopt;
}

// The overall code decides first. Otherwise a programming request that itself returned KX_OK means
// the read-back failed: code KX_ERROR_FLASH_VERIFY with program_code KX_OK gives
// verification_failed.
history::RegionResult region_result(const RegionOutcome& outcome) {
  if (outcome.code == KX_OK) return history::RegionResult::programmed;
  if (outcome.program_code == KX_OK) return history::RegionResult::verification_failed;
  return history::RegionResult::programming_failed;
}

}  // namespace

history::Reach board_reach(const kx_handle* kx) {
  // Where this system has device endpoints of our own, they are the
  // simulator's stand-in for the driver; elsewhere a device path is the
  // board's driver.
  if (kx::sys::is_simulator(kx->device) || platform::device_paths_reach_endpoints())
    return history::Reach::simulator;
  return history::Reach::driver;
}

history::UpgradeRecord make_record(int board, int serial, const UpgradeResult& result,
                                   int exit_status) {
  history::UpgradeRecord record;
  record.board = board;
  record.reached = result.reached;
  record.serial = serial;
  // Only when the driver version query succeeded; the driver word is shown as version text through
  // from_driver_word.
  if (result.driver_version)
    record.driver = from_driver_word(static_cast<std::uint32_t>(*result.driver_version)).text();
  record.image_set = orvix::images::kPackageVersionText;
  record.answer = answer_of(result.end);
  // Check and reason are filled only for a refused end that kept its refusal.
  if (result.end == UpgradeEnd::refused && result.refusal) {
    record.check = check_name(result.refusal->check);
    record.reason = refusal_line(*result.refusal);
  }
  // Only failed ends carry the library error code and its text.
  if (result.end == UpgradeEnd::failed)
    record.error = history::LibraryError{result.error_code, kx::error_text(result.error_code)};
  // One entry per region the upgrade attempted, in programming order, so a refused or aborted
  // board has none.
  for (const RegionOutcome& outcome : result.regions)
    record.regions.push_back({outcome.region, region_contents(result.before, outcome.region),
                              region_contents(result.after, outcome.region), region_result(outcome),
                              outcome.code});
  record.program_version = ORVIXUP_VERSION;
  record.exit_status = exit_status;
  return record;
}

void record_upgrade(int board, int serial, const UpgradeResult& result, int exit_status,
                    std::FILE* warnings) {
  const history::Location location = history::history_location();
  // A history that is off means no record and no warning.
  if (location.off) return;
  history::UpgradeRecord record = make_record(board, serial, result, exit_status);
  record.time = history::utc_now();
  record.host = platform::host_name();
  std::string error;
  if (history::append_record(location, history::record_line(record), error)) return;
  static bool warned = false;  // one warning a run, however many boards
  if (warned) return;
  warned = true;
  // An empty path drops the space as well, so the message reads "the upgrade history cannot be
  // written".
  const std::string where = location.path.empty() ? "" : " " + location.path;
  std::fprintf(warnings, "orvixup: warning: the upgrade history%s cannot be written: %s\n",
               where.c_str(), error.c_str());
  std::fflush(warnings);
}

}  // namespace orvixup
