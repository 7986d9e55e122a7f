// kx_raster_name, kx_colormode_name and kx_nbits_name.
#include <gtest/gtest.h>

#include <string>

#include "case_format.h"
#include "dedoda.h"

namespace {

using modestest::hex;

struct NameCase {
  int word;
  const char* want;
};

// EXPECT_STREQ compares the texts, not the pointers, for each case.
void run_cases(const char* (*name)(int), std::initializer_list<NameCase> cases) {
  for (const NameCase& c : cases) {
    EXPECT_STREQ(name(c.word), c.want) << "input " << hex(c.word);
  }
}

// Bits 13, 14 and 16 upward are ignored and bit 15 gives no name, while bit 12 picks the 1000/1001
// variant where a raster has one: 252 is QUADSDI 48P and 0x10FC its 47P, 19 is named only with bit
// 12 as NTSC/29P, and 0x1028 has no variant and gives "?".
TEST(VideoModeNames, Rasters) {
  run_cases(kx_raster_name, {
                                {0, "PAL"},
                                {1, "NTSC"},
                                {12, "PAL/24I"},
                                {0x1013, "NTSC/29P"},
                                {0x4028, "SMPTE274/25I"},      // bit 14 is ignored
                                {0x2028, "SMPTE274/25I"},      // and bit 13
                                {0x7FFF0028, "SMPTE274/25I"},  // and every bit above 15
                                {0x8028, "?"},                 // bit 15 set: no name
                                {-1, "?"},
                                {19, "?"},
                                {0x1028, "?"},  // no 1000/1001 variant of this raster
                                {0x107A, "SMPTE296/119P"},
                                {51, "SMPTE296/72P/89MHZ"},
                                {62, "SMPTE296/24P/30MHZ"},
                                {0x103D, "SMPTE274_2560/23P"},
                                {108, "1980x1152_25I/25I"},
                                {97, "?"},  // STREAMER rasters have no name
                                {136, "QUADDVI_3840x2160/48Pf2"},
                                {142, "HDCAM-SRx2/24I"},
                                {252, "QUADSDI_4096x2160/48P"},
                                {0x10FC, "QUADSDI_4096x2160/47P"},
                                {253, "?"},
                                {256, "?"},
                                {0x1100, "?"},
                                {0x1FFF, "?"},
                            });
}

// Or-ing in 0x6000 sets the two ignored bits 13 and 14; EXPECT_EQ on pointers then checks that the
// same table entry is returned, not an equal text held twice.
TEST(VideoModeNames, RasterTableHoldsEveryNamedIdOnce) {
  int named = 0;
  for (int id = 0; id <= KX_MODE_RASTERMASK; ++id) {
    const char* name = kx_raster_name(id);
    if (std::string(name) == "?") continue;
    ++named;
    EXPECT_EQ(kx_raster_name(id | 0x6000), name) << "input " << hex(id) << ": same pointer";
  }
  // The number of raster ids from 0 to the mask that carry a name.
  EXPECT_EQ(named, 206);
}

// Only the five bits 16..20 choose the mode; 0xFFEBFFFF holds 0x0B there, so it names RGB, and
// values 8, 9, 0x19, 0x1A, 0x1E and 0x1F have no name.
TEST(VideoModeNames, ColorModes) {
  run_cases(kx_colormode_name,
            {
                {0, "YUV422"},
                {0x010000, "RGBA"},
                {0x0A0000, "YUV2QT"},
                {0x0B0000, "RGB"},
                {0x1D0000, "BAYER_RGGB"},
                {static_cast<int>(0xFFEBFFFFu), "RGB"},  // only bits 16..20 count
                {0x080000, "?colormode?"},
                {0x090000, "?colormode?"},
                {0x190000, "?colormode?"},
                {0x1A0000, "?colormode?"},
                {0x1E0000, "?colormode?"},
                {0x1F0000, "?colormode?"},
            });
}

// Only bits 24, 25 and 27..29 choose the depth; 0xC4FFFFFF has all of those clear and only bits
// 26, 30 and 31 set above bit 23, so it names 8B, while a lone bit 28 has no name.
TEST(VideoModeNames, BitDepths) {
  run_cases(kx_nbits_name, {
                               {0, "8B"},
                               {0x04000000, "8B"},  // bit 26 is the audio sample width
                               {0x02000000, "10B"},
                               {0x03000000, "10BDPX"},
                               {0x0B000000, "10BLALE"},
                               {0x2F000000, "12BDPXLE"},
                               {static_cast<int>(0xC4FFFFFFu), "8B"},
                               {0x10000000, "?nbits?"},
                               {0x3B000000, "?nbits?"},
                               {0x22000000, "?nbits?"},
                               {0x18000000, "?nbits?"},
                           });
}

}  // namespace
