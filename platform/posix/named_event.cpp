/*
 * Shares an event between processes as a small state block in a file. create builds that file
 * under a temporary name before it gets its public name, and open maps an existing one after
 * checking its size and magic. Set, reset and both waits act on the atomic word through the
 * event_word helpers. Only the creating object removes the name, and only while the name still
 * points to the same inode.
 */
#include "platform/named_event.h"

#include <atomic>
#include <new>

#include "platform/event_word.h"
#include "platform/last_error.h"
#include "platform/object_names.h"
#include "platform/shared_file.h"

namespace platform {

// Every process that maps the file sees this layout; open refuses a mapping whose size or magic
// differs.
struct NamedEventState {
  static constexpr std::uint32_t kMagic = 0x4B584556;  // "KXEV"
  std::uint32_t magic;
  std::uint32_t manual_reset;
  std::atomic<std::uint32_t> word;
  std::atomic<std::int32_t> waiter_processor;  // where the last wait spun
};
// Atomics in shared memory must be lock-free to work across processes.
static_assert(std::atomic<std::int32_t>::is_always_lock_free);
static_assert(std::atomic<std::uint32_t>::is_always_lock_free);

namespace {

constexpr const char* kKind = "event";

detail::SharedMapping mapping_of(NamedEventState* state, std::uint64_t inode) {
  return detail::SharedMapping{state, sizeof(NamedEventState), inode};
}

}  // namespace

NamedEvent::NamedEvent(NamedEventState* state, std::string path, bool owner, std::uint64_t inode)
    : state_(state), path_(std::move(path)), owner_(owner), inode_(inode) {}

std::unique_ptr<NamedEvent> NamedEvent::create(std::string_view name, bool manual_reset,
                                               bool initially_set) {
  if (!detail::prepare_object_folder()) return nullptr;
  std::string path = shared_object_path(kKind, name);
  const detail::SharedMapping mapping =
      detail::create_shared_file(path, sizeof(NamedEventState), [&](void* data) {
        // The state is built in the fresh mapping before the file gets its public name, so openers
        // never see it half-initialised.
        auto* state =
            new (data) NamedEventState{NamedEventState::kMagic, manual_reset ? 1u : 0u, {}, {}};
        state->waiter_processor.store(-1);
        state->word.store(initially_set ? detail::kEventSet : detail::kEventReset);
        return true;
      });
  if (mapping.data == nullptr) return nullptr;
  return std::unique_ptr<NamedEvent>(new NamedEvent(static_cast<NamedEventState*>(mapping.data),
                                                    std::move(path), true, mapping.inode));
}

std::unique_ptr<NamedEvent> NamedEvent::open(std::string_view name) {
  std::string path = shared_object_path(kKind, name);
  const detail::SharedMapping mapping = detail::open_shared_file(path, sizeof(NamedEventState));
  if (mapping.data == nullptr) return nullptr;
  auto* state = static_cast<NamedEventState*>(mapping.data);
  if (mapping.size != sizeof(NamedEventState) || state->magic != NamedEventState::kMagic) {
    detail::unmap_shared(mapping);
    set_last_error(kErrorInvalidHandle);
    return nullptr;
  }
  return std::unique_ptr<NamedEvent>(new NamedEvent(state, std::move(path), false, mapping.inode));
}

NamedEvent::~NamedEvent() {
  // Only the creator unlinks, and remove_shared_file skips the unlink if the path now names
  // another inode, so a newer event under the same name survives.
  if (owner_) detail::remove_shared_file(path_, inode_);
  detail::unmap_shared(mapping_of(state_, inode_));
}

void NamedEvent::set() { detail::event_set(&state_->word, true); }

void NamedEvent::reset() { detail::event_reset(&state_->word); }

WaitResult NamedEvent::wait(int timeout_ms) {
  const detail::ProcessorNotes notes{&state_->waiter_processor, nullptr};
  return detail::event_wait(&state_->word, timeout_ms, true, state_->manual_reset != 0, notes);
}

// Also passes the waiter_processor slot of setter_waits_on to event_wait, next to this event's own
// slot.
WaitResult NamedEvent::wait(int timeout_ms, const NamedEvent& setter_waits_on) {
  const detail::ProcessorNotes notes{&state_->waiter_processor,
                                     &setter_waits_on.state_->waiter_processor};
  return detail::event_wait(&state_->word, timeout_ms, true, state_->manual_reset != 0, notes);
}

}  // namespace platform
