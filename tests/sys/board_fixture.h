// Helpers for tests that open boards served by orvixsim's device front.
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dedoda.h"
#include "support/scoped_env.h"
#include "support/sim_process.h"

namespace kxsystest {

using kxtest::ScopedEnv;

inline kxtest::SimOptions device_boards(std::vector<std::string> boards) {
  kxtest::SimOptions options;
  options.device_front = true;
  options.boards = std::move(boards);
  return options;
}

inline std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline int count_of(const std::string& text, const std::string& piece) {
  int count = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
    ++count;
  return count;
}

// The serial number of an open board, or -1.
inline int serial_of(kx_handle* kx) {
  int serial = -1;
  if (kx_query(kx, KX_QUERY_SERIALNUMBER, 0, &serial) != KX_OK) return -1;
  return serial;
}

}  // namespace kxsystest
