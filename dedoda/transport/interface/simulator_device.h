// The shared-memory simulator as a transport: one connection per process
// (transport/interface/simulator_transport.h) behind the device calls.
#pragma once

#include "transport/transport.h"

namespace kx::sys {

struct SimulatorConnection;

// Connects to the simulator that a device path reaches (simulator_index_of),
// unless this process holds a simulator connection already: a second one
// could not be told apart from the first. nullptr when the path reaches no
// simulator or none answers; the last error is then left to the caller.
Transport* open_simulator_device(const char* path);

// The simulator connection behind `transport`, or nullptr when it is not
// the simulator.
SimulatorConnection* simulator_connection_of(Transport* transport);

// The simulator index that a device path reaches: the number after
// "QMXDriver" (atoi), -1 when an "X" follows; false when the path does not
// contain "QMXDriver".
bool simulator_index_of(const char* path, int* index);

}  // namespace kx::sys
