// The calling thread's last-error word, with the error numbers that the
// library and its callers test. The numbers are the ones the board driver's
// callers have always seen, so stored logs and callers keep their meaning.
#pragma once

#include <cstdint>

namespace platform {

inline constexpr std::uint32_t kErrorSuccess = 0;
inline constexpr std::uint32_t kErrorFileNotFound = 2;  // missing object, endpoint or server
inline constexpr std::uint32_t kErrorAccessDenied = 5;  // endpoint already open elsewhere
inline constexpr std::uint32_t kErrorInvalidHandle =
    6;  // null or closed handle, wrong kind of object
inline constexpr std::uint32_t kErrorNotEnoughMemory = 8;
inline constexpr std::uint32_t kErrorNotSupported = 50;      // no such facility on this system
inline constexpr std::uint32_t kErrorInvalidParameter = 87;  // bad size, code or argument
inline constexpr std::uint32_t kErrorAlreadyExists = 183;
inline constexpr std::uint32_t kErrorNotOwner = 288;  // releasing a mutex the caller does not own
inline constexpr std::uint32_t kErrorOperationAborted = 995;  // request cancelled
inline constexpr std::uint32_t kErrorIoIncomplete =
    996;  // overlapped result asked without waiting, still in flight
inline constexpr std::uint32_t kErrorIoPending = 997;    // request accepted, completes later
inline constexpr std::uint32_t kErrorDeviceGone = 1167;  // the serving process is gone
inline constexpr std::uint32_t kErrorTimeout = 1460;     // a bounded wait ran out

// Returns the calling thread's last-error word. Never blocks.
std::uint32_t last_error();
// Sets the calling thread's last-error word. Never blocks.
void set_last_error(std::uint32_t error);

}  // namespace platform
