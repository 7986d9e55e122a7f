// Names of the values that a query delivers or an option holds
// (kx_query_value_name, kx_option_value_name). Each dispatcher picks its row
// by code with a binary search over a constant table; the row says which part
// of the value is named and where its names are. The handle is never used.
#include <algorithm>
#include <cstdint>
#include <span>

#include "dedoda.h"
#include "names/name_table.h"

namespace {

using kx::names::CodeName;
using kx::names::find_sparse;
using kx::names::kNoName;
using kx::names::strictly_ascending;

// ---- Option values -------------------------------------------------------

constexpr CodeName kIoModeValues[] = {
    {0, "YUV422"},  {1, "RGB"},       {2, "YUV444"},      {3, "YUV422A"}, {4, "RGBA"},
    {5, "YUV444A"}, {7, "YUV422/12"}, {8, "YUV444/12"},   {9, "RGB/12"},  {10, "YUV422/STEREO"},
    {11, "XYZ"},    {12, "RGB/8"},    {13, "XYZ/12"},     {14, "YCC422"}, {15, "YCC"},
    {16, "YCC/12"}, {17, "RGBA/8"},   {18, "YUV422A/12"},
};
// Each list below is searched by find_sparse after its option's mask, so its codes must stay in
// ascending order; option_rows_are_sound checks this.
constexpr CodeName kInputPortValues[] = {
    {0, "sdi"}, {1, "analog"}, {2, "sdi2"}, {3, "dvi"}, {4, "sdi3"},
};
constexpr CodeName kOutputPortValues[] = {
    {0, "default"},
    {1, "swapped"},
    {2, "mirror"},
};
// Low nibble picks the depth, bit 0x10 the stereo form.
constexpr CodeName kDviOutputValues[] = {
    {0x00, "dvi8"},        {0x01, "dvi12"},        {0x02, "dvi16"},
    {0x10, "dvi8 stereo"}, {0x11, "dvi12 stereo"}, {0x12, "dvi16 stereo"},
};
constexpr CodeName kMainOutputValues[] = {
    {0, "sdi"},
    {1, "dvi"},
    {2, "hdmi"},
};
// The rows follow the numeric values of the KX_IOSPEED_ constants, not the order of the texts.
constexpr CodeName kIoSpeedValues[] = {
    {KX_IOSPEED_1GB5, "1.5GBit"},
    {KX_IOSPEED_3GBA, "3GBit/A"},
    {KX_IOSPEED_3GBB, "3GBit/B"},
    {KX_IOSPEED_SDTV, "SDTV"},
};
constexpr CodeName kCroppingModeValues[] = {
    {0, "default"},
    {1, "head"},
    {2, "full"},
};
// Looked up through the mask 0xFFFFFF, so bits 24 to 31 are ignored: 0x01010002 becomes 0x010002
// and gives "3dsource topbottom".
constexpr CodeName kHdmiOutputValues[] = {
    {0x00000, "default"},
    {0x10000, "3dsource"},
    {0x10001, "3dsource leftright"},
    {0x10002, "3dsource topbottom"},
    {0x10003, "3dsource interlace"},
    {0x20000, "3dstream"},
    {0x20001, "3dstream framepacking"},
    {0x20002, "3dstream leftright"},
    {0x20003, "3dstream topbottom"},
};

// One row per option code; kx_option_value_name ANDs the value with `mask` and searches `names`
// for the result.
struct OptionValues {
  std::uint32_t option;
  std::uint32_t mask;  // the part of the value that is named
  std::span<const CodeName> names;
};

// With this mask every bit takes part, so a value with any extra bit set gets "?".
constexpr std::uint32_t kWhole = 0xFFFFFFFFu;

// The rows are in ascending option order for find_row. For example, KX_OPTION_IOMODE with value
// 0x101 keeps 0x01 and gives "RGB"; KX_OPTION_DVI_OUTPUT with 0x31 keeps 0x11 and gives "dvi12
// stereo".
constexpr OptionValues kOptionValues[] = {
    {KX_OPTION_IOMODE, 0xFFu, kIoModeValues},
    {KX_OPTION_INPUTPORT, kWhole, kInputPortValues},
    {KX_OPTION_OUTPUTPORT, kWhole, kOutputPortValues},
    {KX_OPTION_DVI_OUTPUT, 0x1Fu, kDviOutputValues},
    {KX_OPTION_MAINOUTPUT, 0xFFu, kMainOutputValues},
    {KX_OPTION_IOSPEED, kWhole, kIoSpeedValues},
    {KX_OPTION_CROPPINGMODE, kWhole, kCroppingModeValues},
    {KX_OPTION_HDMIOUTPUT, 0xFFFFFFu, kHdmiOutputValues},
};

// Checks the two orders that the lookups need: option codes ascending for find_row's lower_bound,
// and each names list ascending for find_sparse.
constexpr bool option_rows_are_sound() {
  for (std::size_t i = 0; i < std::size(kOptionValues); ++i) {
    if (i > 0 && kOptionValues[i].option <= kOptionValues[i - 1].option) return false;
    const auto names = kOptionValues[i].names;
    for (std::size_t j = 1; j < names.size(); ++j) {
      if (names[j].code <= names[j - 1].code) return false;
    }
  }
  return true;
}
static_assert(option_rows_are_sound(),
              "option rows and their names must be in ascending code order");

// ---- Query values --------------------------------------------------------

constexpr CodeName kEventValues[] = {
    {0x000, "NOP"},
    {0x100, "MONITORCONNECT"},
    {0x200, "MONITORDISCONNECT"},
    {0x300, "INPUTDETECT"},
};
// find_sparse searches kEventValues by binary search, so the event codes must stay in ascending
// order.
static_assert(strictly_ascending(kEventValues));

using ValueNamer = const char* (*)(kx_handle*, int value);

// Each row has either a fixed label or a namer, never both or neither; query_rows_are_sound
// enforces this at compile time.
struct QueryValues {
  std::uint32_t query;
  const char* label;   // when set: the quantity's label, the value is ignored
  ValueNamer name_of;  // otherwise: names the value
};

// Rows follow the numeric order of the KX_QUERY_ constants. The lambdas capture nothing, so they
// convert to ValueNamer; several forward to kx_option_value_name with the matching option.
constexpr QueryValues kQueryValues[] = {
    {KX_QUERY_VERSION_DEDODA, "Dedoda", nullptr},
    {KX_QUERY_VERSION_DRIVER, "Driver", nullptr},
    {KX_QUERY_DEVTYPE, nullptr, [](kx_handle*, int value) { return kx_devtype_name(value); }},
    {KX_QUERY_INPUTPORT, nullptr,
     [](kx_handle* kx, int value) { return kx_option_value_name(kx, KX_OPTION_INPUTPORT, value); }},
    {KX_QUERY_IOMODE, nullptr,
     [](kx_handle* kx, int value) { return kx_option_value_name(kx, KX_OPTION_IOMODE, value); }},
    {KX_QUERY_TEMPERATURE, "Temperature", nullptr},
    {KX_QUERY_OUTPUTPORT, nullptr,
     [](kx_handle* kx, int value) {
       return kx_option_value_name(kx, KX_OPTION_OUTPUTPORT, value);
     }},
    {KX_QUERY_VOLTAGE_1V5, "1.5V", nullptr},
    {KX_QUERY_VOLTAGE_2V5, "2.5V", nullptr},
    {KX_QUERY_VOLTAGE_3V3, "3.3V", nullptr},
    {KX_QUERY_VOLTAGE_5V0, "5.0V", nullptr},
    {KX_QUERY_VOLTAGE_12V0, "12.0V", nullptr},
    {KX_QUERY_FANSPEED, "Fanspeed", nullptr},
    {KX_QUERY_VOLTAGE_1V2, "1.2V", nullptr},
    {KX_QUERY_VOLTAGE_1V8, "1.8V", nullptr},
    {KX_QUERY_VOLTAGE_2V3, "2.3V", nullptr},
    {KX_QUERY_VOLTAGE_1V0, "1.0V", nullptr},
    {KX_QUERY_INPUTIOMODE, nullptr,
     [](kx_handle* kx, int value) { return kx_option_value_name(kx, KX_OPTION_IOMODE, value); }},
    // The low byte of an event carries its argument; the rest names it.
    {KX_QUERY_EVENT, nullptr,
     [](kx_handle*, int value) {
       // The argument byte is cleared before the search: 0x1FF becomes 0x100, "MONITORCONNECT". A
       // negative value keeps its high bits and so gets "?".
       return find_sparse(kEventValues, static_cast<std::uint32_t>(value) & 0xFFFFFF00u, kNoName);
     }},
    {KX_QUERY_VOLTAGE_0V9, "0.9V", nullptr},
    {KX_QUERY_VOLTAGE_2V0, "2.0V", nullptr},
    {KX_QUERY_DIPSWITCH, "Dipswitch", nullptr},
};

// A row with both a label and a namer, or with neither, fails the build, so kx_query_value_name
// can rely on exactly one being set.
constexpr bool query_rows_are_sound() {
  for (std::size_t i = 0; i < std::size(kQueryValues); ++i) {
    if (i > 0 && kQueryValues[i].query <= kQueryValues[i - 1].query) return false;
    if ((kQueryValues[i].label == nullptr) == (kQueryValues[i].name_of == nullptr)) return false;
  }
  return true;
}
static_assert(query_rows_are_sound(), "query rows: ascending, each with a label or a namer");

// Row of a table sorted by its key, or nullptr.
template <typename Row, std::size_t N, typename KeyOf>
const Row* find_row(const Row (&rows)[N], std::uint32_t key, KeyOf key_of) {
  // lower_bound returns the first row whose key is not less than `key`; the check below rejects a
  // row whose key is greater, and the end of the table.
  const Row* row = std::lower_bound(std::begin(rows), std::end(rows), key,
                                    [&](const Row& r, std::uint32_t k) { return key_of(r) < k; });
  return row != std::end(rows) && key_of(*row) == key ? row : nullptr;
}

}  // namespace

extern "C" {

// An option without a row gives "?", and so does a known option whose masked value has no name.
KX_API const char* kx_option_value_name(kx_handle* /*kx*/, int option, int value) {
  const OptionValues* row = find_row(kOptionValues, static_cast<std::uint32_t>(option),
                                     [](const OptionValues& r) { return r.option; });
  if (row == nullptr) return kNoName;
  return find_sparse(row->names, static_cast<std::uint32_t>(value) & row->mask, kNoName);
}

KX_API const char* kx_query_value_name(kx_handle* kx, int query, int value) {
  const QueryValues* row = find_row(kQueryValues, static_cast<std::uint32_t>(query),
                                    [](const QueryValues& r) { return r.query; });
  if (row == nullptr) return kNoName;
  // A labelled row gives its label whatever the value is; for example, any value of
  // KX_QUERY_TEMPERATURE gives "Temperature".
  return row->label != nullptr ? row->label : row->name_of(kx, value);
}

}  // extern "C"
