// Placeholder until the shared-memory simulator client lands: no simulator
// is ever reachable.
#include "sys/simulator_transport.h"

#include "dedoda.h"

namespace kx::sys {

SimulatorConnection* simulator_open(int, int) { return nullptr; }
void simulator_close(SimulatorConnection*) {}
int simulator_io_control(SimulatorConnection*, void*) { return 26; }
int simulator_post(SimulatorConnection*, void*) { return 26; }
int simulator_transfer(SimulatorConnection*, bool, void*, std::uint32_t,
                       std::uint32_t, std::uint32_t) {
  return 26;
}

}  // namespace kx::sys
