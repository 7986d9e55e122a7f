// Names of the query codes (kx_query_name): the constants' own names.
#include "dedoda.h"
#include "names/name_table.h"

namespace {

using kx::names::CodeName;
using kx::names::DenseNames;
using kx::names::dense_size;
using kx::names::kNoName;
using kx::names::strictly_ascending;

constexpr CodeName kQueryRows[] = {
#include "generated/query_rows.inc"
};
static_assert(strictly_ascending(kQueryRows));
constexpr DenseNames<dense_size(kQueryRows)> kQueryNames{kQueryRows};

}  // namespace

// Negative codes count as large unsigned values and so have no name.
extern "C" KX_API const char* kx_query_name(int code) {
  return kQueryNames.find(static_cast<std::uint32_t>(code), kNoName);
}
