// Linux: a futex on the shared word itself; nothing to create or open.
#include "platform/word_wake.h"

#include "platform/wait_policy.h"

namespace platform {

std::unique_ptr<WordWake> WordWake::create(std::string_view) {
  return std::unique_ptr<WordWake>(new WordWake());
}

std::unique_ptr<WordWake> WordWake::open(std::string_view) {
  return std::unique_ptr<WordWake>(new WordWake());
}

WordWake::~WordWake() = default;

void WordWake::sleep(std::atomic<std::uint32_t>* word, std::uint32_t expected, int timeout_ms) {
  detail::sleep_on_word(word, expected, timeout_ms, true);
}

void WordWake::wake(std::atomic<std::uint32_t>* word) {
  detail::wake_word(word, detail::kWakeAll, true);
}

}  // namespace platform
