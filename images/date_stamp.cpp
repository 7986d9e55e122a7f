#include "images/flash_image.h"

#include <initializer_list>

namespace orvix::images {
namespace {

constexpr int kSearchStarts = 256;
constexpr int kDateLength = 10;  // dddd/dd/dd

bool is_digit(std::uint8_t c) { return c >= '0' && c <= '9'; }

// True when the ten bytes at `p` read dddd/dd/dd; stops at the first byte
// that does not fit.
bool is_date_at(const std::uint8_t* p) {
  for (int i = 0; i < kDateLength; ++i) {
    bool fits = (i == 4 || i == 7) ? p[i] == '/' : is_digit(p[i]);
    if (!fits) return false;
  }
  return true;
}

}  // namespace

std::int32_t image_date_stamp(const std::uint8_t* data, std::int32_t size) {
  if (data == nullptr) return 0;
  for (int start = 0; start < kSearchStarts && start + kDateLength <= size; ++start) {
    const std::uint8_t* p = data + start;
    if (!is_date_at(p)) continue;
    std::int32_t value = 0;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9}) value = value * 10 + (p[i] - '0');
    return value;
  }
  return 0;
}

}  // namespace orvix::images
