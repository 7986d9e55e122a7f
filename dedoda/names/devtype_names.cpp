// Display names of the device types (kx_devtype_name): the names that
// dedoda.h gives beside the constants.
#include "dedoda.h"
#include "names/name_table.h"

namespace {

using kx::names::CodeName;

constexpr CodeName kDevtypeRows[] = {
#include "generated/devtype_rows.inc"
};
static_assert(kx::names::strictly_ascending(kDevtypeRows));

constexpr kx::names::DenseNames<kx::names::dense_size(kDevtypeRows)> kDevtypeNames{kDevtypeRows};

// Code 0 is the named row "Unknown"; codes past the table, and negative codes
// read as unsigned, are unknown cards.
constexpr char kUnknownCard[] = "Unknown card";

}  // namespace

extern "C" KX_API const char* kx_devtype_name(int code) {
  return kDevtypeNames.find(static_cast<std::uint32_t>(code), kUnknownCard);
}
