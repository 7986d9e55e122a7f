// The shape of a history record as its readers rely on it: which keys hold
// which kinds of value. A line of another shape is skipped like a line that
// is no JSON at all, so no reader ever meets a value of a kind it does not
// expect.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace history {

// True when every known key of `record` (an object) holds a value of its
// kind; unknown keys are left alone (records only ever gain keys). False
// with the first key that does not, as "regions" or "program.exit_status",
// in `key`.
bool record_shape_ok(const nlohmann::ordered_json& record, std::string& key);

}  // namespace history
