// Compiled as C++17 with warnings as errors.
#include <dedoda.h>

static_assert(sizeof(kx_version) == 144, "kx_version is the 144-byte record");
