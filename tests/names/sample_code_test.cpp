// Readers of a 32-bit code in captured audio samples and in a video line.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "dedoda.h"

namespace {

// One captured sample as the reader sees it: `top` is the byte that carries the bit and `next` the
// byte before it, since lay_out stores `next` at offset 2 and `top` at offset 3 of each 4-byte
// sample.
struct Sample {
  std::uint8_t top;
  std::uint8_t next;
};

// A mark needs both bytes at 255, and a next byte of 254 already breaks it; a one and a zero
// differ only in the top byte, 200 against 10, well clear of the 128/129 split the cases pin down.
constexpr Sample kMark{255, 255};
constexpr Sample kOne{200, 0};
constexpr Sample kZero{10, 0};

// Four mark samples, then the 32 bits of `code` least significant first; for 0x12345678 the low
// nibble 8 makes the first three bit samples zeros and the fourth a one.
std::vector<Sample> mark_and_code(std::uint32_t code) {
  std::vector<Sample> walked(4, kMark);
  for (int bit = 0; bit < 32; ++bit) walked.push_back((code >> bit & 1u) != 0 ? kOne : kZero);
  return walked;
}

// Lays the walked samples out as the reader expects them: each frame holds
// `pairs` sample pairs of which only the first pair is walked; the rest of a
// frame is filled with `filler`.
std::vector<std::uint8_t> lay_out(const std::vector<Sample>& walked, int pairs,
                                  std::uint8_t filler) {
  // Each sample takes 4 bytes, so a frame of `pairs` pairs is pairs * 8 bytes; with 3 pairs a
  // frame is 24 bytes, of which bytes 0-7 hold two walked samples and bytes 8-23 are filler.
  const std::size_t frame = static_cast<std::size_t>(pairs) * 8;
  std::vector<std::uint8_t> bytes(((walked.size() + 1) / 2) * frame, filler);
  for (std::size_t i = 0; i < walked.size(); ++i) {
    // Sample i goes to frame i / 2, at byte 0 for even i and byte 4 for odd i: with one pair,
    // sample 5 lands at 2 * 8 + 4 = 20.
    const std::size_t at = (i / 2) * frame + (i % 2) * 4;
    bytes[at + 0] = 0x11;
    bytes[at + 1] = 0x22;
    bytes[at + 2] = walked[i].next;
    bytes[at + 3] = walked[i].top;
  }
  return bytes;
}

std::vector<Sample> concat(std::vector<Sample> a, const std::vector<Sample>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct SampleCase {
  const char* what;
  std::vector<Sample> walked;
  int pairs;
  std::uint8_t filler;
  int samples_less;  // samples left out of the count at the end
  std::uint32_t want;
};

TEST(DecodeSampleCode, Cases) {
  const std::uint32_t code = 0x12345678u;
  const std::vector<Sample> tail{kZero};
  // A result of 0 means no code was read. The last four cases need a sample after bit 31, the
  // whole code inside the count, a mark at all, and four mark samples. In the fifth-mark case the
  // first four marks count, the fifth (top 255) becomes bit 0 and code bits 0-30 move up by one,
  // so 0x40000000 reads as 0x80000001.
  const SampleCase kCases[] = {
      {"plain frames", concat(mark_and_code(code), tail), 1, 0, 0, code},
      {"three pairs a frame, skipped bytes look like the mark", concat(mark_and_code(code), tail),
       3, 0xFF, 0, code},
      {"eight pairs a frame", concat(mark_and_code(0xFFFFFFFEu), tail), 8, 0xFF, 0, 0xFFFFFFFEu},
      {"noise before the mark", concat(concat({kZero, kOne, kOne}, mark_and_code(code)), tail), 1,
       0, 0, code},
      {"broken mark restarts the search",
       concat(concat({kMark, kMark, kMark, kZero}, mark_and_code(code)), tail), 1, 0, 0, code},
      {"next byte below 255 breaks the mark",
       concat(concat({kMark, kMark, kMark, {255, 254}}, mark_and_code(code)), tail), 1, 0, 0, code},
      {"a fifth mark sample is bit 0", concat(concat({kMark}, mark_and_code(0x40000000u)), tail), 1,
       0, 0, 0x80000001u},
      {"top byte 128 is a zero, 129 a one",
       concat(
           concat({kMark, kMark, kMark, kMark, {128, 0}, {129, 0}}, std::vector<Sample>(30, kZero)),
           tail),
       1, 0, 0, 0x2u},
      {"no sample after the last bit", mark_and_code(code), 1, 0, 0, 0},
      {"data end inside the code", concat(mark_and_code(code), tail), 1, 0, 10, 0},
      {"no mark at all", std::vector<Sample>(64, kOne), 1, 0, 0, 0},
      {"three mark samples only", concat({kMark, kMark, kMark}, std::vector<Sample>(40, kOne)), 1,
       0, 0, 0},
  };
  for (const SampleCase& c : kCases) {
    const auto bytes = lay_out(c.walked, c.pairs, c.filler);
    // The count handed to the reader may be less than what was laid out, so a code cut short by
    // the count reads as 0 even though its bytes are there.
    const int samples = static_cast<int>(c.walked.size()) - c.samples_less;
    const auto got =
        static_cast<std::uint32_t>(kx_decode_sample_code(bytes.data(), samples, c.pairs));
    EXPECT_EQ(got, c.want) << c.what << ": want 0x" << std::hex << c.want << " got 0x" << got;
  }
}

TEST(DecodeSampleCode, RefusesArgumentsThatWouldReadOutOfBounds) {
  // 37 samples: four marks, 32 bits and the trailing zero sample that the reader needs after the
  // last bit.
  const auto bytes = lay_out(concat(mark_and_code(0x1234u), {kZero}), 1, 0);
  const int samples = 37;
  EXPECT_EQ(kx_decode_sample_code(bytes.data(), samples, 1), 0x1234);
  EXPECT_EQ(kx_decode_sample_code(bytes.data(), samples, 0), 0);  // would walk backwards
  EXPECT_EQ(kx_decode_sample_code(bytes.data(), samples, -5), 0);
  EXPECT_EQ(kx_decode_sample_code(bytes.data(), 0, 1), 0);
  EXPECT_EQ(kx_decode_sample_code(bytes.data(), -1, 1), 0);
  EXPECT_EQ(kx_decode_sample_code(nullptr, samples, 1), 0);
}

// A line whose sampled bytes for `index` carry `code` (255 for a one,
// `zero` for a zero); every other byte is `noise`.
std::vector<std::uint8_t> line_with(std::uint32_t code, int index, std::uint8_t zero,
                                    std::uint8_t noise) {
  // 8 lead bytes, 8 bytes for each index step up to 3, and bits 16 bytes apart: bit i of index k
  // sits at 8 + 8k + 16i, so bit 31 of index 3 is byte 528 of 552.
  std::vector<std::uint8_t> line(8 + 4 * 8 + 32 * 16, noise);
  for (int i = 0; i < 32; ++i) {
    line[static_cast<std::size_t>(8 + index * 8 + i * 16)] = (code >> i & 1u) != 0 ? 255 : zero;
  }
  return line;
}

TEST(DecodeLineCode, Cases) {
  struct LineCase {
    const char* what;
    std::vector<std::uint8_t> line;
    int index;
    std::uint32_t want;
  };
  // Bytes up to 192 read as zeros and from 193 up as ones, as the all-192 and all-193 lines show;
  // the 600-byte lines are long enough for the indexes they use.
  const LineCase kCases[] = {
      {"all 255", std::vector<std::uint8_t>(600, 255), 0, 0xFFFFFFFFu},
      {"all 192", std::vector<std::uint8_t>(600, 192), 0, 0},
      {"all 193", std::vector<std::uint8_t>(600, 193), 1, 0xFFFFFFFFu},
      {"code at index 0, ones between", line_with(0xA5A5F00Fu, 0, 0, 255), 0, 0xA5A5F00Fu},
      {"code at index 1, ones between", line_with(0x0F0F1234u, 1, 192, 255), 1, 0x0F0F1234u},
      {"code at index 3", line_with(0x80000001u, 3, 0, 0), 3, 0x80000001u},
  };
  for (const LineCase& c : kCases) {
    const auto got = static_cast<std::uint32_t>(kx_decode_line_code(c.line.data(), c.index));
    EXPECT_EQ(got, c.want) << c.what << ": want 0x" << std::hex << c.want << " got 0x" << got;
  }
  const std::vector<std::uint8_t> line(600, 255);
  EXPECT_EQ(kx_decode_line_code(line.data() + 100, -1), 0);  // would read before the line
  EXPECT_EQ(kx_decode_line_code(nullptr, 0), 0);
}

}  // namespace
