// Helpers for the board model tests: a board built from a settings text and
// records sent to it the way a transport hands them over.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "sim/board/board.h"
#include "platform/process.h"
#include "protocol/driver_records.h"

namespace boardtest {

inline std::unique_ptr<board::Board> make_board(const std::string& settings, int index = 0) {
  std::string error;
  auto config = board::parse_board_config(settings, error);
  EXPECT_TRUE(config.has_value()) << settings << ": " << error;
  if (!config) return nullptr;
  auto made = board::Board::create(*config, index, error);
  EXPECT_TRUE(made != nullptr) << settings << ": " << error;
  return made;
}

// A zeroed record with its header filled as the transport leaves it.
template <class Record>
Record request(std::uint32_t code) {
  Record record;
  std::memset(&record, 0, sizeof record);
  record.header.size = sizeof record;
  record.header.magic = kx::wire::kRecordMagic;
  record.header.code = code;
  return record;
}

// Sends `record` through I/O control 0x103; answers the completion.
template <class Record>
board::Completion send(board::Board& board, Record& record) {
  return board.handle_request(kx::wire::kIoControlRequest, &record, sizeof record,
                              platform::process_id());
}

// Sends and answers the status word (completed requests only).
template <class Record>
std::int32_t status_of(board::Board& board, Record& record) {
  EXPECT_EQ(send(board, record), board::Completion::done);
  return record.header.status;
}

inline std::int32_t query(board::Board& board, std::int32_t code, std::int32_t* value = nullptr) {
  auto record = request<kx::wire::morvantex_query>(kx::wire::kQueryRequest);
  record.query = code;
  const std::int32_t status = status_of(board, record);
  if (value != nullptr) *value = record.value;
  return status;
}

inline board::Completion open(board::Board& board, kx::wire::morvantex_open* reply = nullptr) {
  auto record = request<kx::wire::morvantex_open>(kx::wire::kOpenRequest);
  record.openprogram = 1;
  const board::Completion completion = send(board, record);
  if (reply != nullptr) *reply = record;
  return completion;
}

}  // namespace boardtest
