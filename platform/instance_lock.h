// A claim that only one process of this user holds at a time, for a server
// that must run once per namespace (the shared-memory simulator). The claim
// goes with the process: one that crashed never blocks the next.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

class InstanceLock {
 public:
  // Takes the claim on namespaced(name). nullptr when another live process
  // holds it (`held_elsewhere` true) or the claim cannot be made (false, a
  // message in `error`).
  static std::unique_ptr<InstanceLock> acquire(std::string_view name, bool& held_elsewhere,
                                               std::string& error);
  // Gives the claim up.
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

 private:
  InstanceLock(std::string path, std::intptr_t native) : path_(std::move(path)), native_(native) {}
  std::string path_;
  std::intptr_t native_;  // the system's descriptor or handle of the claim
};

}  // namespace platform
