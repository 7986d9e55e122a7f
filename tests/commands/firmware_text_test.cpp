// Firmware texts and checks for every layout the firmware reply can carry.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "commands/firmware_text.h"
#include "dedoda.h"

namespace {

using kx::commands::FirmwareSide;
using kx::commands::FirmwareWords;

// Builds one side of a reply: the four main words a..d, then three extra words that default to
// zero, so cases for layouts that read fewer extras can leave them off.
FirmwareSide side(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                  std::uint32_t e1 = 0, std::uint32_t e2 = 0, std::uint32_t e3 = 0) {
  return FirmwareSide{{a, b, c, d}, {e1, e2, e3}};
}

TEST(FirmwareText, EveryLayout) {
  struct Case {
    const char* what;
    std::uint32_t layout;
    FirmwareSide current, recommended;
    const char* current_text;
    const char* recommended_text;
    int status;
  };
  // Layout 8 picks its form from the recommended extra 3. Zero gives the short a.b.c.d-extra1
  // text, while nonzero makes both sides print extra 3 first, so a current extra 3 of 0 shows as
  // 0.0.0. A current extra 2 of 5 passes against a recommended 0 but fails against 6.
  const Case cases[] = {
      {"4 equal", 4, side(1, 2, 3, 4), side(1, 2, 3, 4), "1.2.3", "1.2.3", KX_OK},
      {"4 d differs, not printed", 4, side(1, 2, 3, 5), side(1, 2, 3, 4), "1.2.3", "1.2.3",
       KX_ERROR_FIRMWARE},
      {"5 equal", 5, side(1, 2, 3, 4, 7, 9), side(1, 2, 3, 4, 7, 9), "1.2.3.4-9-7", "1.2.3.4-9-7",
       KX_OK},
      {"5 extra 2 differs", 5, side(1, 2, 3, 4, 7, 8), side(1, 2, 3, 4, 7, 9), "1.2.3.4-8-7",
       "1.2.3.4-9-7", KX_ERROR_FIRMWARE},
      {"6 extra 1 differs", 6, side(1, 2, 3, 4, 7), side(1, 2, 3, 4, 8), "1.2.3.4-7", "1.2.3.4-8",
       KX_ERROR_FIRMWARE},
      {"6 extra 2 ignored", 6, side(1, 2, 3, 4, 7, 1), side(1, 2, 3, 4, 7, 2), "1.2.3.4-7",
       "1.2.3.4-7", KX_OK},
      {"7 bytes of extra 1", 7, side(1, 2, 3, 4, 0x0305), side(1, 2, 3, 4, 0x0305), "1.2.3.4-3.5",
       "1.2.3.4-3.5", KX_OK},
      {"8 short form", 8, side(1, 2, 3, 4, 0x010203, 5), side(1, 2, 3, 4, 0x010203, 0),
       "1.2.3.4-1.2.3", "1.2.3.4-1.2.3", KX_OK},
      {"8 extra 2 checked when recommended", 8, side(1, 2, 3, 4, 0x010203, 5),
       side(1, 2, 3, 4, 0x010203, 6), "1.2.3.4-1.2.3", "1.2.3.4-1.2.3", KX_ERROR_FIRMWARE},
      {"8 long form", 8, side(1, 2, 3, 4, 0x010203, 0, 0x040506),
       side(1, 2, 3, 4, 0x010203, 0, 0x040506), "1.2.3.4-4.5.6-1.2.3", "1.2.3.4-4.5.6-1.2.3",
       KX_OK},
      {"8 long form follows the recommended extra 3", 8, side(1, 2, 3, 4, 0x010203, 0, 0),
       side(1, 2, 3, 4, 0x010203, 0, 0x040506), "1.2.3.4-0.0.0-1.2.3", "1.2.3.4-4.5.6-1.2.3",
       KX_ERROR_FIRMWARE},
      {"9", 9, side(1, 2, 3, 4, 0x0A0B0C), side(1, 2, 3, 4, 0x0A0B0D), "1.2.3.4-10.11.12",
       "1.2.3.4-10.11.13", KX_ERROR_FIRMWARE},
      {"10", 10, side(1, 2, 3, 4, 0x0A010203, 0x14040506), side(1, 2, 3, 4, 0x0A010203, 0x14040506),
       "1.2.3.4-1.2.3.10-4.5.6.20", "1.2.3.4-1.2.3.10-4.5.6.20", KX_OK},
      {"10 top byte 255", 10, side(1, 2, 3, 4, 0xFF000000u, 0), side(1, 2, 3, 4, 0xFF000000u, 1),
       "1.2.3.4-0.0.0.255-0.0.0.0", "1.2.3.4-0.0.0.255-0.0.1.0", KX_ERROR_FIRMWARE},
      {"3 unknown", 3, side(1, 2, 3, 4), side(1, 2, 3, 4), "---", "---", KX_OK},
      {"11 unknown, a..d still compared", 11, side(1, 2, 3, 5), side(1, 2, 3, 4), "---", "---",
       KX_ERROR_FIRMWARE},
  };
  // The what string is streamed into each expectation so a failure names its case, and the loop
  // goes on after one.
  for (const Case& c : cases) {
    const auto texts =
        kx::commands::describe_firmware(FirmwareWords{c.current, c.recommended, c.layout});
    EXPECT_STREQ(texts.current, c.current_text) << c.what;
    EXPECT_STREQ(texts.recommended, c.recommended_text) << c.what;
    EXPECT_EQ(texts.status, c.status) << c.what;
  }
}

// check_firmware writes a message only when it fails. Traced from the cases: a values 1 and 2
// count as equal, and 0 passes against 2. Any other a on either side gives Unknown Firmware
// version with the current words, with a printed signed, so 0xFFFFFFFF shows as -1. Layout 5
// extras report KX_ERROR_PARAMETER, and layout 7 skips the extras. Layout 9 fails only when the
// current extra 1 is below the recommended one, compared unsigned, so 0x80000000 beats 1.
TEST(FirmwareText, Checks) {
  struct Case {
    const char* what;
    std::uint32_t layout;
    FirmwareSide current, recommended;
    int status;
    const char* message;  // nullptr: message untouched
  };
  const Case cases[] = {
      {"all equal", 4, side(1, 2, 3, 4), side(1, 2, 3, 4), KX_OK, nullptr},
      {"a 1 and 2 accepted", 4, side(1, 2, 3, 4), side(2, 2, 3, 4), KX_OK, nullptr},
      {"a 0 and 2 accepted", 9, side(0, 2, 3, 4, 5), side(2, 2, 3, 4, 5), KX_OK, nullptr},
      {"a 3 unknown", 4, side(3, 2, 3, 4), side(2, 2, 3, 4), KX_ERROR_FIRMWARE,
       "Unknown Firmware version 3.2.3.4"},
      {"recommended a 5 unknown", 4, side(1, 2, 3, 4), side(5, 2, 3, 4), KX_ERROR_FIRMWARE,
       "Unknown Firmware version 1.2.3.4"},
      {"a above 2 unsigned", 4, side(0xFFFFFFFFu, 2, 3, 4), side(1, 2, 3, 4), KX_ERROR_FIRMWARE,
       "Unknown Firmware version -1.2.3.4"},
      {"b differs", 4, side(1, 9, 3, 4), side(1, 2, 3, 4), KX_ERROR_FIRMWARE,
       "Firmware version 1.9.3.4 != recommended version 1.2.3.4"},
      {"d differs with accepted a", 4, side(1, 2, 3, 5), side(2, 2, 3, 4), KX_ERROR_FIRMWARE,
       "Firmware version 1.2.3.5 != recommended version 2.2.3.4"},
      {"5 extras differ", 5, side(1, 2, 3, 4, 7, 9), side(1, 2, 3, 4, 8, 9), KX_ERROR_PARAMETER,
       "Firmware 1.2.3.4-9-7 != 1.2.3.4-9-8"},
      {"6 extra 1 differs", 6, side(1, 2, 3, 4, 7), side(1, 2, 3, 4, 8), KX_ERROR_FIRMWARE,
       "Firmware spartan version 7 != 8"},
      {"7 extras differ: no check", 7, side(1, 2, 3, 4, 7), side(1, 2, 3, 4, 8), KX_OK, nullptr},
      {"9 board older", 9, side(1, 2, 3, 4, 0x010203), side(1, 2, 3, 4, 0x010204),
       KX_ERROR_FIRMWARE, "Firmware 1.2.3.4_1.2.3 recommended version 1.2.3.4_1.2.4"},
      {"9 board newer", 9, side(1, 2, 3, 4, 0x010205), side(1, 2, 3, 4, 0x010204), KX_OK, nullptr},
      {"9 compared unsigned", 9, side(1, 2, 3, 4, 0x80000000u), side(1, 2, 3, 4, 1), KX_OK,
       nullptr},
  };
  for (const Case& c : cases) {
    // Seeded with a marker so a buffer the call left alone can be told apart from one it rewrote.
    char message[256];
    std::strcpy(message, "untouched");
    const int status = kx::commands::check_firmware(
        FirmwareWords{c.current, c.recommended, c.layout}, message, sizeof message);
    EXPECT_EQ(status, c.status) << c.what;
    EXPECT_STREQ(message, c.message ? c.message : "untouched") << c.what;
  }
}

TEST(FirmwareText, DriverVersion) {
  char message[256] = "untouched";
  EXPECT_EQ(kx::commands::check_driver_version(KX_LIBRARY_VERSION, message, sizeof message), KX_OK);
  EXPECT_STREQ(message, "untouched");
  EXPECT_EQ(kx::commands::check_driver_version(0x00020901, message, sizeof message),
            KX_ERROR_DRIVER_MISMATCH);
  EXPECT_STREQ(message, "Driver version = 2.9.1.0 != DLL version 4.4.0.0");
  EXPECT_EQ(kx::commands::check_driver_version(0x05040400, message, sizeof message),
            KX_ERROR_DRIVER_MISMATCH);
  EXPECT_STREQ(message, "Driver version = 4.4.0.5 != DLL version 4.4.0.0");
}

// copy_text_padded writes the smaller of the caller's size and the limit, here kFirmwareTextSize:
// the text, cut if needed, then zeros to fill the room. In each case shown, the last written byte
// is a zero. Size 3 gives 1. and a zero, and size 200 writes 128 bytes, 5 of text and 123 zeros.
TEST(FirmwareText, CopyIntoCallerBuffer) {
  struct Case {
    int size;
    std::string wanted;  // every byte written, then the guard must be intact
  };
  const Case cases[] = {
      {1, std::string(1, '\0')},
      {3, std::string("1.\0", 3)},
      {6, std::string("1.2.3\0", 6)},
      {10, std::string("1.2.3\0\0\0\0\0", 10)},
      {200, std::string("1.2.3") + std::string(123, '\0')},  // at most 128 bytes
  };
  for (const Case& c : cases) {
    char buffer[256];
    // Every byte starts as G, so the check one past the expected count catches a write beyond the
    // room.
    std::memset(buffer, 'G', sizeof buffer);
    kx::commands::copy_text_padded(buffer, c.size, kx::commands::kFirmwareTextSize, "1.2.3");
    EXPECT_EQ(std::string(buffer, c.wanted.size()), c.wanted) << "size " << c.size;
    EXPECT_EQ(buffer[c.wanted.size()], 'G') << "size " << c.size << ": wrote past its room";
  }
  // A zero or negative size, or a null buffer, makes the call write nothing.
  char untouched[4] = {'G', 'G', 'G', 'G'};
  kx::commands::copy_text_padded(untouched, 0, 128, "1.2.3");
  kx::commands::copy_text_padded(untouched, -5, 128, "1.2.3");
  kx::commands::copy_text_padded(nullptr, 10, 128, "1.2.3");
  EXPECT_EQ(std::string(untouched, 4), "GGGG");
}

}  // namespace
