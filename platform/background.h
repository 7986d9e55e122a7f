// Starting a server in the background: the process splits, the starting
// process waits until the server reports that it is ready (or ends) and then
// returns to its caller, so that a shell line `server --detach && client`
// never starts the client before the server can take it.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

struct BackgroundStart {
  enum class Role {
    server,   // this is the background process: go on and serve
    started,  // this is the starting process; the server at `pid` is ready
    ended,    // this is the starting process; the server ended before it was ready
    failed,   // nothing was started (`error` says why)
  };
  Role role = Role::failed;
  std::uint32_t pid = 0;  // the server's process id (started, ended)
  int status = 1;         // the server's exit status (ended)
  std::string error;      // failed
};

// Splits the process; call it before any other thread starts. The server
// leaves the terminal's session, reads nothing (standard input is the null
// device) and writes its standard output to `output_path`, appended, or to
// the null device when it is empty; its standard error stays the starter's
// until it is ready, so that an error on the way there reaches whoever
// started it. The starting process waits without a time limit.
BackgroundStart start_in_background(const std::string& output_path);

// In a server that start_in_background started: tells the starter that it
// is ready and moves standard error to its output. Call it after the ready
// line was written and flushed. Does nothing in a process that was not
// started so. Never blocks.
void report_ready_in_background();

}  // namespace platform
