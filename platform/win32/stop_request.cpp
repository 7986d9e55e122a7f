#include "platform/stop_request.h"

#include <windows.h>

#include <atomic>

namespace platform {
namespace {

std::atomic<std::atomic<bool>*> g_flag{nullptr};

// Runs on a thread that the system starts for the event. Ctrl-C, Ctrl-Break
// and closing the console set the flag; the serving loop sees it within its
// idle slice and ends cleanly. Answering TRUE keeps the default handler,
// which would end the process at once, from running.
BOOL WINAPI on_console_event(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      if (std::atomic<bool>* flag = g_flag.load()) flag->store(true);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

// A write to a pipe without a reader fails here with an error and never ends
// the process, so only the console events need watching.
void watch_stop_requests(std::atomic<bool>* flag) {
  std::atomic<bool>* none = nullptr;
  if (!g_flag.compare_exchange_strong(none, flag)) return;
  SetConsoleCtrlHandler(on_console_event, TRUE);
}

}  // namespace platform
