// One emulated board for the fuzz targets: default settings, flash in
// memory, its log discarded.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "sim/board/board.h"

namespace kxfuzz {

// A process id that no process has (above every kernel's pid limit), so a
// request that names it can never reach a real process's memory.
inline constexpr std::uint32_t kNobodyPid = 0x7ffffff0;

inline board::Board& fuzz_board() {
  static std::unique_ptr<board::Board> board = [] {
    board::BoardConfig config;
    config.log_file = "/dev/null";
    std::string error;
    auto made = board::Board::create(config, 0, error);
    if (!made) std::abort();
    return made;
  }();
  return *board;
}

}  // namespace kxfuzz
