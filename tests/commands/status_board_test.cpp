// kx_status through the whole chain (library, transport, orvixsim's device
// front, the emulated board): what the board's replies become, the groups
// that failed requests leave alone or fill with defaults, the status chosen
// among several failures, and the trace line.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "board_fixture.h"
#include "dedoda.h"

namespace {

constexpr int kCallerWord = 0x5A5A5A5A;

struct Record {
  int w[64];
  Record() {
    for (int& word : w) word = kCallerWord;
  }
  std::uint32_t at(int offset) const { return static_cast<std::uint32_t>(w[offset / 4]); }
};

std::uint32_t from_bcd(std::uint32_t byte) { return (byte >> 4) * 10 + (byte & 15); }

// The emulated board runs 1920 x 1080 at 25 frames per second, YUV 4:2:2
// 8 bit, with 64 frames of memory, in driver mode 4 (display).
TEST(StatusBoard, RepliesBecomeTheRecord) {
  kxtest::OpenBoard board;
  ASSERT_TRUE(board.ok());
  Record r;
  ASSERT_EQ(kx_status(board.kx(), r.w), KX_OK);

  struct Word {
    int offset;
    std::uint32_t value;
    const char* what;
  };
  const Word words[] = {
      {0, 256, "record size"},
      {4, 0, "zero"},
      {8, 40, "video mode word"},
      {12, 1, "driver mode 4 translated"},
      {16, 1920, "x size"},
      {20, 1080, "y size"},
      {24, 0, "I/O mode"},
      {28, 8, "bits per component (R42+80)"},
      {32, 0x00010002, "R26+24"},
      {40, 2, "R26+20"},
      {56, 32, "R26+36"},
      {60, 48000, "R26+32"},
      {76, 1, "bit 1 of R26+16"},
      {100, 25, "frame rate R21+72"},
      {104, 0, "zero"},
      {108, 2, "R26+16 whole"},
      {112, 1001, "R26+112"},
      {116, 21, "R26+116"},
      {120, 0x00020901, "R26+120"},
      {128, 259200, "frame bytes x 64 >> 10"},
      {136, 64, "R42+24"},
      {140, 1, "one"},
      {148, 1, "R42+152 set"},
      {156, 0, "mode 4 not in the first set"},
      {160, 0, "mode 4 not in the second set"},
      {168, 1, "one"},
      {212, 1, "one"},
      {224, 1, "sync mode R21+28"},
      {228, 1, "R21+92"},
      {244, 25000, "rate in thousandths"},
  };
  for (const Word& word : words) {
    EXPECT_EQ(r.at(word.offset), word.value)
        << "offset " << word.offset << " (" << word.what << ")";
  }

  // The frame counter moves with time; the words derived from it must agree
  // with the counter of the same reply.
  const std::uint64_t frame_count = r.at(192);
  const std::uint64_t transferred = frame_count * 1920 * 1080 * 2 + (5ull << 30);
  EXPECT_EQ(r.at(132), static_cast<std::uint32_t>(transferred >> 20))
      << "the 64-bit byte count (above 4 GiB) in MiB";
  const std::uint32_t tc = r.at(248);
  const std::uint64_t decoded =
      ((from_bcd(tc >> 24) * 60 + from_bcd((tc >> 16) & 255)) * 60 + from_bcd((tc >> 8) & 255)) *
          25 +
      from_bcd(tc & 255);
  EXPECT_EQ(decoded, frame_count) << std::hex << "timecode word " << tc;
}

TEST(StatusBoard, FailedGroupsAndTheChosenStatus) {
  struct Case {
    const char* keys;
    bool r21, r26, r42;  // whether each group succeeds
    int status;
  };
  const Case cases[] = {
      {"fail=21:88", false, true, true, KX_ERROR_TIMEOUT},
      {"fail=26:75", true, false, true, KX_ERROR_NOTREADY},
      {"fail=42:30", true, true, false, KX_ERROR_FIRMWARE},
      {"fail=17:62", true, true, true, KX_ERROR_WRONG_HARDWARE},
      {"fail=21:88/17:62", false, true, true, KX_ERROR_TIMEOUT},
      {"fail=21:88/26:75", false, false, true, KX_ERROR_NOTREADY},
      {"fail=17:62/26:75/42:30", true, false, false, KX_ERROR_FIRMWARE},
      {"fail=21:88/26:75/42:30/17:62", false, false, false, KX_ERROR_FIRMWARE},
  };
  const std::uint32_t kept = static_cast<std::uint32_t>(kCallerWord);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    kxtest::OpenBoard board(c.keys);
    ASSERT_TRUE(board.ok());
    Record r;
    EXPECT_EQ(kx_status(board.kx(), r.w), c.status);

    EXPECT_EQ(r.at(0), 256u);
    EXPECT_EQ(r.at(4), 0u);
    EXPECT_EQ(r.at(168), 1u);
    // R21 group: defaults 720, 576, 0, 8, 0 when it failed; 8 and 228 kept.
    EXPECT_EQ(r.at(8), c.r21 ? 40u : kept);
    EXPECT_EQ(r.at(16), c.r21 ? 1920u : 720u);
    EXPECT_EQ(r.at(20), c.r21 ? 1080u : 576u);
    EXPECT_EQ(r.at(24), 0u);
    // 28 follows R21: the default 8, or R42+80 (0 when R42 failed).
    EXPECT_EQ(r.at(28), !c.r21 || c.r42 ? 8u : 0u);
    EXPECT_EQ(r.at(224), c.r21 ? 1u : 0u);
    EXPECT_EQ(r.at(228), c.r21 ? 1u : kept);
    // R26 group: every word kept when it failed.
    if (c.r26) {
      EXPECT_EQ(r.at(32), 0x00010002u);
    } else {
      for (int offset = 32; offset <= 124; offset += 4) {
        EXPECT_EQ(r.at(offset), kept) << "offset " << offset;
      }
    }
    // R42 group: only the mode (2) when it failed, everything else kept.
    EXPECT_EQ(r.at(12), c.r42 ? 1u : 2u);
    if (c.r42) {
      EXPECT_EQ(r.at(128), 259200u);
      EXPECT_EQ(r.at(244), c.r21 ? 25000u : 0u) << "the rate reads R21 words";
    } else {
      for (int offset = 128; offset <= 252; offset += 4) {
        if (offset != 168 && offset != 224 && offset != 228) {  // not R42's words
          EXPECT_EQ(r.at(offset), kept) << "offset " << offset;
        }
      }
    }
  }
}

TEST(StatusBoard, HandleChecksAndNullRecord) {
  int record[64];
  EXPECT_EQ(kx_status(nullptr, record), KX_ERROR_KXNULL);
  alignas(8) unsigned char zeroed[4096] = {};
  EXPECT_EQ(kx_status(reinterpret_cast<kx_handle*>(zeroed), record), KX_ERROR_KXMAGIC);

  kxtest::OpenBoard board;
  ASSERT_TRUE(board.ok());
  EXPECT_EQ(kx_status(board.kx(), nullptr), KX_ERROR_PARAMETER);
}

TEST(StatusBoard, TraceLine) {
  {
    kxtest::OpenBoard board("trace=2");
    ASSERT_TRUE(board.ok());
    Record r;
    ASSERT_EQ(kx_status(board.kx(), r.w), KX_OK);
    EXPECT_EQ(board.debug_lines("kx_status("),
              std::vector<std::string>{"kx_status(kx,info,00010002) = KX_OK"});
  }
  {
    kxtest::OpenBoard board("trace=1");
    ASSERT_TRUE(board.ok());
    Record r;
    ASSERT_EQ(kx_status(board.kx(), r.w), KX_OK);
    EXPECT_TRUE(board.debug_lines("kx_status(").empty()) << "success is traced only with flag 2";
  }
  {
    kxtest::OpenBoard board("trace=1,fail=42:30");
    ASSERT_TRUE(board.ok());
    Record r;
    ASSERT_EQ(kx_status(board.kx(), r.w), KX_ERROR_FIRMWARE);
    EXPECT_EQ(
        board.debug_lines("kx_status("),
        std::vector<std::string>{
            "kx_status(kx,info,00010002) = KX_ERROR_FIRMWARE. The firmware version is wrong."});
  }
  {
    kxtest::OpenBoard board("trace=0,fail=42:30");
    ASSERT_TRUE(board.ok());
    Record r;
    ASSERT_EQ(kx_status(board.kx(), r.w), KX_ERROR_FIRMWARE);
    EXPECT_TRUE(board.debug_lines("kx_status(").empty());
  }
}

}  // namespace
