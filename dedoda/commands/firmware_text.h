// The firmware words of the firmware request (96) and what the library makes
// of them: the two version texts of kx_firmware_version and the findings of
// kx_firmware_check. Pure, so every layout can be checked without a board.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kx::wire {
struct morvantex_firmware;
}

namespace kx::commands {

// One side of the firmware reply: the board's (current) or the driver's
// (recommended) version words.
struct FirmwareSide {
  std::uint32_t version[4];  // a, b, c, d
  std::uint32_t extra[3];    // extra 1, 2, 3
};

struct FirmwareWords {
  FirmwareSide current;
  FirmwareSide recommended;
  std::uint32_t layout;
};

FirmwareWords firmware_words(const wire::morvantex_firmware& reply);

// Size of each version text, with its NUL.
inline constexpr std::size_t kFirmwareTextSize = 128;
// The text of either version when the layout says nothing or the request failed.
inline constexpr const char* kFirmwareUnknownText = "---";

struct FirmwareTexts {
  int status;  // KX_OK, or KX_ERROR_FIRMWARE when the versions differ
  char current[kFirmwareTextSize];
  char recommended[kFirmwareTextSize];
};

// Both texts "---" (the request failed), status KX_OK.
FirmwareTexts unknown_firmware_texts();

// Compares the two sides as the layout says and prints both in the layout's
// form ("---" for a layout without a form).
FirmwareTexts describe_firmware(const FirmwareWords& words);

// The driver must carry the library's own version (driver form). Writes the
// message and returns KX_ERROR_DRIVER_MISMATCH when it does not, else KX_OK.
int check_driver_version(std::uint32_t driver_version, char* message, std::size_t size);

// The firmware checks of kx_firmware_check (the a.b.c.d rule, then the
// layout's own rule). Writes the message of the first finding and returns
// its status, or KX_OK with the message untouched.
int check_firmware(const FirmwareWords& words, char* message, std::size_t size);

// Copies `text` into a caller's buffer of `size` bytes: at most `limit`
// bytes are written, the text followed by zero bytes, cut so that it stays
// NUL-terminated. Nothing is written for a null buffer or a size below 1.
void copy_text_padded(char* buffer, int size, std::size_t limit, const char* text);

}  // namespace kx::commands
