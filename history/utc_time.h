// Times of the history: UTC in ISO 8601 to the second ("2026-12-13T09:41:07Z").
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace history {

// Now, as such a text.
std::string utc_now();

// Seconds since 1970-01-01T00:00:00Z of such a text; nothing when the text
// is not of that form or names no valid date and time.
std::optional<std::int64_t> utc_seconds(const std::string& text);

}  // namespace history
