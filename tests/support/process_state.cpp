#include "support/process_state.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace kxtest {
namespace {

std::string read_whole(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The state letter of /proc/<pid>/task/<tid>/stat: the field after the
// command name, which is in parentheses and may hold spaces.
char task_state(const std::filesystem::path& task) {
  const std::string stat = read_whole(task / "stat");
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos || close + 2 >= stat.size()) return '?';
  return stat[close + 2];
}

}  // namespace

bool wait_until_stopped(pid_t pid, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  while (std::chrono::steady_clock::now() < deadline) {
    bool all = true;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
      if (task_state(task.path()) != 'T') all = false;
    }
    if (all && !error) return true;
    usleep(1000);
  }
  return false;
}

}  // namespace kxtest
