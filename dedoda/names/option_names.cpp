// Names of the option codes (kx_option_name): the constants' own names.
#include "dedoda.h"
#include "names/name_table.h"

namespace {

using kx::names::CodeName;
using kx::names::DenseNames;
using kx::names::dense_size;
using kx::names::kNoName;
using kx::names::strictly_ascending;

constexpr CodeName kOptionRows[] = {
#include "generated/option_rows.inc"
};
static_assert(strictly_ascending(kOptionRows));
constexpr DenseNames<dense_size(kOptionRows)> kOptionNames{kOptionRows};

}  // namespace

// Negative codes count as large unsigned values and so have no name.
extern "C" KX_API const char* kx_option_name(int code) {
  return kOptionNames.find(static_cast<std::uint32_t>(code), kNoName);
}
