/*
 * Decodes one message from the shared host-to-device area and writes its reply into the same
 * bytes. answer reads the command word and the sender's process id, then dispatches on the
 * command. Open and close keep a list of connections, each holding a ticket, a pid and that
 * process's start stamp. Control and transfer requests first go through client_of, which yields
 * the pid only when one connection matches both pid and ticket, and 0 otherwise. Control records
 * are answered in the private copy record_, while transfers are range-checked before the board
 * moves any bytes. Closing a connection, or finding its process gone, is passed to the board
 * through open_ended.
 */
#include "sim/interface/simulator_messages.h"

#include <algorithm>
#include <cstring>

#include "sim/board/board.h"
#include "dedoda.h"
#include "platform/process.h"
#include "protocol/driver_records.h"
#include "protocol/simulator_extension.h"

namespace orvixsim {

namespace sim = kx::simulator;

SimulatorMessages::SimulatorMessages(board::Board& board) : board_(board) {}

void SimulatorMessages::answer(unsigned char* area) {
  const std::uint32_t command = sim::load_word(area, sim::kCommandOffset);
  // The pid is whatever the sender wrote; it gains access only through the ticket check in
  // client_of.
  const std::uint32_t pid = sim::load_word(area, sim::kProcessIdOffset);
  switch (command) {
    case sim::kCommandOpen: {
      std::uint32_t ticket = 0;
      const std::uint32_t result = open_connection(pid, &ticket);
      // The ticket word is written only on success, while the result word is written in every
      // case.
      if (result == KX_OK) sim::store_word(area, sim::kTicketOffset, ticket);
      sim::store_word(area, sim::kResultOffset, result);
      return;
    }
    case sim::kCommandClose:
      sim::store_word(area, sim::kResultOffset,
                      close_connection(pid, sim::load_word(area, sim::kTicketOffset)));
      return;
    case sim::kCommandIoControl:
      // A control request's outcome goes into the status field of the record itself, not into the
      // result word.
      io_control(area, client_of(area, pid));
      return;
    case sim::kCommandRead:
    case sim::kCommandWrite:
      sim::store_word(area, sim::kResultOffset,
                      transfer(area, client_of(area, pid), command == sim::kCommandRead));
      return;
    default:
      sim::store_word(area, sim::kResultOffset, KX_ERROR_PARAMETER);
      return;
  }
}

std::uint32_t SimulatorMessages::open_connection(std::uint32_t pid, std::uint32_t* ticket) {
  // Pid 0 must never hold a connection, because client_of uses 0 to mean that the sender is not a
  // client.
  if (pid == 0) return KX_ERROR_PARAMETER;
  // When the table is full, connections of ended processes are dropped first, and the open is
  // refused only if that frees nothing.
  if (connections_.size() >= kMaxConnections) forget_dead_clients();
  if (connections_.size() >= kMaxConnections) return KX_ERROR_RESOURCENOTAVAILABLE;
  // Keeps 0 from being handed out as a ticket: after 0xFFFFFFFF the counter wraps to 0 and is
  // bumped to 1.
  if (next_ticket_ == 0) ++next_ticket_;
  *ticket = next_ticket_++;
  // The start stamp lets forget_dead_clients tell a reused pid apart from the process that opened.
  connections_.push_back({*ticket, pid, platform::process_start_stamp(pid)});
  return KX_OK;
}

std::uint32_t SimulatorMessages::close_connection(std::uint32_t pid, std::uint32_t ticket) {
  // Both fields must match, so one process cannot close a connection that belongs to another.
  const auto found =
      std::find_if(connections_.begin(), connections_.end(),
                   [&](const Connection& c) { return c.ticket == ticket && c.pid == pid; });
  if (found == connections_.end()) return KX_ERROR_PARAMETER;
  connections_.erase(found);
  board_.open_ended(pid);
  return KX_OK;
}

std::uint32_t SimulatorMessages::client_of(const unsigned char* area, std::uint32_t pid) const {
  // The message names its sender; the simulator moves bytes of that process
  // only when it opened a connection and the message carries its ticket, so
  // a message cannot make it touch a process that is not its client.
  const std::uint32_t ticket = sim::load_word(area, sim::kTicketOffset);
  const auto found =
      std::find_if(connections_.begin(), connections_.end(),
                   [&](const Connection& c) { return c.ticket == ticket && c.pid == pid; });
  return found == connections_.end() ? 0 : pid;
}

void SimulatorMessages::forget_dead_clients() {
  for (auto it = connections_.begin(); it != connections_.end();) {
    // The process counts as ended when it is gone, or when its start stamp differs from the one
    // recorded, meaning the pid now names another process. A stamp of 0 skips the second test.
    const bool alive = platform::process_alive(it->pid) &&
                       (it->stamp == 0 || platform::process_start_stamp(it->pid) == it->stamp);
    if (alive) {
      ++it;
      continue;
    }
    board_.open_ended(it->pid);
    // erase returns the following element, so the loop neither skips an entry nor advances past
    // end.
    it = connections_.erase(it);
  }
}

void SimulatorMessages::io_control(unsigned char* area, std::uint32_t pid) {
  unsigned char* in_area = area + sim::kRecordOffset;
  const std::uint32_t size = sim::load_word(in_area, 0);
  // The bounds keep the copy within record_, whose size is kMaxRecordSize.
  if (size < sim::kMinRecordSize || size > sim::kMaxRecordSize) {
    // The status word lies inside the area whatever the size word says.
    kx::wire::set_word_at(in_area, offsetof(kx::wire::morvantex_header, status),
                          static_cast<std::uint32_t>(KX_ERROR_BUFFERSIZE));
    return;
  }
  std::memcpy(record_, in_area, size);
  // The copy's size word is the one checked above, whatever the area holds now.
  kx::wire::set_word_at(record_, 0, size);
  const board::Completion completion =
      board_.handle_request(kx::wire::kIoControlRequest, record_, size, pid);
  if (completion == board::Completion::rejected) {
    kx::wire::set_word_at(record_, offsetof(kx::wire::morvantex_header, status),
                          static_cast<std::uint32_t>(KX_ERROR_PARAMETER));
  }
  // Only the checked number of bytes goes back, so nothing past the record in the area is
  // overwritten.
  std::memcpy(in_area, record_, size);
}

std::uint32_t SimulatorMessages::transfer(const unsigned char* area, std::uint32_t pid, bool read) {
  const std::uint64_t address = kx::wire::join_address(
      sim::load_word(area, sim::kAddressLowOffset), sim::load_word(area, sim::kAddressHighOffset));
  const std::uint32_t count = sim::load_word(area, sim::kCountOffset);
  const std::uint64_t offset =
      kx::wire::join_address(sim::load_word(area, sim::kDeviceOffsetLowOffset),
                             sim::load_word(area, sim::kDeviceOffsetHighOffset));
  if (pid == 0) return KX_ERROR_PARAMETER;
  // Testing offset first keeps the subtraction from wrapping. For example, an offset of
  // kMemorySize - 32 with a count of 64 leaves 32 bytes of room, so the request is refused.
  if (offset > board::Board::kMemorySize || count > board::Board::kMemorySize - offset) {
    return KX_ERROR_PARAMETER;
  }
  return static_cast<std::uint32_t>(board_.transfer(read, pid, address, count, offset));
}

}  // namespace orvixsim
