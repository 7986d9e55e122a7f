// Sleeping on a 32-bit word that lives in memory shared between processes,
// for protocols that keep their whole state in such words (the simulator's
// fast channel). The state, and the flag that tells whether somebody may
// sleep, belong to the caller; this object only puts a thread to sleep and
// wakes it. Linux sleeps on the word itself (a futex, so nothing is created
// for it); Windows on an auto-reset event named after the object.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

class WordWake {
 public:
  // The side that creates the shared memory creates the wake-up too, under
  // `name` (namespaced like every named object, for its owner only). nullptr
  // with last_error() on failure.
  static std::unique_ptr<WordWake> create(std::string_view name);
  // Opens the wake-up that the creator made; nullptr and last_error() 2 when
  // it is missing.
  static std::unique_ptr<WordWake> open(std::string_view name);

  ~WordWake();
  WordWake(const WordWake&) = delete;
  WordWake& operator=(const WordWake&) = delete;

  // Sleeps while *word == expected, at most timeout_ms (negative: no
  // limit). Returns on a wake-up, at the limit, spuriously, or at once when
  // the word differs: the caller looks at its condition again.
  void sleep(std::atomic<std::uint32_t>* word, std::uint32_t expected, int timeout_ms);
  // Wakes the sleepers of `word`. Call it after changing the word, when the
  // caller's flag says that somebody may sleep. Never blocks.
  void wake(std::atomic<std::uint32_t>* word);

 private:
#ifdef _WIN32
  explicit WordWake(void* handle) : handle_(handle) {}
  void* handle_;  // the auto-reset event
#else
  WordWake() = default;  // the futex is the shared word itself
#endif
};

}  // namespace platform
