// The inventory as an aligned table for people: one row per board, then the
// details of every Orvix board (firmware, flash regions, verdict).
#pragma once

#include <string>
#include <vector>

#include "orvixinfo/inventory.h"

namespace orvixinfo {

std::string table_document(const std::vector<BoardInfo>& boards, const orvixup::ImageSet& set);

}  // namespace orvixinfo
