// The checks that decide whether the upgrade may write a board: the loaded
// driver, the board variant, the chip pair, the embedded images, and the
// version rules that the flash report applies (driver able to report the
// flash, driver fit for programming, board logic version). Each check gives
// the refusal text exactly as orvixup prints it; orvixinfo shows the same
// reason.
#pragma once

#include <optional>
#include <string>

#include "dedoda.h"
#include "updater/image_set.h"

namespace orvixup {

enum class Check {
  driver,              // driver older than 2.9.1.0
  variant,             // the Vexa variant (card option bit 0)
  chip_pair,           // not FX100 with SX55
  images,              // an embedded image was never converted
  flash_info_driver,   // driver too old to report the flash contents
  programming_driver,  // driver release unfit for flash programming
  cpld,                // board logic version below 2
};

// Short name of a check, for scripts ("driver", "variant", "chip_pair", ...).
const char* check_name(Check check);

struct Refusal {
  Check check;
  std::string text;  // what orvixup prints, line ends included
};

// The refusal as one line: the updater's lines, trimmed, without the leading
// "ERROR: ", joined by "; ".
std::string refusal_line(const Refusal& refusal);

std::optional<Refusal> check_driver(int driver_version);
std::optional<Refusal> check_variant(int card_options);
std::optional<Refusal> check_chip_pair(int chip_pair);
std::optional<Refusal> check_images(const ImageSet& set);

// The version rule that one record of the flash report breaks, if any.
std::optional<Refusal> check_version_record(const kx_version& record);

}  // namespace orvixup
