// Answers the messages of the shared-memory simulator for one board: the
// part of the simulator front that reads a message from the host-to-device
// area and writes its reply there, apart from the named objects and the
// serving loop, so that it can be driven directly with any bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "protocol/simulator_interface.h"

namespace board {
class Board;
}

namespace orvixsim {

class SimulatorMessages {
 public:
  explicit SimulatorMessages(board::Board& board);

  // Answers the message in `area` (kx::simulator::kAreaSize bytes) in place.
  // Every field is checked before it is used; a bad message gets an error in
  // its reply and changes nothing else. Never blocks on a client.
  void answer(unsigned char* area);

  // Ends the connections of clients that ended without a close message.
  void forget_dead_clients();

  // Connections that got a ticket and have not closed.
  std::size_t connection_count() const { return connections_.size(); }

  // Most connections kept at once; an open beyond them is refused.
  static constexpr std::size_t kMaxConnections = 256;

 private:
  struct Connection {
    std::uint32_t ticket;
    std::uint32_t pid;
    std::uint64_t stamp;
  };

  // The sender of a message whose process the simulator may read and write:
  // `pid` when it holds a connection with the message's ticket, otherwise 0
  // (no process; requests that move bytes are refused).
  std::uint32_t client_of(const unsigned char* area, std::uint32_t pid) const;
  std::uint32_t open_connection(std::uint32_t pid, std::uint32_t* ticket);
  std::uint32_t close_connection(std::uint32_t pid, std::uint32_t ticket);
  void io_control(unsigned char* area, std::uint32_t pid);
  std::uint32_t transfer(const unsigned char* area, std::uint32_t pid, bool read);

  board::Board& board_;
  std::vector<Connection> connections_;
  std::uint32_t next_ticket_ = 1;
  // The request record is answered in this copy, so a client that changes
  // the area meanwhile cannot change what the board sees.
  alignas(8) unsigned char record_[kx::simulator::kMaxRecordSize];
};

}  // namespace orvixsim
