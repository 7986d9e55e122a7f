// Building blocks of the library's name tables: constant rows of code and
// text, looked up directly. Nothing here allocates, locks or keeps state; a
// lookup returns a pointer into the rows or the table's fallback text, so the
// same input always yields the same pointer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace kx::names {

// Text that every code-name table gives for a code without a name.
inline constexpr const char kNoName[] = "?";

struct CodeName {
  std::uint32_t code;
  const char* name;
};

// A table row whose text is the constant's own name: KX_NAME_ROW(KX_MASTER_NOP)
// is {0, "KX_MASTER_NOP"}.
#define KX_NAME_ROW(constant) \
  ::kx::names::CodeName { static_cast<std::uint32_t>(constant), #constant }

// A table row with a text of its own: KX_TEXT_ROW(KX_DEVTYPE_ORVIX, "Orvix")
// is {21, "Orvix"}.
#define KX_TEXT_ROW(constant, text) \
  ::kx::names::CodeName { static_cast<std::uint32_t>(constant), text }

template <std::size_t N>
constexpr bool strictly_ascending(const CodeName (&rows)[N]) {
  for (std::size_t i = 1; i < N; ++i) {
    if (rows[i].code <= rows[i - 1].code) return false;
  }
  return true;
}

// Array indexed by code for tables whose codes are small and dense; codes
// without a row hold nullptr.
template <std::size_t Size>
class DenseNames {
 public:
  template <std::size_t N>
  constexpr explicit DenseNames(const CodeName (&rows)[N]) : names_{} {
    for (const CodeName& row : rows) names_[row.code] = row.name;
  }

  constexpr const char* find(std::uint32_t code, const char* fallback) const {
    if (code >= Size || names_[code] == nullptr) return fallback;
    return names_[code];
  }

 private:
  std::array<const char*, Size> names_;
};

// One past the largest code of the rows: the size of a DenseNames for them.
template <std::size_t N>
constexpr std::size_t dense_size(const CodeName (&rows)[N]) {
  std::uint32_t largest = 0;
  for (const CodeName& row : rows) largest = row.code > largest ? row.code : largest;
  return std::size_t{largest} + 1;
}

// Binary search in rows sorted by code, for sparse tables.
inline const char* find_sparse(std::span<const CodeName> rows, std::uint32_t code,
                               const char* fallback) {
  std::size_t low = 0;
  std::size_t high = rows.size();
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    if (rows[mid].code < code) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return low < rows.size() && rows[low].code == code ? rows[low].name : fallback;
}

// One accepted spelling of a parser and the number it stands for.
struct Spelling {
  const char* text;
  int code;
};

// Whole-text, case-sensitive match against the spellings in their order; a
// null text, like any text without a match, gives no_match. strcmp stops at
// the first difference, so nothing past the text's terminator is read.
inline int parse_spelling(std::span<const Spelling> spellings, const char* text, int no_match) {
  if (text == nullptr) return no_match;
  for (const Spelling& s : spellings) {
    if (std::strcmp(s.text, text) == 0) return s.code;
  }
  return no_match;
}

}  // namespace kx::names
