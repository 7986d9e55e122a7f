/*
 * Polls the state letter that /proc gives each thread, once a millisecond, until it falls in a
 * wanted set or the time limit ends. task_state reads one stat file and picks out the letter.
 * task_in waits on one thread, and wait_until_tasks_in waits on every thread listed in a process's
 * task folder. The public waits only choose the folder and the letters: S or D for a sleeping
 * thread, S, D, T or t for an idle process, and T for a stopped one.
 */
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
  // rfind, not find, because the command name may itself hold ')'.
  const std::size_t close = stat.rfind(')');
  // A missing or short file, as when the thread has ended, gives '?', which none of the wanted
  // sets holds.
  if (close == std::string::npos || close + 2 >= stat.size()) return '?';
  // For "123 (a b) S 1 ...", the ')' sits at index 8 and the letter at index 10.
  return stat[close + 2];
}

// Waits until every task of the folder `tasks` (/proc/<pid>/task) is in one
// of the states `wanted`.
bool wait_until_tasks_in(const std::filesystem::path& tasks, const std::string& wanted,
                         int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < deadline) {
    bool all = true;
    bool any = false;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
      any = true;
      if (wanted.find(task_state(task.path())) == std::string::npos) all = false;
    }
    // any keeps an empty or unreadable folder, such as that of a process that has gone, from
    // counting as a match; an iteration error makes the round count as a miss.
    if (all && any && !error) return true;
    usleep(1000);
  }
  return false;
}

bool task_in(const std::filesystem::path& task, const std::string& wanted, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < deadline) {
    if (wanted.find(task_state(task)) != std::string::npos) return true;
    usleep(1000);
  }
  return false;
}

}  // namespace

pid_t current_thread_id() { return gettid(); }

bool wait_until_thread_sleeps(pid_t tid, int timeout_ms) {
  return task_in("/proc/" + std::to_string(tid), "SD", timeout_ms);
}

bool wait_until_idle(pid_t pid, int timeout_ms) {
  return wait_until_tasks_in("/proc/" + std::to_string(pid) + "/task", "SDTt", timeout_ms);
}

bool wait_until_stopped(pid_t pid, int timeout_ms) {
  return wait_until_tasks_in("/proc/" + std::to_string(pid) + "/task", "T", timeout_ms);
}

}  // namespace kxtest
