#include "platform/posix/robust_mutex.h"

#include <time.h>

#include <cerrno>

#include "platform/last_error.h"
#include "platform/wait_policy.h"

namespace platform::posix {
namespace {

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

bool initialize_robust_mutex(pthread_mutex_t* mutex) {
  pthread_mutexattr_t attributes;
  if (pthread_mutexattr_init(&attributes) != 0) return false;
  const bool ok = pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED) == 0 &&
                  pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST) == 0 &&
                  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE) == 0 &&
                  pthread_mutex_init(mutex, &attributes) == 0;
  pthread_mutexattr_destroy(&attributes);
  return ok;
}

WaitResult wait_robust_mutex(pthread_mutex_t* mutex, int timeout_ms) {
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

}  // namespace platform::posix
