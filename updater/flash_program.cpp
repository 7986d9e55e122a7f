/*
 * Programs one flash region through the driver and can read it back afterwards.
 * program_flash_region fills a region-sized heap buffer from the image and sends the addresses of
 * that buffer and of the label, with the package version, in a flash-program record. verify_region
 * then compares the region with the buffer through a VerifyLog observer. Progress goes to the
 * caller's UpgradeProgress, or to a one-step instance of its own. request_flash_info sends the
 * flash-information debug request while a ticker redraws the elapsed wait.
 */
#include "updater/flash_program.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "diag/error_text.h"
#include "updater/console.h"
#include "updater/region_readback.h"
#include "updater/upgrade_progress.h"
#include "updater/version_fields.h"
#include "protocol/driver_records.h"

namespace orvixup {
namespace {

using kx::wire::kFlashRegionSize;

constexpr int kMaxMismatches = 10;  // verification stops at the one after

// The region buffer comes from std::malloc, so it is released with std::free.
struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

// The upgrade's verification: each differing word and a failing read as one
// line of the log, the progress on the terminal, and a stop at the eleventh
// mismatch.
class VerifyLog : public ReadBackObserver {
 public:
  VerifyLog(int region, UpgradeProgress& progress) : region_(region), progress_(progress) {}

  bool progress(std::uint32_t offset, std::uint32_t length) override {
    progress_.verifying(offset, length);
    return true;
  }
  bool differs(std::uint32_t offset, std::uint32_t read, std::uint32_t expected) override {
    // The progress line is erased first, so the FAIL line begins at column 0 of the log.
    progress_.clear();
    std::printf("FAIL> map:%d 0x%08x: 0x%x != 0x%x\n", region_, offset, read, expected);
    // Mismatches 1 to 10 return true. The 11th makes mismatches_ 11 and returns false, which ends
    // the read-back.
    return ++mismatches_ <= kMaxMismatches;
  }
  void read_failed(std::uint32_t offset, std::uint32_t address, int /*status*/) override {
    progress_.clear();
    std::printf("MVX_DEBUG_R_FLASH failed for offset:0x%08x p.offset:0x%08x\n", offset, address);
  }
  int mismatches() const { return mismatches_; }

 private:
  int region_;
  UpgradeProgress& progress_;
  int mismatches_ = 0;
};

// Reads the region back and compares it with `buffer`. Returns KX_OK, the
// code of a failing read, or KX_ERROR_FLASH_VERIFY after any mismatch.
int verify_region(kx_handle* kx, int region, const std::uint8_t* buffer, const FlashIo& io,
                  UpgradeProgress& progress) {
  VerifyLog log(region, progress);
  // A failed read's status is kept only when no mismatch was logged; any mismatch replaces it with
  // KX_ERROR_FLASH_VERIFY.
  int result = read_back_region(kx, region, buffer, log, io.driver_request).status;
  progress.clear();

  if (log.mismatches() != 0) {
    std::printf("\n\nERROR: Programming of firmware failed. Please retry executing this program\n");
    std::printf("up to 3 times. If this error still occurs, please contact the QMX Service\n");
    std::printf("department about this problem.\n");
    std::printf("Please attach the complete text output of this program.\n\n\n");
    result = KX_ERROR_FLASH_VERIFY;
  }
  return result;
}

}  // namespace

int program_flash_region(kx_handle* kx, int region, const orvix::images::FlashImage& image,
                         std::uint32_t package_version, const char* label, bool verify,
                         const FlashIo& io, UpgradeProgress* upgrade_progress) {
  // A region programmed on its own shows its progress as one step of one.
  std::optional<UpgradeProgress> own_progress;
  // own_progress lives until the function returns, so the reference stays valid for every later
  // call.
  if (upgrade_progress == nullptr) own_progress.emplace(1, verify);
  UpgradeProgress& progress = upgrade_progress != nullptr ? *upgrade_progress : *own_progress;
  progress.start_region(region);

  std::unique_ptr<std::uint8_t, FreeDeleter> buffer(
      static_cast<std::uint8_t*>(std::malloc(kFlashRegionSize)));
  if (!buffer) {
    std::printf("Buffer malloc failed\n");
    // Each early return ends the region, so the progress is always closed.
    progress.end_region();
    return KX_ERROR_MALLOC;
  }
  // A negative size, or one above kFlashRegionSize, is refused before fill_region copies the
  // image.
  if (image.size < 0 || static_cast<std::uint32_t>(image.size) > kFlashRegionSize) {
    std::printf("Chip %d to large\n", 0);
    progress.end_region();
    return KX_ERROR_BUFFER_TOLARGE;
  }
  fill_region(buffer.get(), image);

  // snprintf cuts a longer label to kFlashLabelSize - 1 characters and terminates it. Only the
  // buffer's address goes to the driver, so the buffer must outlive the request.
  char label_buffer[kx::wire::kFlashLabelSize] = {};
  std::snprintf(label_buffer, sizeof label_buffer, "%s", label);

  kx::wire::morvantex_flash_program program;
  // Zeroing first leaves every field not set below at 0.
  std::memset(&program, 0, sizeof program);
  program.header.size = sizeof program;
  program.header.magic = kx::wire::kRecordMagic;
  const auto image_address = reinterpret_cast<std::uintptr_t>(buffer.get());
  const auto label_address = reinterpret_cast<std::uintptr_t>(label_buffer);
  program.image_low = kx::wire::address_low(image_address);
  program.image_high = kx::wire::address_high(image_address);
  program.label_low = kx::wire::address_low(label_address);
  program.label_high = kx::wire::address_high(label_address);
  // The whole buffer's size is sent, whatever image.size is.
  program.image_size = kFlashRegionSize;
  program.command = kx::wire::kFlashProgramCommand;
  program.region = region;
  program.package_version = package_version;
  program.flag = kx::wire::kFlashProgramFlag;

  std::printf("Programming %d %d %s %d '%s'\n", kx::wire::kFlashProgramCommand, region,
              from_driver_word(package_version).text().c_str(), kFlashRegionSize, label_buffer);

  progress.writing();
  int result = io.driver_request(kx, KX_FLASH_PROGRAM_REQUEST, &program);
  progress.written();
  // The program status is stored before verification can overwrite result.
  if (io.program_status != nullptr) *io.program_status = result;

  if (result == KX_OK && verify) result = verify_region(kx, region, buffer.get(), io, progress);
  progress.end_region();

  if (result != KX_OK) {
    std::printf("program: res=%d '%s', press 'Enter' to continue.\n", result,
                kx::error_text(result));
    flush_output();
    // Waits for Enter, or returns at once in an unattended run.
    read_answer(io.answers);
  }
  return result;
}

int request_flash_info(kx_handle* kx, const FlashIo& io) {
  kx::wire::morvantex_debug info;
  std::memset(&info, 0, sizeof info);
  info.header.size = sizeof info;
  info.header.magic = kx::wire::kRecordMagic;
  info.subcommand = kx::wire::kDebugFlashInfo;
  // A real board takes about 30 s over it: on a terminal, show the wait.
  ProgressLine line;
  const std::int64_t start = steady_milliseconds();
  int result = KX_OK;
  {
    WaitTicker ticker([&] {
      const std::string waited = waited_text(steady_milliseconds() - start);
      // Nothing is drawn while waited_text returns an empty string.
      if (!waited.empty()) line.show("Reading the flash information, %s", waited.c_str());
    });
    result = io.driver_request(kx, KX_DEBUG_REQUEST, &info);
  }
  line.clear();
  return result;
}

}  // namespace orvixup
