// The simulator's message handler driven directly with message areas: good
// messages get their answers, bad ones an error, and nothing is ever written
// outside the area.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sim/board/board.h"
#include "sim/board/board_config.h"
#include "dedoda.h"
#include "sim/interface/simulator_messages.h"
#include "protocol/simulator_extension.h"
#include "protocol/simulator_interface.h"
#include "protocol/driver_records.h"

namespace {

namespace sim = kx::simulator;
namespace wire = kx::wire;

// An area with guard bytes on both sides.
class GuardedArea {
 public:
  // Every write that strays up to 256 bytes before or after the area changes a guard byte and
  // makes guards_intact() return false.
  static constexpr std::size_t kGuard = 256;
  static constexpr unsigned char kFill = 0xA5;

  // The vector holds guard, area, guard, all filled with kFill; clear() then zeroes only the
  // middle kAreaSize bytes, so area() starts at index 256 and both guards keep 0xA5.
  GuardedArea() : bytes_(sim::kAreaSize + 2 * kGuard, kFill) { clear(); }
  unsigned char* area() { return bytes_.data() + kGuard; }
  void clear() { std::memset(area(), 0, sim::kAreaSize); }
  bool guards_intact() const {
    for (std::size_t i = 0; i < kGuard; ++i) {
      // The front guard is bytes 0 to 255; the back guard starts right after the area, at kGuard +
      // kAreaSize. Each pass checks byte i of both.
      if (bytes_[i] != kFill || bytes_[kGuard + sim::kAreaSize + i] != kFill) return false;
    }
    return true;
  }
  // Words go through the simulator's own store_word/load_word, so the test lays out each word in
  // the same byte form that answer() reads and writes.
  void set(std::size_t offset, std::uint32_t value) { sim::store_word(area(), offset, value); }
  std::uint32_t get(std::size_t offset) { return sim::load_word(area(), offset); }

 private:
  std::vector<unsigned char> bytes_;
};

// A process id that belongs to no running process (a child that ended).
std::uint32_t ended_pid() {
  // The child exits at once and waitpid reaps it, so the id returned names a process that has
  // ended.
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return static_cast<std::uint32_t>(child);
}

class SimulatorMessagesTest : public ::testing::Test {
 protected:
  // An empty config string parses to a default board. An ASSERT failing inside SetUp ends the test
  // before any use of board_ or messages_.
  void SetUp() override {
    std::string error;
    auto config = board::parse_board_config("", error);
    ASSERT_TRUE(config) << error;
    board_ = board::Board::create(*config, 0, error);
    ASSERT_TRUE(board_) << error;
    messages_ = std::make_unique<orvixsim::SimulatorMessages>(*board_);
  }

  // The result word is preset to KX_ERROR_TRANSFER, so a message the handler leaves unanswered is
  // not read as KX_OK. A refused open returns 0, which the ticket test below checks is never a
  // real ticket.
  std::uint32_t open(std::uint32_t pid) {
    area_.clear();
    area_.set(sim::kCommandOffset, sim::kCommandOpen);
    area_.set(sim::kProcessIdOffset, pid);
    area_.set(sim::kResultOffset, KX_ERROR_TRANSFER);
    messages_->answer(area_.area());
    return area_.get(sim::kResultOffset) == KX_OK ? area_.get(sim::kTicketOffset) : 0;
  }

  // board_ is declared before messages_, so board_ is destroyed after it.
  std::unique_ptr<board::Board> board_;
  std::unique_ptr<orvixsim::SimulatorMessages> messages_;
  GuardedArea area_;
  // The test process's own id is the sender, so transfers read and write this process's memory.
  const std::uint32_t self_ = static_cast<std::uint32_t>(getpid());
};

// The query record is answered in place at kRecordOffset. The 64 bytes of 0xEE right after it show
// whether the answer wrote past sizeof query.
TEST_F(SimulatorMessagesTest, QueryAnsweredInPlaceAndNothingBeyondTheRecord) {
  area_.set(sim::kCommandOffset, sim::kCommandIoControl);
  area_.set(sim::kProcessIdOffset, self_);
  wire::morvantex_query query{};
  query.header.size = sizeof query;
  query.header.magic = wire::kRecordMagic;
  query.header.code = KX_QUERY_REQUEST;
  query.query = KX_QUERY_DEVTYPE;
  std::memcpy(area_.area() + sim::kRecordOffset, &query, sizeof query);
  // Bytes after the record must stay as they are.
  std::memset(area_.area() + sim::kRecordOffset + sizeof query, 0xEE, 64);

  messages_->answer(area_.area());

  // The record is copied back out of the area to read the status and value that the handler wrote
  // into it.
  std::memcpy(&query, area_.area() + sim::kRecordOffset, sizeof query);
  EXPECT_EQ(query.header.status, KX_OK);
  EXPECT_EQ(query.value, KX_DEVTYPE_ORVIX);
  for (std::size_t i = 0; i < 64; ++i) {
    ASSERT_EQ(area_.area()[sim::kRecordOffset + sizeof query + i], 0xEE)
        << "byte " << i << " after the record";
  }
}

TEST_F(SimulatorMessagesTest, BadMessagesGetAnErrorAndStayInBounds) {
  const std::uint32_t gone = ended_pid();
  const std::uint32_t memory = board::Board::kMemorySize;
  struct Case {
    const char* what;
    std::uint32_t command;
    std::uint32_t pid;
    std::vector<std::pair<std::size_t, std::uint32_t>> words;
    std::size_t answer_at;  // where the answer is written
    std::int32_t want;
  };
  // The cases place the record's size at +0 and its request code at +8; the status word the
  // handler writes for I/O controls is at +12.
  const std::size_t status = sim::kRecordOffset + 12;
  // With a size of 15 a record fails the size check, while 16 passes it and reaches the
  // request-code dispatch, which rejects code 9999. The read cases bracket the end of memory:
  // offset kMemorySize with count 4 starts outside, and kMemorySize - 4 with count 8 ends 4 bytes
  // past it.
  const std::vector<Case> cases = {
      {"unknown command", 'X', self_, {}, sim::kResultOffset, KX_ERROR_PARAMETER},
      {"command 0", 0, self_, {}, sim::kResultOffset, KX_ERROR_PARAMETER},
      {"record size 0", 'I', self_, {{sim::kRecordOffset, 0}}, status, KX_ERROR_BUFFERSIZE},
      {"record size 15", 'I', self_, {{sim::kRecordOffset, 15}}, status, KX_ERROR_BUFFERSIZE},
      {"record size one past the area",
       'I',
       self_,
       {{sim::kRecordOffset, sim::kMaxRecordSize + 1}},
       status,
       KX_ERROR_BUFFERSIZE},
      {"record size 0xFFFFFFFF",
       'I',
       self_,
       {{sim::kRecordOffset, 0xFFFFFFFFu}},
       status,
       KX_ERROR_BUFFERSIZE},
      {"unknown request code",
       'I',
       self_,
       {{sim::kRecordOffset, 16}, {sim::kRecordOffset + 8, 9999}},
       status,
       KX_ERROR_NOTIMPLEMENTED},
      {"query record too short",
       'I',
       self_,
       {{sim::kRecordOffset, 20}, {sim::kRecordOffset + 8, 74}},
       status,
       KX_ERROR_BUFFERSIZE},
      {"read past the memory",
       'R',
       self_,
       {{sim::kDeviceOffsetLowOffset, memory}, {sim::kCountOffset, 4}},
       sim::kResultOffset,
       KX_ERROR_PARAMETER},
      {"read across the end",
       'R',
       self_,
       {{sim::kDeviceOffsetLowOffset, memory - 4}, {sim::kCountOffset, 8}},
       sim::kResultOffset,
       KX_ERROR_PARAMETER},
      {"write with a high offset word",
       'W',
       self_,
       {{sim::kDeviceOffsetHighOffset, 1}, {sim::kCountOffset, 4}},
       sim::kResultOffset,
       KX_ERROR_PARAMETER},
      {"write of 4 GiB",
       'W',
       self_,
       {{sim::kCountOffset, 0xFFFFFFFFu}},
       sim::kResultOffset,
       KX_ERROR_PARAMETER},
      {"read from pid 0",
       'R',
       0,
       {{sim::kCountOffset, 4}, {sim::kAddressLowOffset, 0x1000}},
       sim::kResultOffset,
       KX_ERROR_PARAMETER},
      {"read into a process that ended",
       'R',
       gone,
       {{sim::kCountOffset, 4}, {sim::kAddressLowOffset, 0x1000}},
       sim::kResultOffset,
       KX_ERROR_TRANSFER},
      {"close without an open",
       'C',
       self_,
       {{sim::kTicketOffset, 12345}},
       sim::kResultOffset,
       KX_ERROR_PARAMETER},
      {"open from pid 0", 'O', 0, {}, sim::kResultOffset, KX_ERROR_PARAMETER},
  };
  // Transfers move bytes only for a sender with a connection and its ticket.
  const std::uint32_t self_ticket = open(self_);
  // An open for a process that has ended still gives a ticket (see TicketsAndTheirConnections), so
  // the transfer into it fails at the copy, not for lack of a ticket.
  const std::uint32_t gone_ticket = open(gone);
  for (const Case& c : cases) {
    area_.clear();
    area_.set(sim::kCommandOffset, c.command);
    area_.set(sim::kProcessIdOffset, c.pid);
    // Each case carries its sender's ticket, so each error comes from the fault the case names and
    // not from a missing connection.
    area_.set(sim::kTicketOffset, c.pid == gone ? gone_ticket : self_ticket);
    // 0x7777 is preset so that a result word the handler never writes fails the comparison.
    area_.set(sim::kResultOffset, 0x7777);
    for (const auto& [offset, value] : c.words) area_.set(offset, value);
    messages_->answer(area_.area());
    EXPECT_EQ(static_cast<std::int32_t>(area_.get(c.answer_at)), c.want) << c.what;
    EXPECT_TRUE(area_.guards_intact()) << c.what;
  }
}

// The buffers are 4096 bytes, and the device offset kMemorySize - 4096 makes the transfer end
// exactly at the end of board memory. This is the in-bounds twin of the "read across the end"
// case.
TEST_F(SimulatorMessagesTest, WriteThenReadMovesBytesOfTheSendingProcess) {
  std::vector<unsigned char> out(4096), in(4096, 0);
  // The pattern i * 7 + 3, taken mod 256, gives neighbouring bytes different values, so a shifted
  // or partial copy fails the comparison.
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<unsigned char>(i * 7 + 3);
  const std::uint32_t ticket = open(self_);
  auto transfer = [&](std::uint32_t command, unsigned char* buffer) {
    area_.clear();
    const auto address = reinterpret_cast<std::uintptr_t>(buffer);
    area_.set(sim::kCommandOffset, command);
    area_.set(sim::kProcessIdOffset, self_);
    area_.set(sim::kTicketOffset, ticket);
    // The 64-bit buffer address is split into two 32-bit words, because every field of the area is
    // 32 bits.
    area_.set(sim::kAddressLowOffset, wire::address_low(address));
    area_.set(sim::kAddressHighOffset, wire::address_high(address));
    area_.set(sim::kCountOffset, 4096);
    area_.set(sim::kDeviceOffsetLowOffset, board::Board::kMemorySize - 4096);
    messages_->answer(area_.area());
    return static_cast<std::int32_t>(area_.get(sim::kResultOffset));
  };
  ASSERT_EQ(transfer(sim::kCommandWrite, out.data()), KX_OK);
  ASSERT_EQ(transfer(sim::kCommandRead, in.data()), KX_OK);
  EXPECT_EQ(in, out);
}

TEST_F(SimulatorMessagesTest, TicketsAndTheirConnections) {
  std::set<std::uint32_t> tickets;
  // One process may hold several connections: three opens give three distinct nonzero tickets.
  for (int i = 0; i < 3; ++i) tickets.insert(open(self_));
  EXPECT_EQ(tickets.size(), 3u);
  EXPECT_EQ(tickets.count(0), 0u);
  EXPECT_EQ(messages_->connection_count(), 3u);

  // A close must name a ticket of the sending process.
  area_.clear();
  area_.set(sim::kCommandOffset, sim::kCommandClose);
  // The area is not cleared between these two answers, so the second send repeats the same command
  // and ticket with only the sender changed.
  area_.set(sim::kProcessIdOffset, self_ + 1);
  area_.set(sim::kTicketOffset, *tickets.begin());
  messages_->answer(area_.area());
  EXPECT_EQ(area_.get(sim::kResultOffset), static_cast<std::uint32_t>(KX_ERROR_PARAMETER));
  area_.set(sim::kProcessIdOffset, self_);
  messages_->answer(area_.area());
  EXPECT_EQ(area_.get(sim::kResultOffset), static_cast<std::uint32_t>(KX_OK));
  EXPECT_EQ(messages_->connection_count(), 2u);

  // Connections of processes that ended go away; when the table is full of
  // live ones, a further open is refused.
  EXPECT_NE(open(ended_pid()), 0u);
  messages_->forget_dead_clients();
  EXPECT_EQ(messages_->connection_count(), 2u);
  // The table is filled with live connections up to kMaxConnections. The next open returns 0, and
  // its result word still holds KX_ERROR_RESOURCENOTAVAILABLE because open() leaves the area as
  // answered.
  while (messages_->connection_count() < orvixsim::SimulatorMessages::kMaxConnections)
    ASSERT_NE(open(self_), 0u);
  EXPECT_EQ(open(self_), 0u);
  EXPECT_EQ(area_.get(sim::kResultOffset),
            static_cast<std::uint32_t>(KX_ERROR_RESOURCENOTAVAILABLE));
}

// Random messages (commands and request codes drawn from the real ones,
// every other word random) never write outside the area. The sender is a
// process that ended, so no transfer can touch a live process.
TEST_F(SimulatorMessagesTest, RandomMessagesStayInBounds) {
  const std::uint32_t gone = ended_pid();
  const std::uint32_t commands[] = {'O', 'C', 'I', 'R', 'W', 'Q'};
  const std::uint32_t codes[] = {15, 16, 17, 18, 21, 26, 38, 39,  42,  54, 63,
                                 64, 74, 77, 78, 79, 96, 99, 100, 108, 128};
  // The fixed seed makes every round repeatable, so the round number printed on failure can be
  // replayed.
  std::mt19937 random(12345);
  for (int round = 0; round < 5000; ++round) {
    unsigned char* area = area_.area();
    // The first 512 bytes are randomized each round. The command, sender, request code and size
    // are then overwritten so that most messages get past the first checks.
    for (std::size_t i = 0; i < 512; ++i) area[i] = static_cast<unsigned char>(random());
    area_.set(sim::kCommandOffset, commands[random() % std::size(commands)]);
    area_.set(sim::kProcessIdOffset, gone);
    area_.set(sim::kRecordOffset + 8, codes[random() % std::size(codes)]);
    // Mostly plausible sizes, sometimes anything.
    const std::uint32_t size =
        random() % 4 == 0 ? static_cast<std::uint32_t>(random())
                          : static_cast<std::uint32_t>(random() % (sim::kMaxRecordSize + 64));
    area_.set(sim::kRecordOffset, size);
    messages_->answer(area);
    // ASSERT stops at the first round that touches a guard, leaving that round's contents in
    // place.
    ASSERT_TRUE(area_.guards_intact()) << "round " << round;
  }
}

}  // namespace
