// CPU-bound processes running beside a measurement, as a busy machine has
// them: each one a busy loop that never sleeps. They are killed when the
// object goes away (and die with the benchmark if it is killed).
#pragma once

#include <sys/types.h>

#include <vector>

namespace bench {

class BusyLoad {
 public:
  explicit BusyLoad(int processes);
  ~BusyLoad();
  BusyLoad(const BusyLoad&) = delete;
  BusyLoad& operator=(const BusyLoad&) = delete;
  int count() const { return static_cast<int>(pids_.size()); }

 private:
  std::vector<pid_t> pids_;
};

}  // namespace bench
