// Helpers for tests that open boards served by orvixsim's device front.
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dedoda.h"
#include "support/sim_process.h"

namespace kxsystest {

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (had_) {
      setenv(name_.c_str(), old_.c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::string old_;
  bool had_ = false;
};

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
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++count;
  return count;
}

// The serial number of an open board, or -1.
inline int serial_of(kx_handle* kx) {
  int serial = -1;
  if (kx_query(kx, KX_QUERY_SERIALNUMBER, 0, &serial) != KX_OK) return -1;
  return serial;
}

}  // namespace kxsystest
