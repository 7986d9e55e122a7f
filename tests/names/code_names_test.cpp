// Code-name tables: boundaries, gaps, the way each table reduces its
// argument, the number of named codes, and pointer stability.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "dedoda.h"

namespace {

using NameFn = const char* (*)(int);

struct NameCase {
  const char* fn_name;
  NameFn fn;
  int code;
  const char* want;
};

#define FN(f) #f, f

const NameCase kCases[] = {
    // Master commands: the whole code, unsigned.
    {FN(kx_master_name), 0, "KX_MASTER_NOP"},
    {FN(kx_master_name), 42, "KX_MASTER_AUTOEDITONOFF"},
    {FN(kx_master_name), 43, "?"},
    {FN(kx_master_name), -1, "?"},
    {FN(kx_master_name), 0x100, "?"},  // no low-byte reduction here
    // Queries: 40, 41 and 153 are unassigned.
    {FN(kx_query_name), 0, "KX_QUERY_AUDIOSIZE_FROMHOST"},
    {FN(kx_query_name), 13, "KX_QUERY_DEVTYPE"},
    {FN(kx_query_name), 39, "KX_QUERY_INTERLACEID_STORAGE"},
    {FN(kx_query_name), 40, "?"},
    {FN(kx_query_name), 41, "?"},
    {FN(kx_query_name), 42, "KX_QUERY_STREAMERSIZE"},
    {FN(kx_query_name), 152, "KX_QUERY_FEATURE_AUDIOCHANNELS"},
    {FN(kx_query_name), 153, "?"},
    {FN(kx_query_name), 154, "KX_QUERY_RASTER_XSIZE"},
    {FN(kx_query_name), 202, "KX_QUERY_FANPROFILE"},
    {FN(kx_query_name), 203, "?"},
    {FN(kx_query_name), 256 + 13, "?"},
    {FN(kx_query_name), -1, "?"},
    {FN(kx_query_name), INT_MIN, "?"},
    // Options: the whole code, unsigned.
    {FN(kx_option_name), 0, "KX_OPTION_NOP"},
    {FN(kx_option_name), 23, "KX_OPTION_IOMODE"},
    {FN(kx_option_name), 220, "KX_OPTION_HDMIOUTPUT"},
    {FN(kx_option_name), 225, "KX_OPTION_FORCEPROCESSING"},
    {FN(kx_option_name), 226, "?"},
    {FN(kx_option_name), -1, "?"},
    {FN(kx_option_name), INT_MAX, "?"},
    // VTR slave values: low byte only; 36 to 39 unassigned.
    {FN(kx_vtrslave_name), 0, "KX_VTRSLAVE_NOP"},
    {FN(kx_vtrslave_name), 35, "KX_VTRSLAVE_ISRECORDING"},
    {FN(kx_vtrslave_name), 36, "?"},
    {FN(kx_vtrslave_name), 37, "?"},
    {FN(kx_vtrslave_name), 39, "?"},
    {FN(kx_vtrslave_name), 40, "KX_VTRSLAVE_JOGDISPLAYMODE"},
    {FN(kx_vtrslave_name), 0x100 + 40, "KX_VTRSLAVE_JOGDISPLAYMODE"},
    {FN(kx_vtrslave_name), 43, "KX_VTRSLAVE_PREROLLRANGE"},
    {FN(kx_vtrslave_name), 44, "?"},
    {FN(kx_vtrslave_name), -256, "KX_VTRSLAVE_NOP"},  // low byte 0
    {FN(kx_vtrslave_name), -1, "?"},                  // low byte 255
    // Colour matrices: low byte only; no code 0.
    {FN(kx_matrix_name), 0, "?"},
    {FN(kx_matrix_name), 1, "KX_MATRIX_CUSTOM"},
    {FN(kx_matrix_name), 0x0103, "KX_MATRIX_CCIR601"},
    {FN(kx_matrix_name), 21, "KX_MATRIX_601HTO274F"},
    {FN(kx_matrix_name), 22, "?"},
    {FN(kx_matrix_name), 0x7FFFFF05, "KX_MATRIX_CCIR709"},
    // Matrix types: low byte only.
    {FN(kx_matrixtype_name), 0, "KX_MATRIXTYPE_DEFAULT"},
    {FN(kx_matrixtype_name), 6, "KX_MATRIXTYPE_274HEAD"},
    {FN(kx_matrixtype_name), 7, "?"},
    {FN(kx_matrixtype_name), 0x105, "KX_MATRIXTYPE_274FULL"},
};

TEST(CodeNames, Cases) {
  for (const NameCase& c : kCases) {
    const char* got = c.fn(c.code);
    ASSERT_NE(got, nullptr) << c.fn_name << "(" << c.code << ")";
    EXPECT_STREQ(got, c.want) << c.fn_name << "(" << c.code << ")";
    EXPECT_EQ(c.fn(c.code), got) << c.fn_name << "(" << c.code << "): pointer changed";
  }
}

struct TableShape {
  const char* fn_name;
  NameFn fn;
  const char* prefix;
  int named;  // how many of the codes 0..1023 have a name
};

// The number of named codes in 0..1023 (for the low-byte tables, every
// name repeats once per 256 codes), and every name carries its family prefix.
TEST(CodeNames, EveryTableNamesExactlyItsRows) {
  const TableShape kShapes[] = {
      {FN(kx_master_name), "KX_MASTER_", 43},     {FN(kx_query_name), "KX_QUERY_", 200},
      {FN(kx_option_name), "KX_OPTION_", 226},    {FN(kx_vtrslave_name), "KX_VTRSLAVE_", 40 * 4},
      {FN(kx_matrix_name), "KX_MATRIX_", 21 * 4}, {FN(kx_matrixtype_name), "KX_MATRIXTYPE_", 7 * 4},
  };
  const char* const no_name = kx_master_name(-1);
  for (const TableShape& t : kShapes) {
    int named = 0;
    for (int code = 0; code < 1024; ++code) {
      const char* got = t.fn(code);
      ASSERT_NE(got, nullptr) << t.fn_name << "(" << code << ")";
      if (std::strcmp(got, "?") == 0) {
        // All tables share one constant text for "no name".
        EXPECT_EQ(got, no_name) << t.fn_name << "(" << code << ")";
        continue;
      }
      ++named;
      EXPECT_EQ(std::string(got).rfind(t.prefix, 0), 0u)
          << t.fn_name << "(" << code << ") = " << got;
    }
    EXPECT_EQ(named, t.named) << t.fn_name;
  }
}

}  // namespace
