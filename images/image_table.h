// The five FPGA configuration images that orvixup carries: one row per image,
// in the order of the updater's image table. The build writes (or checks) one
// .bit file per row from these facts, and the embedded byte ranges are checked
// against them, so the row is the one place where an image is described.
#pragma once

#include <cstdint>

namespace orvix::images {

struct ImageSpec {
  const char* file_name;      // .bit file in the build tree (and in ORVIX_IMAGE_DIR)
  const char* design;         // header item 6, without its terminating 0
  const char* part;           // header item 9
  const char* date;           // header item 12, yyyy/mm/dd
  const char* time;           // header item 15, hh:mm:ss
  std::int32_t header_bytes;  // header items 1 to 17
  std::int32_t bitstream_bytes;
  std::int32_t size;    // the whole file: header plus bitstream
  const char* version;  // the image's version text
};

inline constexpr int kImageCount = 5;

inline constexpr ImageSpec kImageSpecs[kImageCount] = {
    {"fx100.bit", "FX100_top.ncd;STEPPING=SCD1;HW_TIMEOUT=FALSE;UserID=0xFFFFFFFF", "4vfx100ff1152",
     "2011/04/08", "14:44:33", 127, 4133176, 4133303, "32.29"},
    {"xc3s1000.bit", "XC3S1000_TOP.ncd;UserID=0xFFFFFFFF", "3s1000fg320", "2014/07/31", "08:44:39",
     97, 402936, 403033, "1.16.1"},
    {"xc3s50.bit", "XC3S50_top.ncd", "3s50tq144", "2009/10/16", "17:35:44", 75, 54908, 54983,
     "1.0"},
    {"sx55_2010.bit", "SX55_top.ncd", "4vsx55ff1148", "2010/06/08", "18:00:04", 76, 2843152,
     2843228, "4.5"},
    {"sx55_2012.bit", "SX55_top.ncd", "4vsx55ff1148", "2012/04/16", "19:37:41", 76, 2843152,
     2843228, "4.11"},
};

// Indices into kImageSpecs by role.
inline constexpr int kFx100Image = 0;
inline constexpr int kXc3s1000Image = 1;
inline constexpr int kXc3s50Image = 2;
inline constexpr int kSx55Image2010 = 3;
inline constexpr int kSx55Image2012 = 4;

// The text and the version word that name the image set as a whole. The word
// is 1.0.32.29 in the driver's byte order (fix, major, minor, patch).
inline constexpr const char* kPackageVersionText = "20140825 1.0.32.29-4.5.0-4.11.0-1.16.1";
inline constexpr std::int32_t kPackageVersionWord = 0x1D010020;

// Largest image that fits one 4 MiB flash region.
inline constexpr std::int32_t kFlashRegionSize = 4194304;

}  // namespace orvix::images
