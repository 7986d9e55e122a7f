#include "support/temp_dir.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>

namespace kxtest {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kxtest-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

// The process id and a counter keep the namespaces of one run apart; the
// random part keeps them apart from the leftovers of an earlier run that was
// killed before it could remove its objects (its process id may come again).
std::string unique_namespace() {
  static std::atomic<int> counter{0};
  static const unsigned run = std::random_device{}();
  char text[64];
  std::snprintf(text, sizeof text, "kxtest%d_%08x_%d_", static_cast<int>(getpid()), run, counter++);
  return text;
}

}  // namespace kxtest
