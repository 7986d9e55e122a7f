// Names of the query and option codes, master control commands, VTR slave
// values, colour matrices and matrix types: the constants' own names.
#include "dedoda.h"
#include "names/name_table.h"

namespace {

using kx::names::CodeName;
using kx::names::dense_size;
using kx::names::DenseNames;
using kx::names::kNoName;
using kx::names::strictly_ascending;

constexpr CodeName kQueryRows[] = {
#include "generated/query_rows.inc"
};
static_assert(strictly_ascending(kQueryRows));

constexpr CodeName kOptionRows[] = {
#include "generated/option_rows.inc"
};
static_assert(strictly_ascending(kOptionRows));

constexpr CodeName kMasterRows[] = {
#include "generated/master_rows.inc"
};
static_assert(strictly_ascending(kMasterRows));

constexpr CodeName kVtrSlaveRows[] = {
#include "generated/vtrslave_rows.inc"
};
static_assert(strictly_ascending(kVtrSlaveRows));

constexpr CodeName kMatrixRows[] = {
#include "generated/matrix_rows.inc"
};
static_assert(strictly_ascending(kMatrixRows));

constexpr CodeName kMatrixTypeRows[] = {
#include "generated/matrixtype_rows.inc"
};
static_assert(strictly_ascending(kMatrixTypeRows));

constexpr DenseNames<dense_size(kQueryRows)> kQueryNames{kQueryRows};
constexpr DenseNames<dense_size(kOptionRows)> kOptionNames{kOptionRows};
constexpr DenseNames<dense_size(kMasterRows)> kMasterNames{kMasterRows};
constexpr DenseNames<dense_size(kVtrSlaveRows)> kVtrSlaveNames{kVtrSlaveRows};
constexpr DenseNames<dense_size(kMatrixRows)> kMatrixNames{kMatrixRows};
constexpr DenseNames<dense_size(kMatrixTypeRows)> kMatrixTypeNames{kMatrixTypeRows};

// The last three families carry their code in the low byte only.
constexpr std::uint32_t low_byte(int code) { return static_cast<std::uint32_t>(code) & 0xFFu; }

}  // namespace

extern "C" {

// The first three take the whole code, unsigned: negative codes count as
// large values and so have no name.
KX_API const char* kx_query_name(int code) {
  return kQueryNames.find(static_cast<std::uint32_t>(code), kNoName);
}

KX_API const char* kx_option_name(int code) {
  return kOptionNames.find(static_cast<std::uint32_t>(code), kNoName);
}

KX_API const char* kx_master_name(int code) {
  return kMasterNames.find(static_cast<std::uint32_t>(code), kNoName);
}

KX_API const char* kx_vtrslave_name(int code) {
  return kVtrSlaveNames.find(low_byte(code), kNoName);
}

KX_API const char* kx_matrix_name(int code) { return kMatrixNames.find(low_byte(code), kNoName); }

KX_API const char* kx_matrixtype_name(int code) {
  return kMatrixTypeNames.find(low_byte(code), kNoName);
}

}  // extern "C"
