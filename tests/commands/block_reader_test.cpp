// The block stream's piece loop against a scripted driver: piece sizes, the
// short piece that ends the data, failures, and a driver that reports more
// (or less than nothing) than the piece it was asked for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/block_reader.h"
#include "dedoda.h"

namespace {

struct Answer {
  int result;
  std::int32_t delivered;  // what the driver writes back at offset 16
};

// A driver that answers from a script and fills every piece completely with
// its piece number, so any copy beyond the delivered length is visible.
struct ScriptedDriver {
  std::vector<Answer> script;
  std::vector<std::int32_t> asked;

  static int send(void* context, kx::wire::morvantex_block_read& record) {
    auto& self = *static_cast<ScriptedDriver*>(context);
    self.asked.push_back(record.length);
    const Answer answer = self.asked.size() <= self.script.size()
                              ? self.script[self.asked.size() - 1]
                              : Answer{KX_ERROR_PROGRAM, 0};
    std::memset(record.data, static_cast<int>('0' + self.asked.size()), sizeof record.data);
    record.length = answer.delivered;
    return answer.result;
  }
};

TEST(BlockReader, PiecesAndEnds) {
  struct Case {
    const char* what;
    int length;
    std::vector<Answer> script;
    std::vector<std::int32_t> asked;
    int result;
    int count;
  };
  const Case cases[] = {
      {"full pieces", 1300, {{0, 512}, {0, 512}, {0, 276}}, {512, 512, 276}, KX_OK, 1300},
      {"exact multiple", 1024, {{0, 512}, {0, 512}}, {512, 512}, KX_OK, 1024},
      {"short first piece ends the data", 1300, {{0, 100}}, {512}, KX_OK, 100},
      {"empty piece ends the data", 1300, {{0, 512}, {0, 0}}, {512, 512}, KX_OK, 512},
      {"small length", 10, {{0, 10}}, {10}, KX_OK, 10},
      {"nothing asked", 0, {}, {}, KX_OK, 0},
      {"negative length", -5, {}, {}, KX_OK, 0},
      {"failure drops the count",
       1300,
       {{0, 512}, {KX_ERROR_TIMEOUT, 512}},
       {512, 512},
       KX_ERROR_TIMEOUT,
       0},
      {"over-report of a full piece",
       1300,
       {{0, 4096}, {0, 512}, {0, 276}},
       {512, 512, 276},
       KX_OK,
       1300},
      {"over-report of the last piece", 600, {{0, 512}, {0, 512}}, {512, 88}, KX_OK, 600},
      {"negative delivered length ends the data",
       1300,
       {{0, 512}, {0, -7}},
       {512, 512},
       KX_OK,
       512},
  };
  for (const Case& c : cases) {
    ScriptedDriver driver{c.script, {}};
    std::string buffer(2000, 'G');
    int count = -1;
    const int result =
        kx::commands::read_in_pieces(reinterpret_cast<unsigned char*>(buffer.data()), c.length,
                                     &count, ScriptedDriver::send, &driver);
    EXPECT_EQ(result, c.result) << c.what;
    EXPECT_EQ(count, c.count) << c.what;
    EXPECT_EQ(driver.asked, c.asked) << c.what;
    if (c.result == KX_OK) {
      // Piece k's bytes land at k * 512, and nothing lands past the count.
      for (int i = 0; i < c.count; ++i) {
        ASSERT_EQ(buffer[static_cast<std::size_t>(i)], static_cast<char>('1' + i / 512))
            << c.what << " byte " << i;
      }
    }
    const std::size_t end = static_cast<std::size_t>(c.length > 0 ? c.length : 0);
    EXPECT_EQ(buffer.substr(end), std::string(2000 - end, 'G'))
        << c.what << ": wrote past the length";
  }
}

TEST(BlockReader, NullCountIsAllowed) {
  ScriptedDriver driver{{{0, 100}}, {}};
  unsigned char buffer[512];
  EXPECT_EQ(kx::commands::read_in_pieces(buffer, 512, nullptr, ScriptedDriver::send, &driver),
            KX_OK);
  EXPECT_EQ(driver.asked.size(), 1u);
}

}  // namespace
