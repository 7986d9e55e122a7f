/*
 * Shares a robust recursive mutex between processes through a file that every NamedMutex of the
 * same name maps. create builds and initialises the mutex before the file is published, and open
 * maps an existing one after checking its size and magic. Waits go through wait_robust_mutex, so a
 * holder's death shows up as abandoned. The creator unlinks the name on destruction if it still
 * names its inode.
 */
#include "platform/named_mutex.h"

#include <new>

#include "platform/last_error.h"
#include "platform/object_names.h"
#include "platform/posix/robust_mutex.h"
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

}  // namespace

NamedMutex::NamedMutex(NamedMutexState* state, std::string path, bool owner, std::uint64_t inode)
    : state_(state), path_(std::move(path)), owner_(owner), inode_(inode) {}

std::unique_ptr<NamedMutex> NamedMutex::create(std::string_view name, bool initially_owned) {
  if (!detail::prepare_object_folder()) return nullptr;
  std::string path = shared_object_path(kKind, name);
  const detail::SharedMapping mapping =
      detail::create_shared_file(path, sizeof(NamedMutexState), [](void* data) {
        // Value-initialising zeroes the block first; if initialize_robust_mutex fails,
        // create_shared_file discards the temporary file.
        auto* state = new (data) NamedMutexState{};
        state->magic = NamedMutexState::kMagic;
        return posix::initialize_robust_mutex(&state->mutex);
      });
  if (mapping.data == nullptr) return nullptr;
  auto mutex = std::unique_ptr<NamedMutex>(new NamedMutex(
      static_cast<NamedMutexState*>(mapping.data), std::move(path), true, mapping.inode));
  // A zero timeout makes this a single try-lock by the creating thread.
  if (initially_owned) mutex->wait(0);
  return mutex;
}

std::unique_ptr<NamedMutex> NamedMutex::open(std::string_view name) {
  std::string path = shared_object_path(kKind, name);
  const detail::SharedMapping mapping = detail::open_shared_file(path, sizeof(NamedMutexState));
  if (mapping.data == nullptr) return nullptr;
  auto* state = static_cast<NamedMutexState*>(mapping.data);
  // An existing file of another kind or size is refused with kErrorInvalidHandle instead of being
  // used as a mutex.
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
  return posix::wait_robust_mutex(&state_->mutex, timeout_ms);
}

bool NamedMutex::release() {
  // A recursive mutex reports an error when the calling thread does not hold it; any unlock
  // failure is reported as kErrorNotOwner. Each successful call undoes one take.
  if (pthread_mutex_unlock(&state_->mutex) != 0) {
    set_last_error(kErrorNotOwner);
    return false;
  }
  return true;
}

}  // namespace platform
