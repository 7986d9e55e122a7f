#include "platform/process.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

// Ids are cached per thread and per process: the uncontended paths of the
// locks need the thread id without a system call. A fork gives the child new
// ids, so the cache of the forking thread is cleared in the child.
thread_local std::uint32_t t_thread_id = 0;
std::uint32_t g_process_id = 0;

void forget_ids_in_child() {
  t_thread_id = 0;
  g_process_id = 0;
}

void register_fork_handler() {
  static const int registered = pthread_atfork(nullptr, nullptr, forget_ids_in_child);
  (void)registered;
}

struct ProcessStat {
  bool found = false;
  char state = '?';
  std::uint64_t start = 0;
};

// Reads the state letter and start time of /proc/<pid>/stat.
ProcessStat read_process_stat(std::uint32_t pid) {
  ProcessStat stat;
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%u/stat", pid);
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return stat;
  char text[1024];
  const ssize_t got = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (got <= 0) return stat;
  text[got] = '\0';
  // The command name may hold spaces and parentheses: fields follow the last ')'.
  const char* rest = std::strrchr(text, ')');
  if (rest == nullptr) return stat;
  rest += 2;  // ") "
  stat.found = true;
  stat.state = *rest;
  // Field 3 is the state; the start time is field 22.
  int field = 3;
  const char* p = rest;
  while (*p != '\0' && field < 22) {
    if (*p == ' ') ++field;
    ++p;
  }
  if (field == 22) stat.start = std::strtoull(p, nullptr, 10);
  return stat;
}

bool transfer_memory(std::uint32_t pid, std::uint64_t address, void* local_buffer,
                     std::size_t count, bool write) {
  if (pid == 0) return false;
  if (count == 0) return true;
  if (address + count < address) return false;
  auto* local_bytes = static_cast<char*>(local_buffer);
  std::size_t done = 0;
  while (done < count) {
    iovec local{local_bytes + done, count - done};
    iovec remote{reinterpret_cast<void*>(static_cast<std::uintptr_t>(address + done)),
                 count - done};
    const ssize_t moved = write
                              ? process_vm_writev(static_cast<pid_t>(pid), &local, 1, &remote, 1, 0)
                              : process_vm_readv(static_cast<pid_t>(pid), &local, 1, &remote, 1, 0);
    if (moved <= 0) return false;
    done += static_cast<std::size_t>(moved);
  }
  return true;
}

}  // namespace

std::uint32_t process_id() {
  if (g_process_id == 0) {
    register_fork_handler();
    g_process_id = static_cast<std::uint32_t>(::getpid());
  }
  return g_process_id;
}

std::uint32_t thread_id() {
  if (t_thread_id == 0) {
    register_fork_handler();
    t_thread_id = static_cast<std::uint32_t>(::syscall(SYS_gettid));
  }
  return t_thread_id;
}

void sleep_ms(int ms) {
  if (ms <= 0) return;
  timespec left{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

bool process_alive(std::uint32_t pid) {
  if (pid == 0) return false;
  const ProcessStat stat = read_process_stat(pid);
  if (stat.found) return stat.state != 'Z' && stat.state != 'X' && stat.state != 'x';
  // No /proc: ask the kernel directly (cannot tell a zombie apart).
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

std::uint64_t process_start_stamp(std::uint32_t pid) {
  if (pid == 0) return 0;
  const ProcessStat stat = read_process_stat(pid);
  return stat.found ? stat.start : 0;
}

bool read_process_memory(std::uint32_t pid, std::uint64_t address, void* into, std::size_t count) {
  return transfer_memory(pid, address, into, count, false);
}

bool write_process_memory(std::uint32_t pid, std::uint64_t address, const void* from,
                          std::size_t count) {
  // process_vm_writev only reads the local buffer.
  return transfer_memory(pid, address, const_cast<void*>(from), count, true);
}

}  // namespace platform
