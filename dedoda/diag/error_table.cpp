// The error table: one row per error code, in code order, with the
// constant's name and one sentence. error_text() finds a row in O(1) through
// an index built from the rows at compile time.
#include "diag/error_table.h"

#include <array>

#include "dedoda.h"
#include "diag/error_text.h"

namespace kx {
namespace {

// The row's text is the constant's own name, a full stop, a blank and the
// sentence; the number comes from the public header. The build writes one
// KX_ERROR_ROW per constant of the header's "Error codes" group, with the
// constant's comment as its sentence. KX_ACTIVE and KX_OK stand in the
// "General" group and give their bare names.
#define KX_ERROR_ROW(name, sentence) \
  ErrorRow { name, #name ". " sentence }

constexpr ErrorRow kRows[] = {
    ErrorRow{KX_ACTIVE, "KX_ACTIVE"},
    ErrorRow{KX_OK, "KX_OK"},
#include "generated/error_rows.inc"
    // Closing row: every code without a row of its own gets this text.
    ErrorRow{kErrorTableEnd, "Sorry, no error text available."},
};

#undef KX_ERROR_ROW

constexpr int kFirstCode = KX_ACTIVE;
constexpr std::size_t kRowCount = sizeof kRows / sizeof kRows[0];
constexpr const char* kNoText = kRows[kRowCount - 1].text;

constexpr bool rows_are_ascending() {
  for (std::size_t i = 1; i < kRowCount; ++i) {
    if (kRows[i].code <= kRows[i - 1].code) return false;
  }
  return kRows[0].code == kFirstCode && kRows[kRowCount - 1].code == kErrorTableEnd;
}
static_assert(rows_are_ascending(), "error rows must be in strictly ascending code order");

// Index by code - kFirstCode over the whole range up to the closing row; gaps
// point at the closing row's text.
using TextIndex = std::array<const char*, kErrorTableEnd - kFirstCode + 1>;

constexpr TextIndex build_index() {
  TextIndex index{};
  for (auto& text : index) text = kNoText;
  for (const ErrorRow& row : kRows)
    index[static_cast<std::size_t>(row.code - kFirstCode)] = row.text;
  return index;
}

constexpr TextIndex kIndex = build_index();

}  // namespace

std::span<const ErrorRow> error_table() { return {kRows, kRowCount}; }

const char* error_text(int code) {
  if (code < kFirstCode || code > kErrorTableEnd) return kNoText;
  return kIndex[static_cast<std::size_t>(code - kFirstCode)];
}

}  // namespace kx
