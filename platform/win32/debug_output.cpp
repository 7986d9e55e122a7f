#include "platform/debug_output.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "platform/win32/native.h"

namespace platform {
namespace {

void write_all(HANDLE file, const char* text, std::size_t length) {
  while (length > 0) {
    DWORD written = 0;
    const DWORD chunk = length > 0x10000000 ? 0x10000000 : static_cast<DWORD>(length);
    if (!WriteFile(file, text, chunk, &written, nullptr) || written == 0) return;
    text += written;
    length -= written;
  }
}

}  // namespace

// The debugger output always gets the text (a debugger or a viewer of the
// debug stream shows it); KX_DEBUG_OUTPUT adds a file or standard error, as
// on the other systems.
void debug_output(const char* text) {
  if (text == nullptr || *text == '\0') return;
  OutputDebugStringA(text);
  const char* target = std::getenv("KX_DEBUG_OUTPUT");
  if (target == nullptr || *target == '\0') return;
  const std::size_t length = std::strlen(text);
  if (std::strcmp(target, "-") == 0) {
    write_all(GetStdHandle(STD_ERROR_HANDLE), text, length);
    return;
  }
  // Opened per call for appending, so that the writes of several processes
  // stay whole.
  // Only a plain file is written: a reparse point is not followed, and a
  // pipe or device is left alone.
  HANDLE file =
      CreateFileA(target, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  static_cast<SECURITY_ATTRIBUTES*>(win32::owner_only_attributes()), OPEN_ALWAYS,
                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    CloseHandle(file);
    return;
  }
  write_all(file, text, length);
  CloseHandle(file);
}

}  // namespace platform
