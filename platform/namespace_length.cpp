// The check of KX_SIM_NAMESPACE's length, the same on every system.
#include <cstdlib>
#include <cstring>

#include "platform/object_names.h"

namespace platform {

bool namespace_fits(std::string& error) {
  const char* value = std::getenv("KX_SIM_NAMESPACE");
  const std::size_t length = value == nullptr ? 0 : std::strlen(value);
  if (length <= kMaxNamespaceLength) return true;
  error = "KX_SIM_NAMESPACE is too long (" + std::to_string(length) + " characters; at most " +
          std::to_string(kMaxNamespaceLength) + ")";
  return false;
}

}  // namespace platform
