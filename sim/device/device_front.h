// The device front of orvixsim: the stand-in for the boards' kernel driver.
// Board k is served as the device endpoint "QMXDriver<k>" in a folder, on a
// thread of its own.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace board {
class Board;
}

namespace orvixsim {

// Endpoint file name of device index `index` (what the library's device path
// "\\.\QMXDriver<index>" maps to).
std::string endpoint_name(int index);

// Creates the endpoints of `boards` in `dir` (the folder is created, mode
// 0700, when missing), prints the ready line, and serves until `stop` becomes
// true. Removes the endpoints before it returns. Returns the exit status.
int run_device_front(std::vector<std::unique_ptr<board::Board>>& boards, const std::string& dir,
                     const std::atomic<bool>& stop);

}  // namespace orvixsim
