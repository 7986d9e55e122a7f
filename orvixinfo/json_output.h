// The inventory as one JSON document (its schema is in docs/json-schema.md; keys and
// their meaning stay stable, new keys may be added).
#pragma once

#include <string>
#include <vector>

#include "orvixinfo/exit_status.h"
#include "orvixinfo/inventory.h"

namespace orvixinfo {

inline constexpr int kJsonSchema = 1;

std::string json_document(const std::vector<BoardInfo>& boards, const orvixup::ImageSet& set,
                          ExitStatus status);

}  // namespace orvixinfo
