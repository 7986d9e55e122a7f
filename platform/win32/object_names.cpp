#include "platform/object_names.h"

#include <cstdlib>

#include "platform/win32/native.h"

namespace platform {
namespace {

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

}  // namespace

std::string namespaced(std::string_view base) {
  std::string name = environment("KX_SIM_NAMESPACE");
  name.append(base);
  return name;
}

// Device paths ("\\.\QMXDriver0") are the board driver's own names here:
// there is no folder of endpoints, and a path is opened as it stands.
std::string device_dir() { return environment("KX_DEVICE_DIR"); }

std::string device_endpoint_path(std::string_view device_path) { return std::string(device_path); }

// Sections, events and mutexes carry the object's own name, as the system's
// objects of those kinds do; other kinds get a suffix of their own.
std::string shared_object_path(std::string_view kind, std::string_view name) {
  std::string native = win32::object_name(name);
  if (kind != "section" && kind != "event" && kind != "mutex") {
    native.push_back('.');
    native.append(kind);
  }
  return native;
}

std::string shared_object_dir() { return {}; }

bool prepare_shared_object_dir(std::string&) { return true; }

}  // namespace platform
