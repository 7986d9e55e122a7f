/*
 * Formats a version's four fields as dotted decimal text, major first.
 */
#include "updater/version_fields.h"

#include <cstdio>

namespace orvixup {

std::string VersionFields::text() const {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%d.%d.%d.%d", major, minor, patch, fix);
  return buffer;
}

}  // namespace orvixup
