#include "history/record_shape.h"

#include <span>

namespace history {
namespace {

using Json = nlohmann::ordered_json;

// Kinds of value, as bits.
enum Kind : unsigned {
  kString = 1,
  kInteger = 2,
  kNull = 4,
  kObject = 8,
  kArray = 16,
};

// A known key, the kinds it may hold, and for an object (or an array of
// objects) the keys inside.
struct Field {
  const char* key;
  unsigned kinds;
  std::span<const Field> inner;
};

constexpr Field kContentsFields[] = {
    {"version", kString, {}},
    {"label", kString, {}},
};

constexpr Field kRegionFields[] = {
    {"region", kInteger, {}},
    {"before", kObject | kNull, kContentsFields},
    {"after", kObject | kNull, kContentsFields},
    {"result", kString, {}},
    {"code", kInteger, {}},
};

constexpr Field kErrorFields[] = {
    {"code", kInteger, {}},
    {"text", kString, {}},
};

constexpr Field kProgramFields[] = {
    {"name", kString, {}},
    {"version", kString, {}},
    {"exit_status", kInteger, {}},
};

constexpr Field kRecordFields[] = {
    {"schema", kInteger, {}},
    {"time", kString, {}},
    {"host", kString, {}},
    {"board", kInteger, {}},
    {"serial", kInteger | kNull, {}},
    {"driver", kString | kNull, {}},
    {"image_set", kString, {}},
    {"answer", kString, {}},
    {"check", kString | kNull, {}},
    {"reason", kString | kNull, {}},
    {"error", kObject | kNull, kErrorFields},
    {"regions", kArray, kRegionFields},
    {"program", kObject, kProgramFields},
};

bool is_kind(const Json& value, unsigned kinds) {
  return ((kinds & kString) != 0 && value.is_string()) ||
         ((kinds & kInteger) != 0 && value.is_number_integer()) ||
         ((kinds & kNull) != 0 && value.is_null()) ||
         ((kinds & kObject) != 0 && value.is_object()) ||
         ((kinds & kArray) != 0 && value.is_array());
}

// The checks build no text unless a value fails: `prefix` names the object
// that holds the fields ("" for the record, "regions" for a region).
bool fields_ok(const Json& object, std::span<const Field> fields, const char* prefix,
               std::string& key);

std::string joined(const char* prefix, const char* key) {
  return *prefix == '\0' ? std::string(key) : std::string(prefix) + "." + key;
}

// One value of `field`: of its kinds, and an object's (or every element's)
// inner keys as well.
bool value_ok(const Json& value, const Field& field, const char* prefix, std::string& key) {
  if (!is_kind(value, field.kinds)) {
    key = joined(prefix, field.key);
    return false;
  }
  if (field.inner.empty()) return true;
  if (value.is_object()) {
    if (fields_ok(value, field.inner, field.key, key)) return true;
    if (*prefix != '\0') key = std::string(prefix) + "." + key;
    return false;
  }
  if (!value.is_array()) return true;
  for (const Json& element : value) {
    if (!element.is_object()) {
      key = joined(prefix, field.key);
      return false;
    }
    if (!fields_ok(element, field.inner, field.key, key)) {
      if (*prefix != '\0') key = std::string(prefix) + "." + key;
      return false;
    }
  }
  return true;
}

bool fields_ok(const Json& object, std::span<const Field> fields, const char* prefix,
               std::string& key) {
  for (const Field& field : fields) {
    const auto found = object.find(field.key);
    if (found != object.end() && !value_ok(*found, field, prefix, key)) return false;
  }
  return true;
}

}  // namespace

bool record_shape_ok(const Json& record, std::string& key) {
  if (!record.is_object()) return false;
  return fields_ok(record, kRecordFields, "", key);
}

}  // namespace history
