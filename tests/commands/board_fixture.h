// One emulated board behind orvixsim (its device front, or the shared-memory
// simulator), opened with kx_open for one test, and a debug output file to
// read trace lines from.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "dedoda.h"
#include "support/sim_process.h"
#include "support/temp_dir.h"

namespace kxtest {

class OpenBoard {
 public:
  // `keys`: the board's "KEY=VALUE,..." text (empty: the default board).
  explicit OpenBoard(const std::string& keys = "", bool device_front = true) {
    debug_file_ = scratch_.path() + "/debug.txt";
    setenv("KX_DEBUG_OUTPUT", debug_file_.c_str(), 1);
    SimOptions options;
    options.device_front = device_front;
    options.boards.push_back(keys.empty() ? "devtype=21" : keys);
    sim_ = std::make_unique<SimProcess>(options);
    if (sim_->ready()) kx_ = kx_open("PCI,card:0");
  }
  ~OpenBoard() {
    if (kx_ != nullptr) kx_close(kx_);
    unsetenv("KX_DEBUG_OUTPUT");
  }
  OpenBoard(const OpenBoard&) = delete;
  OpenBoard& operator=(const OpenBoard&) = delete;

  kx_handle* kx() const { return kx_; }
  bool ok() const { return kx_ != nullptr; }

  // Lines of the debug output that begin with `prefix`.
  std::vector<std::string> debug_lines(const std::string& prefix) const {
    std::ifstream in(debug_file_);
    std::stringstream all;
    all << in.rdbuf();
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(all, line)) {
      if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    }
    return lines;
  }

 private:
  TempDir scratch_;
  std::string debug_file_;
  std::unique_ptr<SimProcess> sim_;
  kx_handle* kx_ = nullptr;
};

}  // namespace kxtest
