/*
 * Turns the firmware reply into comparable words, then into two version texts and check results.
 * firmware_words copies the reply into a FirmwareWords. describe_firmware compares both sides and
 * picks a formatter from the kLayouts table by layout number. check_firmware applies its own fixed
 * rules and writes a message for the first finding. check_driver_version compares the driver's
 * version word with the library's, and copy_text_padded hands a text to a caller's buffer; every
 * function here depends only on its arguments.
 */
#include "commands/firmware_text.h"

#include <cstdio>
#include <cstring>

#include "dedoda.h"
#include "protocol/driver_records.h"

namespace kx::commands {
namespace {

// Library version printed in the driver mismatch message: 4.4.0.0.
constexpr int kLibraryMajor = (KX_LIBRARY_VERSION >> 16) & 255;
constexpr int kLibraryMinor = (KX_LIBRARY_VERSION >> 8) & 255;
constexpr int kLibraryPatch = KX_LIBRARY_VERSION & 255;
constexpr int kLibraryFix = (KX_LIBRARY_VERSION >> 24) & 255;

// A word above 2^31 - 1 comes out negative, and %d then prints it that way.
int as_int(std::uint32_t word) { return static_cast<int>(word); }
// One byte of a word as 0..255; byte_of(0x00AABBCC, 8) gives 0xBB, that is 187.
int byte_of(std::uint32_t word, int shift) { return static_cast<int>((word >> shift) & 255u); }

// Which extra words must agree for a layout.
enum Match : unsigned {
  // Bits of LayoutRule::must_match; extras_agree tests each set bit on its own, so they combine
  // freely.
  kExtra1 = 1u << 0,
  kExtra2 = 1u << 1,
  kExtra2WhenRecommended = 1u << 2,  // only when the recommended extra 2 is not 0
  kExtra3WhenRecommended = 1u << 3,  // only when the recommended extra 3 is not 0
};

using SideFormatter = void (*)(const FirmwareSide& side, bool long_form, char* out,
                               std::size_t size);

// Fills four %d fields with the four version words; KX_B2B1B0 fills three with bytes 16, 8 and 0
// of a word, leaving the top byte out.
#define KX_VERSION4(s) \
  as_int((s).version[0]), as_int((s).version[1]), as_int((s).version[2]), as_int((s).version[3])
#define KX_B2B1B0(w) byte_of((w), 16), byte_of((w), 8), byte_of((w), 0)

void format_layout4(const FirmwareSide& s, bool, char* out, std::size_t size) {
  std::snprintf(out, size, "%d.%d.%d", as_int(s.version[0]), as_int(s.version[1]),
                as_int(s.version[2]));
}
void format_layout5(const FirmwareSide& s, bool, char* out, std::size_t size) {
  std::snprintf(out, size, "%d.%d.%d.%d-%d-%d", KX_VERSION4(s), as_int(s.extra[1]),
                as_int(s.extra[0]));
}
void format_layout6(const FirmwareSide& s, bool, char* out, std::size_t size) {
  std::snprintf(out, size, "%d.%d.%d.%d-%d", KX_VERSION4(s), as_int(s.extra[0]));
}
// Only the two low bytes of extra 1 are shown; an extra of 0x0305 prints as "-3.5".
void format_layout7(const FirmwareSide& s, bool, char* out, std::size_t size) {
  std::snprintf(out, size, "%d.%d.%d.%d-%d.%d", KX_VERSION4(s), byte_of(s.extra[0], 8),
                byte_of(s.extra[0], 0));
}
// The long form puts the three low bytes of extra 3 ahead of those of extra 1.
void format_layout8(const FirmwareSide& s, bool long_form, char* out, std::size_t size) {
  if (long_form) {
    std::snprintf(out, size, "%d.%d.%d.%d-%d.%d.%d-%d.%d.%d", KX_VERSION4(s), KX_B2B1B0(s.extra[2]),
                  KX_B2B1B0(s.extra[0]));
  } else {
    std::snprintf(out, size, "%d.%d.%d.%d-%d.%d.%d", KX_VERSION4(s), KX_B2B1B0(s.extra[0]));
  }
}
void format_layout9(const FirmwareSide& s, bool, char* out, std::size_t size) {
  std::snprintf(out, size, "%d.%d.%d.%d-%d.%d.%d", KX_VERSION4(s), KX_B2B1B0(s.extra[0]));
}
// Each extra word is printed with its top byte last, after bytes 16, 8 and 0.
void format_layout10(const FirmwareSide& s, bool, char* out, std::size_t size) {
  std::snprintf(out, size, "%d.%d.%d.%d-%d.%d.%d.%d-%d.%d.%d.%d", KX_VERSION4(s),
                KX_B2B1B0(s.extra[0]), byte_of(s.extra[0], 24), KX_B2B1B0(s.extra[1]),
                byte_of(s.extra[1], 24));
}

// Binds a layout number to the extra words that must agree (Match bits) and to the formatter used
// for both texts.
struct LayoutRule {
  std::uint32_t layout;
  unsigned must_match;
  SideFormatter format;
};

// One row per layout that the driver may report; any other layout is
// neither checked nor printed.
constexpr LayoutRule kLayouts[] = {
    {4, 0, format_layout4},
    {5, kExtra1 | kExtra2, format_layout5},
    {6, kExtra1, format_layout6},
    {7, kExtra1, format_layout7},
    {8, kExtra1 | kExtra2WhenRecommended | kExtra3WhenRecommended, format_layout8},
    {9, kExtra1, format_layout9},
    {10, kExtra1 | kExtra2, format_layout10},
};

// Linear search of kLayouts; nullptr for a layout without a row, which describe_firmware treats as
// having no printed form.
const LayoutRule* find_layout(std::uint32_t layout) {
  for (const LayoutRule& rule : kLayouts) {
    if (rule.layout == layout) return &rule;
  }
  return nullptr;
}

// True when every extra word named by must_match is equal on both sides. The WhenRecommended bits
// skip their test while the recommended word is 0, so for layout 8 with a recommended extra 3 of
// 0, any current extra 3 passes.
bool extras_agree(const FirmwareWords& w, unsigned must_match) {
  const FirmwareSide& cur = w.current;
  const FirmwareSide& rec = w.recommended;
  if ((must_match & kExtra1) && cur.extra[0] != rec.extra[0]) return false;
  if ((must_match & kExtra2) && cur.extra[1] != rec.extra[1]) return false;
  if ((must_match & kExtra2WhenRecommended) && rec.extra[1] != 0 && cur.extra[1] != rec.extra[1])
    return false;
  if ((must_match & kExtra3WhenRecommended) && rec.extra[2] != 0 && cur.extra[2] != rec.extra[2])
    return false;
  return true;
}

}  // namespace

// Extra index 0 holds extra 1, index 1 extra 2 and index 2 extra 3; the layout number is copied
// without any check.
FirmwareWords firmware_words(const wire::morvantex_firmware& reply) {
  FirmwareWords w{};
  for (int i = 0; i < 4; ++i) {
    w.current.version[i] = reply.current[i];
    w.recommended.version[i] = reply.recommended[i];
  }
  w.current.extra[0] = reply.current_extra1;
  w.current.extra[1] = reply.current_extra2;
  w.current.extra[2] = reply.current_extra3;
  w.recommended.extra[0] = reply.recommended_extra1;
  w.recommended.extra[1] = reply.recommended_extra2;
  w.recommended.extra[2] = reply.recommended_extra3;
  w.layout = reply.layout;
  return w;
}

FirmwareTexts unknown_firmware_texts() {
  FirmwareTexts texts{};
  texts.status = KX_OK;
  // Going through %s cuts the text to the buffer and keeps it NUL-terminated.
  std::snprintf(texts.current, sizeof texts.current, "%s", kFirmwareUnknownText);
  std::snprintf(texts.recommended, sizeof texts.recommended, "%s", kFirmwareUnknownText);
  return texts;
}

FirmwareTexts describe_firmware(const FirmwareWords& w) {
  FirmwareTexts texts = unknown_firmware_texts();

  for (int i = 0; i < 4; ++i) {
    // A difference in any of the four version words marks the result, whether or not the layout is
    // known.
    if (w.current.version[i] != w.recommended.version[i]) texts.status = KX_ERROR_FIRMWARE;
  }
  const LayoutRule* rule = find_layout(w.layout);
  // An unknown layout keeps both "---" texts but still carries the status found above.
  if (rule == nullptr) return texts;
  if (!extras_agree(w, rule->must_match)) texts.status = KX_ERROR_FIRMWARE;
  // The long form of layout 8 follows the recommended extra 3, for both texts.
  const bool long_form = w.recommended.extra[2] != 0;
  // Only format_layout8 reads long_form; the other formatters ignore it.
  rule->format(w.current, long_form, texts.current, sizeof texts.current);
  rule->format(w.recommended, long_form, texts.recommended, sizeof texts.recommended);
  return texts;
}

int check_driver_version(std::uint32_t driver_version, char* message, std::size_t size) {
  // Only an exact match of all 32 bits passes; the message buffer is written only on a mismatch.
  if (driver_version == KX_LIBRARY_VERSION) return KX_OK;
  std::snprintf(message, size, "Driver version = %d.%d.%d.%d != DLL version %d.%d.%d.%d",
                byte_of(driver_version, 16), byte_of(driver_version, 8), byte_of(driver_version, 0),
                byte_of(driver_version, 24), kLibraryMajor, kLibraryMinor, kLibraryPatch,
                kLibraryFix);
  return KX_ERROR_DRIVER_MISMATCH;
}

int check_firmware(const FirmwareWords& w, char* message, std::size_t size) {
  const FirmwareSide& cur = w.current;
  const FirmwareSide& rec = w.recommended;

  // Boards of generation 0, 1 and 2 take each other's firmware; any other
  // generation must match exactly.
  if (cur.version[0] != rec.version[0] && (cur.version[0] > 2 || rec.version[0] > 2)) {
    std::snprintf(message, size, "Unknown Firmware version %d.%d.%d.%d", KX_VERSION4(cur));
    return KX_ERROR_FIRMWARE;
  }
  // Reached when a is equal on both sides or both are in 0..2; b, c and d must then match exactly.
  if (cur.version[1] != rec.version[1] || cur.version[2] != rec.version[2] ||
      cur.version[3] != rec.version[3]) {
    std::snprintf(message, size, "Firmware version %d.%d.%d.%d != recommended version %d.%d.%d.%d",
                  KX_VERSION4(cur), KX_VERSION4(rec));
    return KX_ERROR_FIRMWARE;
  }

  switch (w.layout) {
    case 5:
      // A mismatch in this layout returns KX_ERROR_PARAMETER, not KX_ERROR_FIRMWARE.
      if (cur.extra[1] != rec.extra[1] || cur.extra[0] != rec.extra[0]) {
        std::snprintf(message, size, "Firmware %d.%d.%d.%d-%d-%d != %d.%d.%d.%d-%d-%d",
                      KX_VERSION4(cur), as_int(cur.extra[1]), as_int(cur.extra[0]),
                      KX_VERSION4(rec), as_int(rec.extra[1]), as_int(rec.extra[0]));
        return KX_ERROR_PARAMETER;
      }
      break;
    case 6:
      if (cur.extra[0] != rec.extra[0]) {
        std::snprintf(message, size, "Firmware spartan version %d != %d", as_int(cur.extra[0]),
                      as_int(rec.extra[0]));
        return KX_ERROR_FIRMWARE;
      }
      break;
    case 9:
      // A newer board value is accepted.
      if (cur.extra[0] < rec.extra[0]) {
        std::snprintf(
            message, size, "Firmware %d.%d.%d.%d_%d.%d.%d recommended version %d.%d.%d.%d_%d.%d.%d",
            KX_VERSION4(cur), KX_B2B1B0(cur.extra[0]), KX_VERSION4(rec), KX_B2B1B0(rec.extra[0]));
        return KX_ERROR_FIRMWARE;
      }
      break;
    // Layouts 4, 7, 8 and 10, and any unlisted layout, pass with no extra-word test here;
    // describe_firmware compares the extras of the listed layouts.
    default:
      break;
  }
  return KX_OK;
}

#undef KX_VERSION4
#undef KX_B2B1B0

// Writes exactly room = min(size, limit) bytes: at most room - 1 bytes of text, then zeros to the
// end. With size 10, limit 128 and an 11-character text, 9 characters and one zero are written.
void copy_text_padded(char* buffer, int size, std::size_t limit, const char* text) {
  if (buffer == nullptr || size < 1) return;
  const std::size_t room =
      static_cast<std::size_t>(size) < limit ? static_cast<std::size_t>(size) : limit;
  const std::size_t length = std::strlen(text);
  const std::size_t kept = length < room - 1 ? length : room - 1;
  std::memcpy(buffer, text, kept);
  std::memset(buffer + kept, 0, room - kept);
}

}  // namespace kx::commands
