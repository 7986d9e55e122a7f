// What orvixinfo reads from the boards: for every board the library can
// open, its identity, and for an Orvix board the facts that the upgrade
// checks, its firmware versions, its flash contents and the verdict. Only
// queries and status calls are sent; nothing is written to a board.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dedoda.h"
#include "updater/flash_contents.h"
#include "updater/verdict.h"

namespace orvixinfo {

struct FirmwareInfo {
  std::string current;  // kx_firmware_version's texts ("---" when unknown)
  std::string recommended;
  int version_status = KX_OK;  // kx_firmware_version's code (KX_ERROR_FIRMWARE: they differ)
  int check_status = KX_OK;    // kx_firmware_check's code
  std::string check_message;   // kx_firmware_check's message (empty when it found nothing)
};

// A call that failed while a board was being read.
struct InventoryError {
  int code = KX_OK;
  std::string during;  // what was being read, e.g. "serial number query"
  // The request was left unanswered up to its time limit: the board (its
  // driver or simulator) does not answer, and nothing more is asked of it
  // or of the boards after it in this run.
  bool unanswered = false;
};

// What reading one flash region back found (orvixinfo --verify).
enum class RegionCheck {
  matches,       // every compared word equals the image that its label names
  differs,       // some words differ
  not_compared,  // the label names no image that this program carries
  unread,        // a read request failed (code)
};

struct RegionVerify {
  int region = 0;
  std::optional<std::string> label;  // as the driver reports it; nothing when it does not
  RegionCheck result = RegionCheck::not_compared;
  std::uint32_t differing_words = 0;
  std::optional<std::uint32_t> first_offset;  // of the first differing word
  int code = KX_OK;                           // unread: the failing request's code
};

struct BoardVerify {
  std::vector<RegionVerify> regions;  // every region that orvixup writes, in its order
  bool stopped = false;               // a stop request (Ctrl-C) ended it early
};

// "matches" when every region matches, "differs" when one differs,
// "incomplete" otherwise (a region not compared or unread, and none differs).
const char* verify_state(const BoardVerify& verify);
const char* region_check_name(RegionCheck check);  // "matches", "differs", "not compared", "unread"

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
  std::optional<BoardVerify> verify;  // with --verify, once the flash contents were read
  // Set when a call failed; what was read before it stays.
  std::optional<InventoryError> error;

  bool is_orvix() const;
  // The board logic version, from the driver's "cpld" module.
  std::optional<orvixup::VersionFields> cpld_version() const;
};

// What a run reads beyond the inventory itself.
struct ReadSettings {
  bool verify = false;                      // read every written region back
  const std::atomic<bool>* stop = nullptr;  // set: stop reading back (Ctrl-C)
};

// Reads board `index` (setup string "PCI,card:<index>"); nothing when the
// library cannot open it. A call that fails ends the reading of the board.
std::optional<BoardInfo> read_board(int index, const orvixup::ImageSet& set,
                                    const ReadSettings& settings = {});

// Reads the boards `first` to `last`, in order. An index whose open fails
// with anything but "no device" (a board in use by another program, or one
// that does not answer), and a board that leaves a request unanswered up to
// its limit, end the walk: the library reaches every later index through
// the earlier ones (the same driver or simulator), so each of them would
// fail the same way, one limit after the other.
std::vector<BoardInfo> read_boards(int first, int last, const orvixup::ImageSet& set,
                                   const ReadSettings& settings = {});

}  // namespace orvixinfo
