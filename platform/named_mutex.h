// A mutex shared between processes by name (namespaced(name)). It belongs to
// a thread, the owner may wait on it again (each wait needs its release), and
// a holder that died leaves it "abandoned" rather than locked for ever. On
// Windows it is the system's own named mutex, which processes that do not
// use this layer open too. On Linux it is a robust, process-shared, recursive
// pthread mutex in a 0600 shared file (see shared_object_path): the
// uncontended wait and release make no system call, and a contended wait
// spins briefly, then sleeps.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/wait_result.h"

namespace platform {

struct NamedMutexState;

class NamedMutex {
 public:
  // Creates the mutex under `name` (owned by the calling thread when
  // initially_owned), replacing a leftover of an earlier creator. nullptr with
  // last_error() on failure. The creator's destructor removes the name.
  static std::unique_ptr<NamedMutex> create(std::string_view name, bool initially_owned);
  // Opens an existing mutex; nullptr and last_error() 2 when it is missing.
  static std::unique_ptr<NamedMutex> open(std::string_view name);

  ~NamedMutex();
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

  // Blocks until the calling thread owns the mutex or timeout_ms ran out.
  // signaled: owned; abandoned: owned, and the previous holder (thread or
  // process) ended without releasing it; timeout: not owned; failed: not
  // owned, last_error() set. kWaitForever: no limit.
  WaitResult wait(int timeout_ms);
  // Gives up one level of ownership. false (last_error() 288) when the
  // calling thread does not own the mutex. Never blocks.
  bool release();

 private:
  NamedMutex(NamedMutexState* state, std::string path, bool owner, std::uint64_t inode);
  NamedMutexState* state_;
  std::string path_;
  bool owner_;
  std::uint64_t inode_;
};

}  // namespace platform
