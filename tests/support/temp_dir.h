// A private temporary folder for one test, removed with everything in it.
#pragma once

#include <string>

namespace kxtest {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A name unique to this process and call, for KX_SIM_NAMESPACE.
std::string unique_namespace();

}  // namespace kxtest
