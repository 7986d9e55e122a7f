#include "platform/append_file.h"

#include <windows.h>

namespace platform {
namespace {

std::string reason() { return "Windows error " + std::to_string(GetLastError()); }

// Appenders serialise on one byte far past any end of the file: a lock there
// never stops a reader of the records.
constexpr DWORD kLockOffsetHigh = 0x40000000;

OVERLAPPED at_offset(std::uint64_t offset) {
  OVERLAPPED place{};
  place.Offset = static_cast<DWORD>(offset);
  place.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return place;
}

// Closes the file (releasing its lock) on every way out.
class File {
 public:
  explicit File(HANDLE handle) : handle_(handle) {}
  ~File() {
    if (locked_) {
      OVERLAPPED place = lock_place();
      UnlockFileEx(handle_, 0, 1, 0, &place);
    }
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  HANDLE get() const { return handle_; }
  // Tries for the lock for at most kAppendLockLimitMs.
  bool lock() {
    const ULONGLONG deadline = GetTickCount64() + kAppendLockLimitMs;
    for (;;) {
      OVERLAPPED place = lock_place();
      locked_ = LockFileEx(handle_, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                           &place) != 0;
      if (locked_ || GetLastError() != ERROR_LOCK_VIOLATION || GetTickCount64() >= deadline)
        return locked_;
      Sleep(20);
    }
  }

 private:
  static OVERLAPPED lock_place() {
    OVERLAPPED place{};
    place.OffsetHigh = kLockOffsetHigh;
    return place;
  }
  HANDLE handle_;
  bool locked_ = false;
};

}  // namespace

bool append_line(const std::string& path, const std::string& line, std::string& error) {
  // A reparse point is opened itself, never followed; it and every other
  // thing than a plain file is refused before a byte is written.
  File file(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) {
    error = reason();
    return false;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(file.get()) != FILE_TYPE_DISK || !GetFileInformationByHandle(file.get(), &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
    error = "not a regular file";
    return false;
  }
  if (!file.lock()) {
    error = GetLastError() == ERROR_LOCK_VIOLATION
                ? "another process has held the file's lock for more than " +
                      std::to_string(kAppendLockLimitMs / 1000) + " s"
                : reason();
    return false;
  }
  LARGE_INTEGER length{};
  if (!GetFileSizeEx(file.get(), &length)) {
    error = reason();
    return false;
  }
  const auto end = static_cast<std::uint64_t>(length.QuadPart);
  std::string record = line;
  if (end > 0) {
    char last = '\n';
    DWORD got = 0;
    OVERLAPPED place = at_offset(end - 1);
    if (ReadFile(file.get(), &last, 1, &got, &place) && got == 1 && last != '\n')
      record.insert(0, "\n");
  }
  OVERLAPPED place = at_offset(end);
  DWORD written = 0;
  if (!WriteFile(file.get(), record.data(), static_cast<DWORD>(record.size()), &written, &place) ||
      written != record.size()) {
    error = written == 0 ? reason() : "no room for the whole record";
    // Nothing of this record may stay behind; the lock keeps others out.
    LARGE_INTEGER old_end{};
    old_end.QuadPart = length.QuadPart;
    if (written > 0 && SetFilePointerEx(file.get(), old_end, nullptr, FILE_BEGIN))
      SetEndOfFile(file.get());
    return false;
  }
  if (!FlushFileBuffers(file.get())) {
    error = reason();
    return false;
  }
  return true;
}

}  // namespace platform
