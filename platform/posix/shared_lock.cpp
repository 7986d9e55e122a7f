// Linux: a robust, process-shared pthread mutex placed in the caller's
// shared memory; the kernel reports a holder that died (abandoned).
#include "platform/shared_lock.h"

#include <atomic>
#include <cstdint>
#include <new>

#include "platform/last_error.h"
#include "platform/posix/robust_mutex.h"

namespace platform {

struct SharedLockState {
  static constexpr std::uint32_t kMagic = 0x4B58534C;  // "KXSL"
  std::atomic<std::uint32_t> magic;
  pthread_mutex_t mutex;
};
static_assert(sizeof(SharedLockState) <= kSharedLockSize);

std::unique_ptr<SharedLock> SharedLock::create(void* storage, std::string_view) {
  auto* state = new (storage) SharedLockState{};
  if (!posix::initialize_robust_mutex(&state->mutex)) {
    set_last_error(kErrorInvalidHandle);
    return nullptr;
  }
  state->magic.store(SharedLockState::kMagic, std::memory_order_release);
  return std::unique_ptr<SharedLock>(new SharedLock(state));
}

std::unique_ptr<SharedLock> SharedLock::open(void* storage, std::string_view) {
  auto* state = static_cast<SharedLockState*>(storage);
  if (state->magic.load(std::memory_order_acquire) != SharedLockState::kMagic) {
    set_last_error(kErrorInvalidHandle);
    return nullptr;
  }
  return std::unique_ptr<SharedLock>(new SharedLock(state));
}

// The memory belongs to the section; nothing to free.
SharedLock::~SharedLock() = default;

WaitResult SharedLock::wait(int timeout_ms) {
  return posix::wait_robust_mutex(&state_->mutex, timeout_ms);
}

bool SharedLock::release() {
  if (pthread_mutex_unlock(&state_->mutex) != 0) {
    set_last_error(kErrorNotOwner);
    return false;
  }
  return true;
}

}  // namespace platform
