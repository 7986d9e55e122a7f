// A library built without our simulator's extension: no simulator announces
// anything to it, so every message goes through the interface's own exchange
// and only the time limits end a wait.
#include "transport/interface/announced_extension.h"

namespace kx::sys {

std::unique_ptr<AnnouncedExtension> read_announced_extension(void*, std::size_t, bool* stale) {
  *stale = false;
  return nullptr;
}

}  // namespace kx::sys
