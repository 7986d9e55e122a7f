// The texts that both of orvixinfo's outputs (table and JSON) show for the
// values it read.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "orvixinfo/inventory.h"
#include "updater/board_checks.h"

namespace orvixinfo {

// The refusal as one line: the updater's lines, trimmed, without the leading
// "ERROR: ", joined by "; ".
std::string refusal_reason(const orvixup::Refusal& refusal);

// A module's binary-coded decimal date and time words as ISO 8601 date and
// time to the minute ("2011-04-08T14:44"); nothing when the record carries no
// date or the words are not a valid date.
std::optional<std::string> iso_date_time(int date, int time);

// The chip pair code as the part numbers it spells: 0x10055 is "fx100-sx55".
std::string chip_pair_text(int chip_pair);

// Every run of decimal digits in a version text, in order: "1.2.3.4-5" gives
// 1, 2, 3, 4, 5; "---" gives none.
std::vector<int> version_numbers(const std::string& text);

// A failed request as one line: "kx_query failed: -5 'text'", and for a
// request left unanswered "; the board does not answer and is not asked again".
std::string error_line(const InventoryError& error);

}  // namespace orvixinfo
