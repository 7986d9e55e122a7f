// Error texts: the rows that callers see quoted, the shape of every row, the
// fallback for codes without a row, and the printing entry point.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "dedoda.h"
#include "diag/error_table.h"
#include "diag/error_text.h"

namespace {

constexpr const char* kNoText = "Sorry, no error text available.";

struct TextCase {
  int code;
  const char* want;
};

// Texts that the updater and the library's own reports print; they must match
// to the letter.
constexpr TextCase kExactTexts[] = {
    {-1, "KX_ACTIVE"},
    {0, "KX_OK"},
    {1, "KX_ERROR_PARAMETER. Parameter error."},
    {2, "KX_ERROR_MALLOC. Memory allocation failed."},
    {3, "KX_ERROR_NOTIMPLEMENTED. A not implemented function was called."},
    {4, "KX_ERROR_BUFFERSIZE. Buffer too small."},
    {10, "KX_ERROR_KXNULL. Invalid KX handle."},
    {11, "KX_ERROR_KXMAGIC. Invalid KX magic number."},
    {30, "KX_ERROR_FIRMWARE. The firmware version is wrong."},
    {35, "KX_ERROR_PROGRAM. Illegal internal state."},
    {62, "KX_ERROR_WRONG_HARDWARE. Wrong hardware for operation."},
    {69, "KX_ERROR_FLASH_ERASETIMEOUT. A timeout during the erase of the flash appeared."},
    {70, "KX_ERROR_FLASH_VERIFY. Verify of the flash after programming failed."},
    {71, "KX_ERROR_EPLD_MAGIC. An EPLD with the wrong magic number detected."},
    {72, "KX_ERROR_EPLD_PRODUCT. An EPLD from the wrong device detected."},
    {73, "KX_ERROR_EPLD_CHIP. An EPLD with the wrong chip ID detected."},
    {74, "KX_ERROR_EPLD_VERSION. An EPLD with the wrong version detected."},
    {83, "KX_ERROR_IOCTL_FAILED. An ioctl operation failed."},
    {88, "KX_ERROR_TIMEOUT. Operation timed out."},
    {90, "KX_ERROR_UNKNOWNFLASH. This flash chip is not supported by the software."},
    {118, "KX_ERROR_FLASH_ERASEVERIFY. Verification of the flash erase failed."},
    {123, "KX_ERROR_EPLD_NOTFOUND. Could not find the PLD files needed to program the hardware."},
    {147, "KX_ERROR_DRIVER_MISMATCH. Driver and library version mismatch."},
    {154, "KX_ERROR_FIFOCLOSED. This command cannot be done while the FIFO is closed."},
    {160, "KX_ERROR_KXOPENSTRING. There is a syntax error in the kx_open() string."},
    {161, "KX_ERROR_DEVICEINUSE. The device is in use."},
    {162, "KX_ERROR_DEVICENOTFOUND. The device could not be found."},
    {163, "KX_ERROR_FLASH_WRITE. Flash write failed."},
    {166, "KX_ERROR_INTERNALMAGIC. An internal library check failed."},
    {176, "KX_ERROR_SERIALNUMBER. Missing serial number."},
    {202, "KX_ERROR_VERSION. Version mismatch detected."},
    {219, "KX_ERROR_SLEEPING. Driver is still in sleep mode. Please reopen video board."},
    {226, "KX_ERROR_WRONG_TIME. Illegal time detected."},
    {237,
     "KX_ERROR_DIRECT_CLOSED. This command cannot be done when a Direct API instance is closed."},
    {251, "KX_ERROR_32BITOVERFLOW. A value does not fit in 32 bits."},
    // No row of their own: unassigned numbers inside the range, the closing
    // row's own code, and values far outside.
    {50, kNoText},
    {129, kNoText},
    {136, kNoText},
    {250 + 2, kNoText},
    {253, kNoText},
    {100000, kNoText},
    {-2, kNoText},
    {INT_MIN, kNoText},
    {INT_MAX, kNoText},
};

TEST(ErrorText, KnownTextsAndFallback) {
  for (const TextCase& c : kExactTexts) {
    const char* got = kx::error_text(c.code);
    ASSERT_NE(got, nullptr) << "code " << c.code;
    EXPECT_STREQ(got, c.want) << "code " << c.code;
    // Both public entry points hand out the very same constant text.
    EXPECT_EQ(kx_geterrortext(nullptr, c.code), got) << "code " << c.code;
    EXPECT_EQ(kx_errortext(nullptr, c.code), got) << "code " << c.code;
  }
}

// Every error row reads "<constant>. <sentence>." with an upper-case constant
// that starts with KX_ERROR_; codes rise strictly; the closing row is last.
TEST(ErrorText, EveryRowHasTheNameSentenceShape) {
  const auto rows = kx::error_table();
  ASSERT_GE(rows.size(), 3u);
  EXPECT_EQ(rows.front().code, KX_ACTIVE);
  EXPECT_EQ(rows.back().code, kx::kErrorTableEnd);
  EXPECT_STREQ(rows.back().text, kNoText);

  std::size_t error_rows = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const kx::ErrorRow& row = rows[i];
    if (i > 0) {
      EXPECT_LT(rows[i - 1].code, row.code) << "row " << i;
    }
    EXPECT_EQ(kx::error_text(row.code), row.text) << "code " << row.code;
    if (row.code <= 0 || row.code == kx::kErrorTableEnd) continue;
    ++error_rows;

    const std::string text = row.text;
    const auto dot = text.find(". ");
    ASSERT_NE(dot, std::string::npos) << "code " << row.code << ": " << text;
    const std::string name = text.substr(0, dot);
    const std::string sentence = text.substr(dot + 2);
    EXPECT_EQ(name.rfind("KX_ERROR_", 0), 0u) << "code " << row.code << ": " << text;
    EXPECT_EQ(name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_"), std::string::npos)
        << "code " << row.code << ": " << text;
    ASSERT_GE(sentence.size(), 2u) << "code " << row.code;
    EXPECT_TRUE(sentence.front() >= 'A' && sentence.front() <= 'Z')
        << "code " << row.code << ": " << text;
    EXPECT_EQ(sentence.back(), '.') << "code " << row.code << ": " << text;
  }
  // One row per KX_ERROR_* constant of the header.
  EXPECT_EQ(error_rows, 218u);
}

// A few constants checked against their rows, so a number typed wrongly in
// the header shows up as a text with the wrong name.
TEST(ErrorText, HeaderConstantsMatchTheirRows) {
  struct NameCase {
    int code;
    const char* name;
  };
  constexpr NameCase kCases[] = {
      {KX_ERROR_PARAMETER, "KX_ERROR_PARAMETER"},
      {KX_ERROR_KXMAGIC, "KX_ERROR_KXMAGIC"},
      {KX_ERROR_FRAME_NOACCESS, "KX_ERROR_FRAME_NOACCESS"},
      {KX_ERROR_TOMANYAUDIOCHANNELS, "KX_ERROR_TOMANYAUDIOCHANNELS"},
      {KX_ERROR_CLIP_BLOCKED, "KX_ERROR_CLIP_BLOCKED"},
      {KX_ERROR_SLEEPING, "KX_ERROR_SLEEPING"},
      {KX_ERROR_32BITOVERFLOW, "KX_ERROR_32BITOVERFLOW"},
  };
  for (const NameCase& c : kCases) {
    const std::string text = kx::error_text(c.code);
    EXPECT_EQ(text.substr(0, text.find(". ")), c.name) << "code " << c.code;
  }
}

TEST(ErrorPrint, WritesTextAndLineFeedToStandardError) {
  constexpr TextCase kCases[] = {
      {147, "KX_ERROR_DRIVER_MISMATCH. Driver and library version mismatch.\n"},
      {0, "KX_OK\n"},
      {9999, "Sorry, no error text available.\n"},
  };
  for (const TextCase& c : kCases) {
    testing::internal::CaptureStderr();
    const int written = kx_errorprint(nullptr, c.code);
    const std::string got = testing::internal::GetCapturedStderr();
    EXPECT_EQ(got, c.want) << "code " << c.code;
    EXPECT_EQ(written, static_cast<int>(std::strlen(c.want))) << "code " << c.code;
  }
}

}  // namespace
