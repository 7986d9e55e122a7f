// orvixinfo's own version and the client library's.
#pragma once

#include <string>

namespace orvixinfo {

// The release version, given by the build.
inline constexpr const char* kProgramVersion = ORVIXINFO_VERSION;

// The library's version text (kx_version_text), e.g. "4.4.0.0".
std::string library_version();

}  // namespace orvixinfo
