// kx_version_text: the library's own version and build stamp as texts.
#include <cstdio>

#include "commands/version_stamp.h"
#include "dedoda.h"

// The buffers must hold 8 and 22 bytes; the handle is not used.
extern "C" KX_API int kx_version_text(kx_handle* /*kx*/, char* version, char* build) {
  if (version != nullptr) {
    std::snprintf(version, 8, "%d.%d.%d.%d", (KX_LIBRARY_VERSION >> 16) & 255,
                  (KX_LIBRARY_VERSION >> 8) & 255, KX_LIBRARY_VERSION & 255,
                  (KX_LIBRARY_VERSION >> 24) & 255);
  }
  if (build != nullptr) {
    std::snprintf(build, 22, "%s  %s", kx::commands::kBuildDateText, kx::commands::kBuildTimeText);
  }
  return KX_OK;
}
