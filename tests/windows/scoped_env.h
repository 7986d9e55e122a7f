// Sets an environment variable for the life of the object, for this process
// and the children it starts; the old value comes back afterwards.
#pragma once

#include <cstdlib>
#include <string>

namespace wintest {

class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    _putenv_s(name, value.c_str());
  }
  ~ScopedEnv() { _putenv_s(name_.c_str(), had_ ? old_.c_str() : ""); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::string old_;
  bool had_ = false;
};

}  // namespace wintest
