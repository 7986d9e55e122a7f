// The error table as data, for code that walks every row (tests, tools).
#pragma once

#include <span>

namespace kx {

struct ErrorRow {
  int code;
  const char* text;
};

// Code of the closing row, whose text serves every code without a row.
inline constexpr int kErrorTableEnd = 252;

// Every row in ascending code order, from KX_ACTIVE (-1) to the closing row.
std::span<const ErrorRow> error_table();

}  // namespace kx
