// A lock that lives inside memory shared between processes (a section that
// another object created), for the protocols that keep their state there:
// the simulator's fast channel. Like a system mutex it belongs to a thread,
// and a holder that ended without releasing leaves it "abandoned", never
// locked for ever. The uncontended wait and release touch only the lock's
// own memory (no system call, and under Wine no round trip to its server).
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "platform/wait_result.h"

namespace platform {

struct SharedLockState;

// Bytes of shared memory a lock takes (64-byte aligned, zero-filled before
// create()).
inline constexpr std::size_t kSharedLockSize = 128;

class SharedLock {
 public:
  // Sets up the lock in `storage` (kSharedLockSize bytes) for the creator of
  // the shared memory; `name` names the objects that sleepers and holders
  // need beside it (namespaced like every named object). nullptr with
  // last_error() on failure.
  static std::unique_ptr<SharedLock> create(void* storage, std::string_view name);
  // Uses the lock that create() set up in `storage` (another process's
  // mapping of the same memory). nullptr with last_error() (6 when the
  // storage holds no lock).
  static std::unique_ptr<SharedLock> open(void* storage, std::string_view name);

  ~SharedLock();
  SharedLock(const SharedLock&) = delete;
  SharedLock& operator=(const SharedLock&) = delete;

  // Blocks until the calling thread holds the lock or timeout_ms ran out.
  // signaled: held; abandoned: held, and the previous holder ended without
  // releasing; timeout: not held; failed: not held, last_error() set. The
  // holder may wait again; each wait needs its release.
  WaitResult wait(int timeout_ms);
  // Gives up one level of holding; false (last_error() 288) when the calling thread does
  // not hold it. Never blocks.
  bool release();

 private:
  explicit SharedLock(SharedLockState* state) : state_(state) {}
  SharedLockState* state_;
};

}  // namespace platform
