// Link speed, link connection and render sharing names.
#include <cstdint>

#include "dedoda.h"
#include "names/name_table.h"

namespace {

using kx::names::CodeName;
using kx::names::Spelling;

constexpr char kUnknown[] = "unknown";

constexpr CodeName kIoSpeedRows[] = {
#include "generated/iospeed_rows.inc"
};
static_assert(kx::names::strictly_ascending(kIoSpeedRows));
constexpr kx::names::DenseNames<kx::names::dense_size(kIoSpeedRows)> kIoSpeedNames{kIoSpeedRows};

// Only the all-upper and all-lower spellings count, tried in this order.
constexpr Spelling kIoSpeedSpellings[] = {
    {"SDTV", KX_IOSPEED_SDTV}, {"sdtv", KX_IOSPEED_SDTV}, {"1GB5", KX_IOSPEED_1GB5},
    {"1gb5", KX_IOSPEED_1GB5}, {"3GBA", KX_IOSPEED_3GBA}, {"3gba", KX_IOSPEED_3GBA},
    {"3GBB", KX_IOSPEED_3GBB}, {"3gbb", KX_IOSPEED_3GBB},
};

// Bit 31: connected; then bit 0 picks the direction (1 in) and bit 8 the
// second link.
constexpr CodeName kConnectionRows[] = {
    {0x00000000u, "disconnected"}, {0x80000000u, "out"}, {0x80000001u, "in"},
    {0x80000100u, "out2"},         {0x80000101u, "in2"},
};
static_assert(kx::names::strictly_ascending(kConnectionRows));

constexpr CodeName kRenderSharingRows[] = {
    {0, "all"},
    {1, "share_render"},
    {2, "none"},
};
constexpr kx::names::DenseNames<kx::names::dense_size(kRenderSharingRows)> kRenderSharingNames{
    kRenderSharingRows};

}  // namespace

extern "C" {

KX_API const char* kx_iospeed_name(int code) {
  return kIoSpeedNames.find(static_cast<std::uint32_t>(code), kUnknown);
}

KX_API int kx_iospeed_parse(const char* text) {
  return kx::names::parse_spelling(kIoSpeedSpellings, text, 0);
}

KX_API const char* kx_connection_name(int word) {
  return kx::names::find_sparse(kConnectionRows, static_cast<std::uint32_t>(word), kUnknown);
}

KX_API const char* kx_render_sharing_name(int code) {
  return kRenderSharingNames.find(static_cast<std::uint32_t>(code), kUnknown);
}

}  // extern "C"
