#include "platform/message_report.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/terminal.h"

namespace platform {
namespace {

// A modal message box only when the person at the machine asked for it with
// KX_MESSAGE_BOX=1: a box waits for a click, and a program run unattended
// (a service, a script, a test) would wait for ever. user32 is loaded only
// then, so the library imports nothing but kernel32 and advapi32.
bool message_box_wanted() {
  const char* wanted = std::getenv("KX_MESSAGE_BOX");
  return wanted != nullptr && std::strcmp(wanted, "1") == 0;
}

void show_message_box(const char* caption, const char* text) {
  using MessageBoxCall = int(WINAPI*)(HWND, LPCSTR, LPCSTR, UINT);
  HMODULE user = LoadLibraryA("user32.dll");
  if (user == nullptr) return;
  auto box = reinterpret_cast<MessageBoxCall>(
      reinterpret_cast<void*>(GetProcAddress(user, "MessageBoxA")));
  if (box != nullptr)
    box(nullptr, text, caption, MB_OK | MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND);
}

}  // namespace

int message_report(const char* caption, const char* text) {
  std::string line = caption == nullptr ? "" : caption;
  line += ": ";
  line += text == nullptr ? "" : text;
  if (!standard_error_is_terminal()) {
    // Not a console: one line per report, so logs stay line-oriented.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    for (char& c : line) {
      if (c == '\n' || c == '\r') c = ' ';
    }
  }
  if (line.empty() || line.back() != '\n') line.push_back('\n');
  // One write, so that reports of several threads do not mix. A pipe
  // without a reader makes the write fail; nothing ends the process.
  HANDLE error_stream = GetStdHandle(STD_ERROR_HANDLE);
  DWORD written = 0;
  if (error_stream != nullptr && error_stream != INVALID_HANDLE_VALUE) {
    WriteFile(error_stream, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  }
  OutputDebugStringA(line.c_str());
  if (message_box_wanted())
    show_message_box(caption == nullptr ? "" : caption, text == nullptr ? "" : text);
  return kReportOk;
}

}  // namespace platform
