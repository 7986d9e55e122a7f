// kx_version_text: the library's own version and build stamp as texts.
#include <cstdio>

#include "dedoda.h"

namespace {

// The build stamp is fixed so that builds are reproducible; it has the form
// of the compiler's date and time texts ("Mmm dd yyyy", "hh:mm:ss").
constexpr const char* kBuildDate = "Aug 25 2014";
constexpr const char* kBuildTime = "15:31:14";

}  // namespace

// The buffers must hold 8 and 22 bytes; the handle is not used.
extern "C" KX_API int kx_version_text(kx_handle* /*kx*/, char* version, char* build) {
  if (version != nullptr) {
    std::snprintf(version, 8, "%d.%d.%d.%d", (KX_LIBRARY_VERSION >> 16) & 255,
                  (KX_LIBRARY_VERSION >> 8) & 255, KX_LIBRARY_VERSION & 255,
                  (KX_LIBRARY_VERSION >> 24) & 255);
  }
  if (build != nullptr) std::snprintf(build, 22, "%s  %s", kBuildDate, kBuildTime);
  return KX_OK;
}
