// orvixup: finds the Orvix boards that the driver offers and upgrades the
// configuration flash of each one with the embedded image set.
//
//   orvixup [-c] [--yes|-y] [PCI,card:<n>]     (n: 0 to 7, decimal digits only)
//
// --yes (or -y), anywhere on the command line, answers the question with yes
// and never waits for Enter: standard input is never read, and the log is
// byte for byte what an operator who typed y and Enter sees.
//
// Exit status: 0 when at least one Orvix board was handed to the upgrade and
// no flash region failed; 1 when a flash region failed to program or verify;
// 255 (-1) for an unknown argument, a failing device type query, or when no
// Orvix board was handed to the upgrade.
#include <cstdio>
#include <cstring>
#include <optional>

#include "dedoda.h"
#include "images/image_table.h"
#include "platform/safe_files.h"
#include "platform/terminal.h"
#include "updater/card_number.h"
#include "updater/console.h"
#include "updater/history_record.h"
#include "updater/package.h"
#include "updater/upgrade.h"

namespace {

constexpr int kExitUpgraded = 0;
constexpr int kExitRegionFailed = 1;
constexpr int kExitNoBoard = -1;

constexpr const char* kCardPrefix = "PCI,card:";
constexpr std::size_t kCardPrefixLength = 9;
constexpr int kDefaultBoardCount = orvixup::kBoardCount;

bool is_yes_option(const char* argument) {
  return std::strcmp(argument, "--yes") == 0 || std::strcmp(argument, "-y") == 0;
}

void print_usage(const char* program) {
  std::printf("Program %s called with unknown parameter.\n\n", program);
  std::printf("Syntax: %s [PCI,card:<board#>]\n", program);
  std::printf("        <board#>     Zero-based index on all recognized QMX video boards.\n");
  std::printf("        -c           Accepted; changes nothing.\n");
  std::printf("        --yes, -y    Answer yes to the question and never wait for Enter.\n");
}

void print_banner() {
  using orvixup::kPackageVersion;
  using orvixup::kSoftwareVersion;
  std::printf("Orvix Upgrade version %s", orvixup::kBuildStamp);
  std::printf(" (SW %d.%d.%d.%d)\n", kSoftwareVersion[0], kSoftwareVersion[1], kSoftwareVersion[2],
              kSoftwareVersion[3]);
  std::printf("           Version   %s:'%s'\n", kPackageVersion.text().c_str(),
              orvix::images::kPackageVersionText);
  std::printf("\n");
  std::printf("\n");
  std::printf("You will need to reboot your computer with power off to reload the new hardware.\n");
}

void print_no_board() {
  std::printf("\n");
  std::printf("This upgrade is only for Orvix\n");
  std::printf("\n");
  std::printf("ERROR: Could not open card, press 'Enter' to exit\n");
  std::printf("\n");
  std::printf("If you have any applications using the Orvix please close them.\n");
  std::printf("Start qmxconf to check that the driver is loaded, if not load the driver.\n");
}

void report_error(kx_handle* kx, int code) {
  std::printf("\nERROR: ");
  orvixup::flush_output();
  kx_errorprint(kx, code);
}

}  // namespace

int main(int argc, char** argv) {
  // A history that reaches the file size limit costs the record (with a
  // warning, as on a full disk), never the run.
  platform::report_file_size_limit_as_error();
  const char* program = argc > 0 ? argv[0] : "orvixup";
  int argument_count = argc > 0 ? argc - 1 : 0;
  char** arguments = argv + 1;
  // Each line of the log reaches a file or a pipe as it is printed, so that
  // a run that is killed or hangs leaves every line it printed.
  platform::write_standard_output_by_line();
  const bool verify = true;  // no argument turns the read-back off
  char setup[128] = {};
  int first_board = 0;
  int board_count = kDefaultBoardCount;
  bool board_programmed = false;
  bool region_failed = false;
  int serial_number = 0;

  // --yes may stand anywhere; the other arguments keep their order.
  int kept = 0;
  for (int k = 0; k < argument_count; ++k) {
    if (is_yes_option(arguments[k])) {
      orvixup::answer_yes_unattended();
    } else {
      arguments[kept++] = arguments[k];
    }
  }
  argument_count = kept;

  if (argument_count >= 1 && std::strcmp(arguments[0], "-c") == 0) {
    ++arguments;
    --argument_count;
  }
  if (argument_count >= 1) {
    const std::optional<int> card = std::strncmp(arguments[0], kCardPrefix, kCardPrefixLength) == 0
                                        ? orvixup::card_number(arguments[0] + kCardPrefixLength)
                                        : std::nullopt;
    if (!card) {
      print_usage(program);
      return kExitNoBoard;
    }
    std::snprintf(setup, sizeof setup, "%s", arguments[0]);
    first_board = *card;
    board_count = 1;
  }

  print_banner();

  for (int i = 0; i < board_count; ++i) {
    const int board = first_board + i;
    if (board_count > 1) std::snprintf(setup, sizeof setup, "PCI,card:%d", i);

    kx_handle* kx = kx_open(setup);
    if (kx == nullptr) continue;

    int device_type = 0;
    int status = kx_query(kx, KX_QUERY_DEVTYPE, 0, &device_type);
    if (status != KX_OK) {
      report_error(kx, status);
      kx_close(kx);
      return kExitNoBoard;
    }
    status = kx_query(kx, KX_QUERY_SERIALNUMBER, 0, &serial_number);
    if (status != KX_OK) report_error(kx, status);

    std::printf("Card %d is of type %s (s/n %d)\n", board,
                kx_query_value_name(kx, KX_QUERY_DEVTYPE, device_type), serial_number);
    if (device_type == orvixup::kOrvixDeviceType) {
      std::printf(" Programming card %d\n", board);
      // A record when the first region is about to be written, so that an
      // upgrade that never ends leaves a trace; the end adds its own.
      const auto record_start = [&](const orvixup::UpgradeResult& so_far) {
        orvixup::record_upgrade(board, serial_number, so_far,
                                region_failed ? kExitRegionFailed : kExitUpgraded);
      };
      orvixup::UpgradeResult result = orvixup::upgrade_board(kx, verify, record_start);
      if (result.region_failed) region_failed = true;
      orvixup::record_upgrade(board, serial_number, result,
                              region_failed ? kExitRegionFailed : kExitUpgraded);
      board_programmed = true;
    } else {
      std::printf(" Skipping card %d\n", board);
    }
    kx_close(kx);
  }

  if (board_programmed) return region_failed ? kExitRegionFailed : kExitUpgraded;

  print_no_board();
  orvixup::flush_output();
  if (!orvixup::unattended()) std::getchar();
  return kExitNoBoard;
}
