#include "platform/background.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

// The write end of the pipe through which the server reports that it is
// ready, and the descriptor that takes over standard error then; -1 in a
// process that was not started in the background.
int ready_pipe = -1;
int later_output = -1;

std::string system_error(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}

// In the starting process: one byte means ready; the end of the pipe
// without it means the server ended (or closed it while it failed).
BackgroundStart wait_for_server(int read_end, pid_t server) {
  BackgroundStart start;
  start.pid = static_cast<std::uint32_t>(server);
  char byte = 0;
  ssize_t got = 0;
  do {
    got = read(read_end, &byte, 1);
  } while (got < 0 && errno == EINTR);
  close(read_end);
  if (got == 1) {
    start.role = BackgroundStart::Role::started;
    return start;
  }
  int wait_status = 0;
  while (waitpid(server, &wait_status, 0) < 0 && errno == EINTR) {
  }
  start.role = BackgroundStart::Role::ended;
  if (WIFEXITED(wait_status))
    start.status = WEXITSTATUS(wait_status) != 0 ? WEXITSTATUS(wait_status) : 1;
  return start;
}

}  // namespace

BackgroundStart start_in_background(const std::string& output_path) {
  BackgroundStart start;
  const int output = output_path.empty() ? open("/dev/null", O_WRONLY | O_CLOEXEC)
                                         : open(output_path.c_str(),
                                                O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (output < 0) {
    start.error = system_error(output_path.empty() ? "/dev/null" : output_path.c_str());
    return start;
  }
  const int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
  int ends[2];
  if (input < 0 || pipe2(ends, O_CLOEXEC) != 0) {
    start.error = system_error("cannot prepare the background process");
    if (input >= 0) close(input);
    close(output);
    return start;
  }
  const pid_t server = fork();
  if (server < 0) {
    start.error = system_error("cannot start the background process");
    close(ends[0]);
    close(ends[1]);
    close(input);
    close(output);
    return start;
  }
  if (server > 0) {
    close(ends[1]);
    close(input);
    close(output);
    return wait_for_server(ends[0], server);
  }
  close(ends[0]);
  setsid();
  dup2(input, STDIN_FILENO);
  dup2(output, STDOUT_FILENO);
  close(input);
  ready_pipe = ends[1];
  later_output = output;
  start.role = BackgroundStart::Role::server;
  start.pid = static_cast<std::uint32_t>(getpid());
  return start;
}

void report_ready_in_background() {
  if (ready_pipe < 0) return;
  dup2(later_output, STDERR_FILENO);
  close(later_output);
  later_output = -1;
  const char byte = 'r';
  while (write(ready_pipe, &byte, 1) < 0 && errno == EINTR) {
  }
  close(ready_pipe);
  ready_pipe = -1;
}

}  // namespace platform
