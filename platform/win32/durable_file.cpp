/*
 * Opens a file for reading and writing and moves bytes at explicit offsets through synchronous
 * system calls, reporting failures as text of the form "Windows error N". open creates the file
 * when it is missing, with owner_only_attributes(); read_at and write_at split large transfers
 * into 16 MiB calls, each placed by an OVERLAPPED that carries only the offset; sync flushes the
 * handle's buffers to the device. The handle is kept as an integer and closed by the destructor.
 */
#include "platform/durable_file.h"

#include <windows.h>

#include "platform/win32/native.h"

namespace platform {
namespace {

HANDLE handle_of(std::intptr_t native) { return reinterpret_cast<HANDLE>(native); }

// Must run right after the failing call, while the thread's system error still belongs to it.
std::string reason() { return "Windows error " + std::to_string(GetLastError()); }

// An OVERLAPPED that only carries the file offset of a synchronous transfer.
OVERLAPPED at_offset(std::uint64_t offset) {
  OVERLAPPED place{};
  place.Offset = static_cast<DWORD>(offset);
  // Example: offset 0x100000010 gives Offset 0x10 and OffsetHigh 1.
  place.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return place;
}

// Keeps each call's length within a DWORD; 40 MiB takes three calls of 16, 16 and 8 MiB.
constexpr std::size_t kChunk = 1u << 24;

}  // namespace

std::unique_ptr<DurableFile> DurableFile::open(const std::string& path, std::string& error) {
  // OPEN_ALWAYS creates a missing file; sharing only for reading makes other openers that want to
  // write fail while this handle lives.
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                            static_cast<SECURITY_ATTRIBUTES*>(win32::owner_only_attributes()),
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = reason();
    return nullptr;
  }
  return std::unique_ptr<DurableFile>(new DurableFile(reinterpret_cast<std::intptr_t>(file)));
}

DurableFile::~DurableFile() { CloseHandle(handle_of(native_)); }

bool DurableFile::size(std::uint64_t& bytes, std::string& error) const {
  LARGE_INTEGER length{};
  if (!GetFileSizeEx(handle_of(native_), &length)) {
    error = reason();
    return false;
  }
  bytes = static_cast<std::uint64_t>(length.QuadPart);
  return true;
}

bool DurableFile::read_at(std::uint64_t offset, void* data, std::size_t count,
                          std::string& error) const {
  auto* at = static_cast<unsigned char*>(data);
  while (count > 0) {
    OVERLAPPED place = at_offset(offset);
    DWORD done = 0;
    const DWORD chunk = static_cast<DWORD>(count < kChunk ? count : kChunk);
    if (!ReadFile(handle_of(native_), at, chunk, &done, &place)) {
      error = reason();
      return false;
    }
    // A read that yields no bytes before `count` is reached ends with an error instead of looping
    // for ever.
    if (done == 0) {
      error = "the file is shorter";
      return false;
    }
    at += done;
    count -= done;
    offset += done;
  }
  return true;
}

bool DurableFile::write_at(std::uint64_t offset, const void* data, std::size_t count,
                           std::string& error) {
  const auto* at = static_cast<const unsigned char*>(data);
  while (count > 0) {
    OVERLAPPED place = at_offset(offset);
    DWORD done = 0;
    const DWORD chunk = static_cast<DWORD>(count < kChunk ? count : kChunk);
    // Zero bytes written also counts as failure, so the loop cannot spin.
    if (!WriteFile(handle_of(native_), at, chunk, &done, &place) || done == 0) {
      error = reason();
      return false;
    }
    at += done;
    count -= done;
    offset += done;
  }
  return true;
}

bool DurableFile::sync(std::string& error) {
  // Needs write access to the handle, which open requests.
  if (!FlushFileBuffers(handle_of(native_))) {
    error = reason();
    return false;
  }
  return true;
}

}  // namespace platform
