#include "platform/named_mutex.h"

#include <pthread.h>
#include <time.h>

#include <cerrno>
#include <new>

#include "platform/wait_policy.h"
#include "platform/last_error.h"
#include "platform/object_names.h"
#include "platform/shared_file.h"

namespace platform {

// A robust, process-shared, recursive mutex: robust so that the kernel marks
// it when its holder dies (the next taker sees EOWNERDEAD: "abandoned"),
// recursive so that the owning thread may take it again.
struct NamedMutexState {
  static constexpr std::uint32_t kMagic = 0x4B584D58;  // "KXMX"
  std::uint32_t magic;
  pthread_mutex_t mutex;
};

namespace {

constexpr const char* kKind = "mutex";

bool initialize_mutex(pthread_mutex_t* mutex) {
  pthread_mutexattr_t attributes;
  if (pthread_mutexattr_init(&attributes) != 0) return false;
  const bool ok = pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED) == 0 &&
                  pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST) == 0 &&
                  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE) == 0 &&
                  pthread_mutex_init(mutex, &attributes) == 0;
  pthread_mutexattr_destroy(&attributes);
  return ok;
}

// Maps the result of a lock call to the wait's result.
WaitResult lock_result(pthread_mutex_t* mutex, int result) {
  switch (result) {
    case 0:
      return WaitResult::signaled;
    case EOWNERDEAD:
      // The holder died: we own it now; make it usable again for everyone.
      pthread_mutex_consistent(mutex);
      return WaitResult::abandoned;
    case EBUSY:
    case ETIMEDOUT:
      return WaitResult::timeout;
    case EAGAIN:  // recursion limit
      set_last_error(kErrorNotEnoughMemory);
      return WaitResult::failed;
    default:
      set_last_error(kErrorInvalidHandle);
      return WaitResult::failed;
  }
}

}  // namespace

NamedMutex::NamedMutex(NamedMutexState* state, std::string path, bool owner, std::uint64_t inode)
    : state_(state), path_(std::move(path)), owner_(owner), inode_(inode) {}

std::unique_ptr<NamedMutex> NamedMutex::create(std::string_view name, bool initially_owned) {
  std::string path = shared_object_path(kKind, name);
  const detail::SharedMapping mapping =
      detail::create_shared_file(path, sizeof(NamedMutexState), [](void* data) {
        auto* state = new (data) NamedMutexState{};
        state->magic = NamedMutexState::kMagic;
        return initialize_mutex(&state->mutex);
      });
  if (mapping.data == nullptr) return nullptr;
  auto mutex = std::unique_ptr<NamedMutex>(
      new NamedMutex(static_cast<NamedMutexState*>(mapping.data), std::move(path), true, mapping.inode));
  if (initially_owned) mutex->wait(0);
  return mutex;
}

std::unique_ptr<NamedMutex> NamedMutex::open(std::string_view name) {
  std::string path = shared_object_path(kKind, name);
  const detail::SharedMapping mapping = detail::open_shared_file(path, sizeof(NamedMutexState));
  if (mapping.data == nullptr) return nullptr;
  auto* state = static_cast<NamedMutexState*>(mapping.data);
  if (mapping.size != sizeof(NamedMutexState) || state->magic != NamedMutexState::kMagic) {
    detail::unmap_shared(mapping);
    set_last_error(kErrorInvalidHandle);
    return nullptr;
  }
  return std::unique_ptr<NamedMutex>(new NamedMutex(state, std::move(path), false, mapping.inode));
}

NamedMutex::~NamedMutex() {
  if (owner_) detail::remove_shared_file(path_, inode_);
  detail::unmap_shared(detail::SharedMapping{state_, sizeof(NamedMutexState), inode_});
}

WaitResult NamedMutex::wait(int timeout_ms) {
  pthread_mutex_t* mutex = &state_->mutex;
  int result = pthread_mutex_trylock(mutex);
  if (result != EBUSY || timeout_ms == 0) return lock_result(mutex, result);
  // Spin on plain loads of the lock word (glibc's) and try to take it only
  // when it looks free: a failing try writes the line and slows the holder.
  const volatile int* word = &mutex->__data.__lock;
  if (detail::spin_until([&] {
        if (*word != 0) return false;
        result = pthread_mutex_trylock(mutex);
        return result != EBUSY;
      })) {
    return lock_result(mutex, result);
  }
  if (timeout_ms < 0) return lock_result(mutex, pthread_mutex_lock(mutex));
  timespec deadline{};
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += timeout_ms / 1000;
  deadline.tv_nsec += static_cast<long>(timeout_ms % 1000) * 1000000L;
  if (deadline.tv_nsec >= 1000000000L) {
    deadline.tv_sec += 1;
    deadline.tv_nsec -= 1000000000L;
  }
  return lock_result(mutex, pthread_mutex_clocklock(mutex, CLOCK_MONOTONIC, &deadline));
}

bool NamedMutex::release() {
  if (pthread_mutex_unlock(&state_->mutex) != 0) {
    set_last_error(kErrorNotOwner);
    return false;
  }
  return true;
}

}  // namespace platform
