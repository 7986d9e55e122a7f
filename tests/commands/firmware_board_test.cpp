// kx_firmware_version and kx_firmware_check through the emulated board: each
// firmware layout it reports, the board's firmware older or of another
// family, failed requests, and the caller's buffer sizes. The board's
// firmware is 2.1.4.0; `firmware=LAYOUT[:old|base|unknown]` picks the layout
// and what differs (old: extra 1 one lower; base: c one lower; unknown: a = 3).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board_fixture.h"
#include "dedoda.h"

namespace {

// Each case opens a fresh board, and both buffers start filled with 'G', so a missing terminator
// or a leftover byte shows up in the string compare. Whenever the firmware cannot be read or its
// layout is unknown, both texts become "---".
TEST(FirmwareBoard, VersionTextsOfEveryLayout) {
  struct Case {
    const char* keys;
    const char* current;
    const char* recommended;
    int status;
  };
  const Case cases[] = {
      {"firmware=4", "2.1.4", "2.1.4", KX_OK},
      {"firmware=5", "2.1.4.0-3-12", "2.1.4.0-3-12", KX_OK},
      {"firmware=5:old", "2.1.4.0-3-11", "2.1.4.0-3-12", KX_ERROR_FIRMWARE},
      {"firmware=6", "2.1.4.0-12", "2.1.4.0-12", KX_OK},
      {"firmware=7:old", "2.1.4.0-1.15", "2.1.4.0-1.16", KX_ERROR_FIRMWARE},
      {"firmware=8", "2.1.4.0-4.11.0-1.16.1", "2.1.4.0-4.11.0-1.16.1", KX_OK},
      {"firmware=9", "2.1.4.0-1.16.1", "2.1.4.0-1.16.1", KX_OK},
      {"firmware=9:base", "2.1.3.0-1.16.1", "2.1.4.0-1.16.1", KX_ERROR_FIRMWARE},
      {"firmware=10", "2.1.4.0-1.16.11.4-4.11.0.1", "2.1.4.0-1.16.11.4-4.11.0.1", KX_OK},
      {"firmware=3", "---", "---", KX_OK},
      {"firmware=11:unknown", "---", "---", KX_ERROR_FIRMWARE},
      {"fail=96:62", "---", "---", KX_ERROR_WRONG_HARDWARE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    kxtest::OpenBoard board(c.keys);
    ASSERT_TRUE(board.ok());
    char current[128], recommended[128];
    std::memset(current, 'G', sizeof current);
    std::memset(recommended, 'G', sizeof recommended);
    EXPECT_EQ(
        kx_firmware_version(board.kx(), current, sizeof current, recommended, sizeof recommended),
        c.status);
    EXPECT_STREQ(current, c.current);
    EXPECT_STREQ(recommended, c.recommended);
  }
}

TEST(FirmwareBoard, VersionTextBufferSizes) {
  kxtest::OpenBoard board("firmware=9");
  ASSERT_TRUE(board.ok());
  struct Case {
    int size;
    std::size_t written;  // bytes that the call may touch
    const char* text;
  };
  // `written` is how many bytes the call may touch. Size 6 holds "2.1.4" and its terminator, size
  // 15 holds the 14-character text exactly, and size 300 is limited to 128. Sizes 0 and -1 touch
  // nothing.
  const Case cases[] = {
      {6, 6, "2.1.4"},             // cut, still terminated
      {15, 15, "2.1.4.0-1.16.1"},  // exactly fits
      {300, 128, "2.1.4.0-1.16.1"},
      {0, 0, nullptr},
      {-1, 0, nullptr},
  };
  for (const Case& c : cases) {
    char buffer[400];
    std::memset(buffer, 'G', sizeof buffer);
    EXPECT_EQ(kx_firmware_version(board.kx(), buffer, c.size, nullptr, 0), KX_OK)
        << "size " << c.size;
    if (c.text != nullptr) {
      EXPECT_STREQ(buffer, c.text) << "size " << c.size;
      // Bytes between the terminator and the touched limit must all be zero, so the text is padded
      // with NULs rather than left with stale bytes.
      for (std::size_t i = std::strlen(c.text); i < c.written; ++i) {
        ASSERT_EQ(buffer[i], '\0') << "size " << c.size << ": padding byte " << i;
      }
    }
    EXPECT_EQ(buffer[c.written], 'G') << "size " << c.size << ": wrote past its room";
  }
}

TEST(FirmwareBoard, CheckMessages) {
  struct Case {
    const char* keys;
    int status;
    const char* message;
  };
  // The statuses are not always the ones kx_firmware_version gives: layout 5 old yields a
  // parameter error, and layout 7 old passes the check. A driver that differs from the library
  // version is reported before any firmware comparison, and request failures leave the message
  // empty.
  const Case cases[] = {
      {"driver=4.4.0.0,firmware=9", KX_OK, ""},
      {"driver=4.4.0.0,firmware=9:old", KX_ERROR_FIRMWARE,
       "Firmware 2.1.4.0_1.16.0 recommended version 2.1.4.0_1.16.1"},
      {"driver=4.4.0.0,firmware=4:unknown", KX_ERROR_FIRMWARE, "Unknown Firmware version 3.1.4.0"},
      {"driver=4.4.0.0,firmware=4:base", KX_ERROR_FIRMWARE,
       "Firmware version 2.1.3.0 != recommended version 2.1.4.0"},
      {"driver=4.4.0.0,firmware=5:old", KX_ERROR_PARAMETER,
       "Firmware 2.1.4.0-3-11 != 2.1.4.0-3-12"},
      {"driver=4.4.0.0,firmware=6:old", KX_ERROR_FIRMWARE, "Firmware spartan version 11 != 12"},
      {"driver=4.4.0.0,firmware=7:old", KX_OK, ""},
      {"driver=2.9.1.0,firmware=9:old", KX_ERROR_DRIVER_MISMATCH,
       "Driver version = 2.9.1.0 != DLL version 4.4.0.0"},
      {"driver=4.4.0.0,fail=96:62", KX_ERROR_WRONG_HARDWARE, ""},
      {"driver=4.4.0.0,fail=74:88", KX_ERROR_TIMEOUT, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    kxtest::OpenBoard board(c.keys);
    ASSERT_TRUE(board.ok());
    char message[200];
    std::memset(message, 'G', sizeof message);
    EXPECT_EQ(kx_firmware_check(board.kx(), message, sizeof message), c.status);
    EXPECT_STREQ(message, c.message);
  }
}

TEST(FirmwareBoard, CheckMessageIsCutToTheBuffer) {
  kxtest::OpenBoard board("driver=4.4.0.0,firmware=6:old");
  ASSERT_TRUE(board.ok());
  char message[16];
  std::memset(message, 'G', sizeof message);
  // With room for 10 bytes, the call keeps the first 9 characters plus a terminator, and byte 10
  // keeps its 'G'.
  EXPECT_EQ(kx_firmware_check(board.kx(), message, 10), KX_ERROR_FIRMWARE);
  EXPECT_STREQ(message, "Firmware ");
  EXPECT_EQ(message[10], 'G');
  EXPECT_EQ(kx_firmware_check(board.kx(), nullptr, 10), KX_ERROR_FIRMWARE);
  EXPECT_EQ(kx_firmware_check(board.kx(), message, 0), KX_ERROR_FIRMWARE);
  // The 'F' still there comes from the earlier call, so a size of 0 writes nothing, not even a
  // terminator.
  EXPECT_EQ(message[0], 'F') << "a size of 0 leaves the buffer alone";
}

TEST(FirmwareBoard, HandleChecksAndVersionText) {
  char a[128] = "untouched", b[128] = "untouched";
  EXPECT_EQ(kx_firmware_version(nullptr, a, 128, b, 128), KX_ERROR_KXNULL);
  // A zeroed block stands for a handle that lacks the magic word, so both calls stop with a magic
  // error before touching the caller's buffers.
  alignas(8) unsigned char zeroed[4096] = {};
  auto* bad = reinterpret_cast<kx_handle*>(zeroed);
  EXPECT_EQ(kx_firmware_version(bad, a, 128, b, 128), KX_ERROR_KXMAGIC);
  EXPECT_STREQ(a, "untouched");
  EXPECT_EQ(kx_firmware_check(nullptr, a, 128), KX_ERROR_KXNULL);
  EXPECT_EQ(kx_firmware_check(bad, a, 128), KX_ERROR_KXMAGIC);
  EXPECT_STREQ(a, "untouched");

  // kx_version_text needs no handle, and the buffer sizes are exactly each expected text plus its
  // terminator.
  char version[8], build[22];
  EXPECT_EQ(kx_version_text(nullptr, version, build), KX_OK);
  EXPECT_STREQ(version, "4.4.0.0");
  EXPECT_STREQ(build, "Aug 25 2014  15:31:14");
}

}  // namespace
