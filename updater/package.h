// What the updater says about itself: the build stamp of its banner, the
// library version it was built with, and the image set it carries.
#pragma once

#include "images/image_table.h"
#include "updater/version_fields.h"

namespace orvixup {

// Fixed, so that every build of the same sources is identical.
inline constexpr const char* kBuildStamp = "Aug 25 2014 15:31:14";

// The software version of the banner: the client library's 4.4.0.0.
inline constexpr int kSoftwareVersion[4] = {4, 4, 0, 0};

// The package version 1.0.32.29 of the banner; the same version travels as
// orvix::images::kPackageVersionWord with every image.
inline constexpr VersionFields kPackageVersion{1, 0, 32, 29};
static_assert(from_driver_word(static_cast<std::uint32_t>(orvix::images::kPackageVersionWord)) ==
              kPackageVersion);

// Device type code of an Orvix board.
inline constexpr int kOrvixDeviceType = 21;

}  // namespace orvixup
