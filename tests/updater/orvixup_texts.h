// What orvixup prints, built from its texts: shared by the end-to-end tests
// of the updater on every system.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <regex>
#include <string>

#include "images/flash_image.h"
#include "images/image_table.h"

namespace orvixup_log {

constexpr int kNoBoardStatus = 255;  // -1 as the shell sees it
constexpr int kRegionFailedStatus = 1;

__attribute__((format(printf, 1, 2))) inline std::string format(const char* fmt, ...) {
  char buffer[512];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(buffer, sizeof buffer, fmt, args);
  va_end(args);
  return buffer;
}

// ---- the texts of the log, as orvixup prints them ----

inline const std::string kBanner =
    "Orvix Upgrade version Aug 25 2014 15:31:14 (SW 4.4.0.0)\n"
    "           Version   1.0.32.29:'20140825 1.0.32.29-4.5.0-4.11.0-1.16.1'\n"
    "\n"
    "\n"
    "You will need to reboot your computer with power off to reload the new hardware.\n";

inline const std::string kNoBoardBlock =
    "\n"
    "This upgrade is only for Orvix\n"
    "\n"
    "ERROR: Could not open card, press 'Enter' to exit\n"
    "\n"
    "If you have any applications using the Orvix please close them.\n"
    "Start qmxconf to check that the driver is loaded, if not load the driver.\n";

inline std::string usage(const std::string& program) {
  return "Program " + program + " called with unknown parameter.\n\n" + "Syntax: " + program +
         " [PCI,card:<board#>]\n" +
         "        <board#>     Zero-based index on all recognized QMX video boards.\n" +
         "        -c           Accepted; changes nothing.\n" +
         "        --yes, -y    Answer yes to the question and never wait for Enter.\n";
}

inline std::string card(int number, const char* type, int serial, bool orvix) {
  return format("Card %d is of type %s (s/n %d)\n", number, type, serial) +
         (orvix ? format(" Programming card %d\n", number) : format(" Skipping card %d\n", number));
}

inline const std::string kChecksPassed =
    "Card has 33554432 byte flash\n"
    "Upgrades Orvix fx100-sx55 to 20140825 1.0.32.29-4.5.0-4.11.0-1.16.1\n";

inline const std::string kBefore = "\nChecking versions before upgrade, This takes 30s\n";
inline const std::string kAfter = "\nChecking versions after upgrade, This takes 30s\n";

inline const std::string kConfirm =
    "\n"
    "Are you sure that you want to continue ?\n"
    "\n"
    "Press 'y' and 'Enter' to continue, any other key and 'Enter' to abort\n";

inline const std::string kAborted = "\nUpdate aborted\n";

// One line of the flash report; the time of day that the board stamps into
// a region is not fixed, so reports are compared with it masked as HH:MM.
inline std::string flash_line(int region, const char* version, const char* date,
                              const char* label) {
  return format("pciflash%-7d: %10s %s HH:MM %s\n", region, version, date, label);
}

inline std::string mask_times(const std::string& text) {
  static const std::regex time(R"((\d{4}/\d\d/\d\d) \d\d:\d\d )");
  return std::regex_replace(text, time, "$1 HH:MM ");
}

// What the emulated board's flash holds before the upgrade.
inline const std::string kReportBefore =
    flash_line(0, "1.0.0.3", "2008/06/12", "pci 20080612 1.3") +
    flash_line(1, "1.0.30.27", "2013/06/12", "fx 20130612 30.27") +
    flash_line(2, "1.0.30.27", "2013/03/04", "s1 20130304 1.15.2") +
    flash_line(3, "1.0.30.27", "2009/10/16", "s2 20091016 1.0") +
    flash_line(4, "1.0.30.27", "2010/06/08", "sx 20100608 4.5") +
    flash_line(6, "1.0.30.27", "2011/11/07", "sx 20111107 4.9");

// ... and after it: the new image set in regions 1, 2, 3, 4 and 6.
inline const std::string kReportAfter =
    flash_line(0, "1.0.0.3", "2008/06/12", "pci 20080612 1.3") +
    flash_line(1, "1.0.32.29", "2011/04/08", "fx 20110408 32.29") +
    flash_line(2, "1.0.32.29", "2014/07/31", "s1 20140731 1.16.1") +
    flash_line(3, "1.0.32.29", "2009/10/16", "s2 20091016 1.0") +
    flash_line(4, "1.0.32.29", "2010/06/08", "sx 20100608 4.5") +
    flash_line(6, "1.0.32.29", "2012/04/16", "sx 20120416 4.11");

struct RegionLine {
  int region;
  const char* label;
};
inline const RegionLine kRegions[] = {{1, "fx 20110408 32.29"},
                                      {2, "s1 20140731 1.16.1"},
                                      {3, "s2 20091016 1.0"},
                                      {4, "sx 20100608 4.5"},
                                      {6, "sx 20120416 4.11"}};

inline std::string programming(const RegionLine& r) {
  return format("Programming 10 %d 1.0.32.29 4194304 '%s'\n", r.region, r.label);
}

inline std::string programming_all() {
  std::string out;
  for (const RegionLine& r : kRegions) out += programming(r);
  return out;
}

// The log of an Orvix board up to the confirmation question.
inline std::string up_to_question(int number, int serial = 1001) {
  return card(number, "Orvix", serial, true) + kChecksPassed + kBefore + kReportBefore + kConfirm;
}

// Region 1 when the word at `offset` of the fx100 image (`wanted`) reads
// back inverted: the mismatch, the failure block and the wait for Enter.
inline std::string region1_verify_failure(std::uint32_t offset, std::uint32_t wanted) {
  return programming(kRegions[0]) +
         format("FAIL> map:1 0x%08x: 0x%x != 0x%x\n", offset, ~wanted, wanted) +
         "\n\nERROR: Programming of firmware failed. Please retry executing this program\n"
         "up to 3 times. If this error still occurs, please contact the QMX Service\n"
         "department about this problem.\n"
         "Please attach the complete text output of this program.\n\n\n"
         "program: res=70 'KX_ERROR_FLASH_VERIFY. Verify of the flash after programming failed.', "
         "press 'Enter' to continue.\n";
}

inline std::string whole_upgrade(int number, int serial = 1001) {
  return up_to_question(number, serial) + programming_all() + kAfter + kReportAfter;
}

inline std::uint32_t image_word(int entry, std::uint32_t offset) {
  const auto image = orvix::images::embedded_image(entry);
  std::uint32_t word = 0;
  for (std::uint32_t i = 0; i < 4; ++i)
    if (offset + i < static_cast<std::uint32_t>(image.size))
      word |= std::uint32_t{image.data[offset + i]} << (8 * i);
  return word;
}

}  // namespace orvixup_log
