// What orvixinfo reads from the boards: for every board the library can
// open, its identity, and for an Orvix board the facts that the upgrade
// checks, its firmware versions, its flash contents and the verdict. Only
// queries and status calls are sent; nothing is written to a board.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "dedoda.h"
#include "updater/flash_contents.h"
#include "updater/verdict.h"

namespace orvixinfo {

struct FirmwareInfo {
  std::string current;      // kx_firmware_version's texts ("---" when unknown)
  std::string recommended;
  int version_status = KX_OK;  // kx_firmware_version's code (KX_ERROR_FIRMWARE: they differ)
  int check_status = KX_OK;    // kx_firmware_check's code
  std::string check_message;   // kx_firmware_check's message (empty when it found nothing)
};

// A call that failed while a board was being read.
struct InventoryError {
  int code = KX_OK;
  std::string during;  // what was being read, e.g. "serial number query"
};

struct BoardInfo {
  int index = 0;
  bool opened = true;  // false: the open failed (error says why)
  int device_type = 0;
  std::string type_name;
  std::optional<int> serial;
  // Orvix boards only; each is set once it was read.
  std::optional<orvixup::BoardFacts> facts;
  std::optional<FirmwareInfo> firmware;
  std::optional<orvixup::FlashContents> contents;
  std::optional<orvixup::Verdict> verdict;
  // Set when a call failed; what was read before it stays.
  std::optional<InventoryError> error;

  bool is_orvix() const;
  // The board logic version, from the driver's "cpld" module.
  std::optional<orvixup::VersionFields> cpld_version() const;
};

// Reads board `index` (setup string "PCI,card:<index>"); nothing when the
// library cannot open it.
std::optional<BoardInfo> read_board(int index, const orvixup::ImageSet& set);

// Reads the boards `first` to `last`, in order. An index whose open fails
// with anything but "no device" (a board in use by another program, or one
// that does not answer) ends the walk: the library reaches every later index
// through the earlier ones, so each of them would fail the same way.
std::vector<BoardInfo> read_boards(int first, int last, const orvixup::ImageSet& set);

}  // namespace orvixinfo
