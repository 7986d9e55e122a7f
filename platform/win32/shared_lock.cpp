// Windows: the lock is an owner word in the caller's shared memory, with an
// auto-reset system event beside it for the waiters that sleep.
//
// The owner word holds the owning thread (process id and thread id); an
// uncontended wait and release change only the word and make no system call
// (under Wine no round trip to its server per message). A contended wait
// spins briefly, then sleeps on the event with the flag-and-recheck
// protocol: the waiter counts itself in `sleepers` and tries the word again
// before it sleeps; the releaser clears the word and signals only when it
// sees a sleeper.
//
// "Abandoned": every thread that takes such a lock first holds a system
// mutex of its own, named after its process and thread id, for as long as it
// lives. When it ends, the system marks that mutex abandoned (WAIT_ABANDONED)
// or, once its process ended, removes the name. A waiter that finds the owner
// word held looks at the holder's mutex now and then (system calls, only on
// the contended path): abandoned or gone means the holder ended without
// releasing, and the waiter takes the word over with the "abandoned" result.
#include "platform/shared_lock.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "platform/last_error.h"
#include "platform/object_names.h"
#include "platform/wait_policy.h"
#include "platform/win32/native.h"

namespace platform {
namespace {

struct SharedLockWord {
  static constexpr std::uint32_t kMagic = 0x4B58534C;  // "KXSL"
  std::atomic<std::uint32_t> magic;
  std::uint32_t depth;                           // touched by the owner only
  std::atomic<std::uint32_t> sleepers;           // waiters that may sleep on the event
  alignas(64) std::atomic<std::uint64_t> owner;  // process id << 32 | thread id; 0 free
};
static_assert(sizeof(SharedLockWord) <= kSharedLockSize);
static_assert(std::atomic<std::uint64_t>::is_always_lock_free);

// How often a sleeping waiter looks whether the holder still lives.
constexpr int kHolderCheckSliceMs = 50;

constexpr const char* kKind = "lock-wake";

std::uint64_t owner_word(std::uint32_t pid, std::uint32_t tid) {
  return static_cast<std::uint64_t>(pid) << 32 | tid;
}

std::string holder_name(std::uint64_t owner) {
  char name[64];
  std::snprintf(name, sizeof name, "kx-holder-%u-%u", static_cast<unsigned>(owner >> 32),
                static_cast<unsigned>(owner & 0xffffffffu));
  return name;
}

// The calling thread's holder mutex, made and taken on its first use.
thread_local HANDLE t_holder = nullptr;

bool hold_own_holder_mutex() {
  if (t_holder != nullptr) return true;
  const std::string name = holder_name(owner_word(GetCurrentProcessId(), GetCurrentThreadId()));
  HANDLE holder = CreateMutexA(static_cast<SECURITY_ATTRIBUTES*>(win32::owner_only_attributes()),
                               TRUE, name.c_str());
  if (holder == nullptr) return false;
  // A name left by an ended thread with our ids, kept alive by a waiter's
  // look: the initial ownership was not granted, so take it now.
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    const DWORD taken = WaitForSingleObject(holder, 1000);
    if (taken != WAIT_OBJECT_0 && taken != WAIT_ABANDONED) {
      CloseHandle(holder);
      return false;
    }
  }
  t_holder = holder;
  return true;
}

// False once the thread of `owner` has ended.
bool holder_alive(std::uint64_t owner) {
  HANDLE holder = OpenMutexA(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, holder_name(owner).c_str());
  if (holder == nullptr) return GetLastError() != ERROR_FILE_NOT_FOUND;
  const DWORD seen = WaitForSingleObject(holder, 0);
  // Taken by this look (abandoned, or never held): give it back.
  if (seen == WAIT_ABANDONED || seen == WAIT_OBJECT_0) ReleaseMutex(holder);
  CloseHandle(holder);
  return seen == WAIT_TIMEOUT;
}

}  // namespace

struct SharedLockState {
  SharedLockWord* shared = nullptr;
  HANDLE wake = nullptr;
};

std::unique_ptr<SharedLock> SharedLock::create(void* storage, std::string_view name) {
  auto* shared = static_cast<SharedLockWord*>(storage);
  shared->magic.store(0, std::memory_order_relaxed);
  shared->owner.store(0, std::memory_order_relaxed);
  shared->depth = 0;
  shared->sleepers.store(0, std::memory_order_relaxed);
  HANDLE wake = CreateEventA(static_cast<SECURITY_ATTRIBUTES*>(win32::owner_only_attributes()),
                             FALSE, FALSE, shared_object_path(kKind, name).c_str());
  if (wake == nullptr) {
    win32::keep_system_error();
    return nullptr;
  }
  shared->magic.store(SharedLockWord::kMagic, std::memory_order_release);
  return std::unique_ptr<SharedLock>(new SharedLock(new SharedLockState{shared, wake}));
}

std::unique_ptr<SharedLock> SharedLock::open(void* storage, std::string_view name) {
  auto* shared = static_cast<SharedLockWord*>(storage);
  if (shared->magic.load(std::memory_order_acquire) != SharedLockWord::kMagic) {
    set_last_error(kErrorInvalidHandle);
    return nullptr;
  }
  HANDLE wake =
      OpenEventA(EVENT_MODIFY_STATE | SYNCHRONIZE, FALSE, shared_object_path(kKind, name).c_str());
  if (wake == nullptr) {
    win32::keep_system_error();
    return nullptr;
  }
  return std::unique_ptr<SharedLock>(new SharedLock(new SharedLockState{shared, wake}));
}

SharedLock::~SharedLock() {
  CloseHandle(state_->wake);
  delete state_;
}

WaitResult SharedLock::wait(int timeout_ms) {
  SharedLockWord* shared = state_->shared;
  const std::uint64_t me = owner_word(GetCurrentProcessId(), GetCurrentThreadId());
  if (shared->owner.load(std::memory_order_relaxed) == me) {
    ++shared->depth;
    return WaitResult::signaled;
  }
  // Before the word can name us, our holder mutex must exist: a waiter that
  // found none would take us for ended.
  if (!hold_own_holder_mutex()) {
    win32::keep_system_error();
    return WaitResult::failed;
  }
  auto try_take = [&] {
    std::uint64_t expected = 0;
    if (shared->owner.load(std::memory_order_relaxed) != 0 ||
        !shared->owner.compare_exchange_strong(expected, me, std::memory_order_acquire)) {
      return false;
    }
    shared->depth = 1;
    return true;
  };
  // Takes the word from a holder that ended; true when it did.
  auto take_abandoned = [&] {
    std::uint64_t holder = shared->owner.load(std::memory_order_acquire);
    if (holder == 0 || holder == me || holder_alive(holder)) return false;
    if (!shared->owner.compare_exchange_strong(holder, me, std::memory_order_acquire)) return false;
    shared->depth = 1;
    return true;
  };
  if (try_take()) return WaitResult::signaled;
  if (timeout_ms == 0) return take_abandoned() ? WaitResult::abandoned : WaitResult::timeout;
  if (detail::spin_until(try_take)) return WaitResult::signaled;

  const bool forever = timeout_ms < 0;
  const std::uint64_t deadline = detail::deadline_after(timeout_ms);
  for (;;) {
    shared->sleepers.fetch_add(1, std::memory_order_seq_cst);
    if (try_take()) {
      shared->sleepers.fetch_sub(1, std::memory_order_seq_cst);
      return WaitResult::signaled;
    }
    const int left = detail::remaining_ms(deadline, forever);
    const int slice = left < 0 || left > kHolderCheckSliceMs ? kHolderCheckSliceMs : left;
    const DWORD woke =
        left == 0 ? WAIT_TIMEOUT : WaitForSingleObject(state_->wake, static_cast<DWORD>(slice));
    shared->sleepers.fetch_sub(1, std::memory_order_seq_cst);
    if (woke == WAIT_FAILED) {
      win32::keep_system_error();
      return WaitResult::failed;
    }
    if (try_take()) return WaitResult::signaled;
    // A holder that ended never wakes us, so only a slice that ran out asks
    // whether the holder still lives (three calls, and under Wine three
    // round trips to its server); a wake-up came from a release, and the
    // word's new holder is running.
    if (woke == WAIT_TIMEOUT && take_abandoned()) return WaitResult::abandoned;
    if (left == 0) return WaitResult::timeout;
  }
}

bool SharedLock::release() {
  SharedLockWord* shared = state_->shared;
  const std::uint64_t me = owner_word(GetCurrentProcessId(), GetCurrentThreadId());
  if (shared->owner.load(std::memory_order_relaxed) != me) {
    set_last_error(kErrorNotOwner);
    return false;
  }
  if (--shared->depth > 0) return true;
  shared->owner.store(0, std::memory_order_seq_cst);
  if (shared->sleepers.load(std::memory_order_seq_cst) != 0) SetEvent(state_->wake);
  return true;
}

}  // namespace platform
