// Placeholder until the shared-memory simulator front lands.
#include "orvixsim/simulator_front.h"

#include <cstdio>

namespace orvixsim {

int run_simulator_front(board::Board&) {
  std::fputs("orvixsim: the shared-memory simulator is not built yet\n", stderr);
  return 1;
}

}  // namespace orvixsim
