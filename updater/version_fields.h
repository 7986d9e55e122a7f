// The four fields of a version word, in either of the two byte orders that
// the driver and the version records use, and their "a.b.c.d" text.
#pragma once

#include <cstdint>
#include <string>

namespace orvixup {

struct VersionFields {
  int major = 0;
  int minor = 0;
  int patch = 0;
  int fix = 0;

  // major.minor.patch.fix
  std::string text() const;
  // major, minor and patch as one number to compare: major * 65536 + minor * 256 + patch.
  constexpr int compare_value() const { return major * 65536 + minor * 256 + patch; }
  friend bool operator==(const VersionFields&, const VersionFields&) = default;
};

// Driver form: fix, major, minor, patch from bit 24 down (queries, the
// driver's replies, the package version word).
constexpr VersionFields from_driver_word(std::uint32_t w) {
  return {static_cast<int>((w >> 16) & 0xFF), static_cast<int>((w >> 8) & 0xFF),
          static_cast<int>(w & 0xFF), static_cast<int>((w >> 24) & 0xFF)};
}

// Record form: minor, major, fix, patch from bit 24 down (the version field
// of a kx_version record).
constexpr VersionFields from_record_word(std::uint32_t w) {
  return {static_cast<int>((w >> 16) & 0xFF), static_cast<int>((w >> 24) & 0xFF),
          static_cast<int>(w & 0xFF), static_cast<int>((w >> 8) & 0xFF)};
}

}  // namespace orvixup
