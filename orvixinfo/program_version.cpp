/*
 * Asks the client library for its version text and returns it as a string.
 */
#include "orvixinfo/program_version.h"

#include "dedoda.h"

namespace orvixinfo {

std::string library_version() {
  char version[16] = {};
  char build[32] = {};
  kx_version_text(nullptr, version, build);
  return version;
}

}  // namespace orvixinfo
