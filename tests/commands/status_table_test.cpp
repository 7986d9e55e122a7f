// The status record built from the four status replies: every combination of
// failed and successful requests, the defaults of failed groups, the words a
// failure leaves alone, the priority of the returned status, and the
// conversions.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "commands/status_table.h"
#include "commands/status_translation.h"
#include "dedoda.h"

namespace {

using kx::commands::StatusReplies;
using kx::commands::StatusReply;

constexpr std::uint32_t kCallerWord = 0xDEADBEEFu;  // what the caller left in the record

// Four reply records whose words tell where they came from: the word at
// byte offset k of reply n is (n << 16) | k, except for the words that the
// conversions read, which get values with a known result.
struct Replies {
  unsigned char r21[160] = {};
  unsigned char r26[204] = {};
  unsigned char r42[164] = {};
  unsigned char r17[88] = {};

  static void set(unsigned char* bytes, std::size_t offset, std::uint32_t value) {
    std::memcpy(bytes + offset, &value, 4);
  }
  static void pattern(unsigned char* bytes, std::size_t size, std::uint32_t n) {
    for (std::size_t k = 16; k + 4 <= size; k += 4)
      set(bytes, k, (n << 16) | static_cast<std::uint32_t>(k));
  }

  Replies() {
    pattern(r21, sizeof r21, 21);
    pattern(r26, sizeof r26, 26);
    pattern(r42, sizeof r42, 42);
    pattern(r17, sizeof r17, 17);
    set(r21, 72, 30);        // frame rate
    set(r21, 96, 1);         // x 1000/1001
    set(r26, 16, 0x1A0012);  // bit 1 set
    set(r42, 24, 1000);
    set(r42, 52, 2048);
    set(r42, 56, 0);
    set(r42, 160, 1);
    set(r42, 60, 7);     // driver mode 7 -> record mode 8
    set(r42, 28, 1875);  // frame count
    set(r42, 88, 25);    // frames per second
    set(r42, 152, 0);
  }

  StatusReplies view(const int results[4]) const {
    StatusReplies v;
    v.reply[0] = {r21, sizeof r21, results[0]};
    v.reply[1] = {r26, sizeof r26, results[1]};
    v.reply[2] = {r42, sizeof r42, results[2]};
    v.reply[3] = {r17, sizeof r17, results[3]};
    return v;
  }
};

enum class Group { handle, r21, r26, r42, always };

// The record's rows as the status record is documented, with the values
// the replies above give. `fallback` is what a failed group writes.
struct ExpectedRow {
  std::uint32_t offset;
  Group group;
  std::uint32_t value;
  std::optional<std::uint32_t> fallback;
};

constexpr std::uint32_t W(std::uint32_t n, std::uint32_t k) { return (n << 16) | k; }

const std::vector<ExpectedRow> kExpected = {
    {0, Group::handle, 256, {}},       {4, Group::handle, 0, {}},
    {8, Group::r21, W(21, 20), {}},    {12, Group::r42, 8, 2},
    {16, Group::r21, W(21, 44), 720},  {20, Group::r21, W(21, 48), 576},
    {24, Group::r21, W(21, 24), 0},    {28, Group::r21, W(42, 80), 8},
    {32, Group::r26, W(26, 24), {}},   {36, Group::r26, W(26, 72), {}},
    {40, Group::r26, W(26, 20), {}},   {44, Group::r26, W(26, 76), {}},
    {48, Group::r26, W(26, 40), {}},   {52, Group::r26, W(26, 44), {}},
    {56, Group::r26, W(26, 36), {}},   {60, Group::r26, W(26, 32), {}},
    {64, Group::r26, W(26, 80), {}},   {68, Group::r26, W(26, 100), {}},
    {72, Group::r26, W(26, 28), {}},   {76, Group::r26, 1, {}},
    {80, Group::r26, W(26, 48), {}},   {84, Group::r26, W(26, 52), {}},
    {88, Group::r26, W(26, 56), {}},   {92, Group::r26, W(26, 96), {}},
    {96, Group::r26, W(26, 92), {}},   {100, Group::r26, 30, {}},  // R21+72
    {104, Group::r26, 0, {}},          {108, Group::r26, 0x1A0012, {}},
    {112, Group::r26, W(26, 112), {}}, {116, Group::r26, W(26, 116), {}},
    {120, Group::r26, W(26, 120), {}}, {124, Group::r26, W(26, 124), {}},
    {128, Group::r42, 2000, {}},       {132, Group::r42, 4096, {}},
    {136, Group::r42, 1000, {}},       {140, Group::r42, 1, {}},
    {144, Group::r42, 0, {}},          {148, Group::r42, 0, {}},
    {152, Group::r42, W(42, 108), {}}, {156, Group::r42, 1, {}},  // mode 7
    {160, Group::r42, 0, {}},          {164, Group::r42, W(42, 40), {}},
    {168, Group::always, 1, {}},       {172, Group::r42, 0, {}},
    {176, Group::r42, W(17, 80), {}},  {180, Group::r42, W(42, 44), {}},
    {184, Group::r42, W(42, 48), {}},  {188, Group::r42, 0, {}},
    {192, Group::r42, 1875, {}},       {196, Group::r42, W(42, 16), {}},
    {200, Group::r42, W(42, 20), {}},  {204, Group::r42, W(42, 32), {}},
    {208, Group::r42, W(42, 36), {}},  {212, Group::r42, 1, {}},
    {216, Group::r42, W(17, 76), {}},  {220, Group::r42, 0, {}},
    {224, Group::r21, W(21, 28), 0},   {228, Group::r21, W(21, 92), {}},
    {232, Group::r42, 0, {}},          {236, Group::r42, 0, {}},
    {240, Group::r42, 0, {}},          {244, Group::r42, 29970, {}},
    {248, Group::r42, 0x00011500, {}},  // 1875 frames at 25: 1 min 15 s
    {252, Group::r42, 0, {}},
};

TEST(StatusTable, EveryCombinationOfFailedRequests) {
  ASSERT_EQ(kExpected.size(), 64u);
  const Replies replies;
  // Distinct error codes per request, so the status names the one chosen.
  const int failure[4] = {KX_ERROR_TIMEOUT, KX_ERROR_NOTREADY, KX_ERROR_FIRMWARE,
                          KX_ERROR_SLEEPING};
  for (unsigned mask = 0; mask < 16; ++mask) {
    int results[4];
    for (int i = 0; i < 4; ++i) results[i] = (mask & (1u << i)) ? failure[i] : KX_OK;
    const bool ok21 = results[0] == KX_OK, ok26 = results[1] == KX_OK, ok42 = results[2] == KX_OK;

    std::uint32_t record[64];
    for (auto& w : record) w = kCallerWord;
    kx::commands::fill_status_record(record, replies.view(results));

    for (const ExpectedRow& row : kExpected) {
      bool succeeded = true;
      if (row.group == Group::r21) succeeded = ok21;
      if (row.group == Group::r26) succeeded = ok26;
      if (row.group == Group::r42) succeeded = ok42;
      const std::uint32_t wanted = succeeded ? row.value : row.fallback.value_or(kCallerWord);
      EXPECT_EQ(record[row.offset / 4], wanted)
          << "offset " << row.offset << " with failed requests mask " << mask
          << " (1=R21 2=R26 4=R42 8=R17)";
    }

    // First failure in the order R42, R26, R21, R17.
    int wanted_status = KX_OK;
    for (int i : {2, 1, 0, 3}) {
      if (results[i] != KX_OK) {
        wanted_status = results[i];
        break;
      }
    }
    EXPECT_EQ(kx::commands::status_result(replies.view(results)), wanted_status) << "mask " << mask;
  }
}

TEST(StatusTranslation, ModeTableBothWays) {
  struct Case {
    std::uint32_t driver, record;
  };
  const Case from_driver[] = {{0, 2},   {1, 4},          {2, 0},   {3, 2},   {4, 1},   {5, 5},
                              {6, 7},   {7, 8},          {8, 16},  {9, 9},   {10, 2},  {14, 2},
                              {15, 12}, {16, 13},        {17, 14}, {18, 15}, {19, 17}, {20, 18},
                              {21, 2},  {22, 19},        {23, 23}, {24, 24}, {25, 25}, {26, 26},
                              {27, 2},  {0xFFFFFFFFu, 2}};
  for (const Case& c : from_driver) {
    EXPECT_EQ(kx::commands::status_mode_from_driver(c.driver), c.record)
        << "driver mode " << c.driver;
  }
  const Case to_driver[] = {{2, 0},   {4, 1},   {1, 4},          {5, 5},   {3, 6},   {6, 7},
                            {7, 8},   {9, 9},   {16, 10},        {5, 11},  {15, 12}, {16, 13},
                            {17, 14}, {18, 15}, {8, 16},         {19, 17}, {20, 18}, {22, 19},
                            {23, 23}, {24, 24}, {25, 25},        {26, 26}, {0, 2},   {0, 3},
                            {0, 20},  {0, 27},  {0, 0xFFFFFFFFu}};
  for (const Case& c : to_driver) {
    EXPECT_EQ(kx::commands::status_mode_to_driver(c.record), c.driver)
        << "record mode " << c.record;
  }
}

TEST(StatusTranslation, Arithmetic) {
  using namespace kx::commands;
  EXPECT_EQ(status_scaled_product(1000, 2048), 2000u);
  EXPECT_EQ(status_scaled_product(0x10000, 0x10000), 0u) << "the product is kept to 32 bits";
  EXPECT_EQ(status_mebi_quotient(1, 0), 4096u);
  EXPECT_EQ(status_mebi_quotient(0, 3u << 20), 3u);
  EXPECT_EQ(status_mebi_quotient(0xFFFFFFFFu, 0xFFFFFFFFu), 0xFFFFFFFFu)
      << "low 32 bits of 2^44 - 1";
  EXPECT_EQ(status_rate_millis(30, 1), 29970u);
  EXPECT_EQ(status_rate_millis(30, 0), 30000u);
  EXPECT_EQ(status_rate_millis(60, 0x80000000u), 59940u);
}

TEST(StatusTranslation, FramesToTimecode) {
  struct Case {
    std::int32_t frames, rate;
    std::uint32_t word;
  };
  const Case cases[] = {
      {90000, 25, 0x01000000u},  // 3600 s
      {1875, 25, 0x00011500u},   // 1 min 15 s
      {0, 25, 0u},
      {1234, 0, 0u},  // no rate
      {24, 25, 0x00000024u},
      {25 * 86399 + 24, 25, 0x23595924u},  // 23:59:59:24
      {25 * 3600 * 99, 25, 0x99000000u},
      {30 * 61 + 7, 30, 0x00010107u},
      {INT32_MIN, -1, 0x43140800u},  // 2^31 s: must not trap; hours kept to a byte
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kx::commands::status_frames_to_timecode(c.frames, c.rate), c.word)
        << "frames " << c.frames << " rate " << c.rate;
  }
  // More than 99 hours stays within the hours byte.
  EXPECT_EQ(kx::commands::status_frames_to_timecode(25 * 3600 * 100, 25) & 0x00FFFFFFu, 0u);
}

}  // namespace
