// Which requests are waited for without a time limit: the ones a board takes
// long over by nature, told apart by code and sub-command.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "dedoda.h"
#include "transport/answer_limits.h"
#include "protocol/driver_records.h"

namespace {

namespace wire = kx::wire;

TEST(AnswerLimits, OnlyFlashProgrammingAndTheFlashInformationRefreshHaveNone) {
  const struct {
    std::uint32_t size;
    std::uint32_t code;
    std::uint32_t subcommand;
    bool slow;
  } cases[] = {
      {64, wire::kFlashProgramRequest, 0, true},
      {1072, wire::kDebugRequest, wire::kDebugFlashInfo, true},
      {64, wire::kDebugRequest, wire::kDebugFlashInfo, true},
      {64, wire::kDebugRequest, wire::kDebugReadFlash, false},  // one word: microseconds
      {16, wire::kDebugRequest, wire::kDebugFlashInfo, false},  // too short to carry a sub-command
      {28, wire::kQueryRequest, wire::kDebugFlashInfo, false},
      {64, wire::kOpenRequest, 0, false},
      {144, wire::kVersionRequest, 0, false},
  };
  for (const auto& c : cases) {
    std::vector<std::uint32_t> record(1072 / 4, 0);
    record[0] = c.size;
    record[1] = wire::kRecordMagic;
    record[2] = c.code;
    record[4] = c.subcommand;
    SCOPED_TRACE("code " + std::to_string(c.code) + ", sub-command " +
                 std::to_string(c.subcommand));
    EXPECT_EQ(kx::sys::slow_by_nature(record.data()), c.slow);
    EXPECT_EQ(kx::sys::answer_limit_ms(record.data(), 1234),
              c.slow ? kx::sys::kNoAnswerLimit : 1234);
  }
  EXPECT_FALSE(kx::sys::slow_by_nature(nullptr));
}

}  // namespace
