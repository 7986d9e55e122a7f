// Display names of the device types (kx_devtype_name).
#include "dedoda.h"
#include "names/name_table.h"

namespace {

using kx::names::CodeName;

constexpr CodeName kDevtypeRows[] = {
    {KX_DEVTYPE_UNKNOWN, "Unknown"},
    {KX_DEVTYPE_KALTRIX_1, "Kaltrix-1"},
    {KX_DEVTYPE_KALTRIX_2, "Kaltrix-2"},
    {KX_DEVTYPE_VELMARO, "Velmaro"},
    {KX_DEVTYPE_VELMARO_RGB, "Velmaro-RGB"},
    {KX_DEVTYPE_TESKEL, "Teskel"},
    {KX_DEVTYPE_MORVANTEX, "Morvantex"},
    {KX_DEVTYPE_DORRINAX, "Dorrinax"},
    {KX_DEVTYPE_FENNICK, "Fennick"},
    {KX_DEVTYPE_VELMARION, "Velmarion"},
    {KX_DEVTYPE_VELMAREST, "Velmarest"},
    {KX_DEVTYPE_QUILLAN, "Quillan"},
    {KX_DEVTYPE_BREVIKOR, "Brevikor"},
    {KX_DEVTYPE_CALDRIN, "Caldrin"},
    {KX_DEVTYPE_BREVIKAN, "Brevikan"},
    {KX_DEVTYPE_CALDRIX, "Caldrix"},
    {KX_DEVTYPE_OSTREL, "Ostrel"},
    {KX_DEVTYPE_OSTREN, "Ostren"},
    {KX_DEVTYPE_ZANDOR, "Zandor"},
    {KX_DEVTYPE_PELLINOR, "Pellinor"},
    {KX_DEVTYPE_NYXARO, "Nyxaro"},
    {KX_DEVTYPE_ORVIX, "Orvix"},
    {KX_DEVTYPE_SOLTANE, "Soltane"},
    {KX_DEVTYPE_NYXAROX, "NyxaroX"},
    {KX_DEVTYPE_NYXARORAW, "NyxaroRAW"},
    {KX_DEVTYPE_SOLTANE_LT, "Soltane LT"},
    {KX_DEVTYPE_SOLTANE_HDMI, "Soltane HDMI"},
    {KX_DEVTYPE_MARROWBY, "Marrowby"},
    {KX_DEVTYPE_ORVIX2, "Orvix2"},
    {KX_DEVTYPE_ORVIXLT, "OrvixLT"},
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
