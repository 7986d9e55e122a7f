// Round trip of kx_query through orvixsim's device front, against the
// shared-memory floor measured in the same run (two processes, two atomic
// words, both sides spinning).
//
// A third figure sends the same query record with a bare device I/O control
// to a second board, so the library's own share shows as the difference.
// Prints nanoseconds per round trip (median of several rounds) and the
// ratio query / floor.
//
//   query_roundtrip [requests-per-round] [rounds]
//
// orvixsim is taken from ORVIXSIM_PATH, else from the build tree.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "dedoda.h"
#include "platform/device.h"
#include "protocol/driver_records.h"
#include "query_rounds.h"
#include "shared_memory_floor.h"
#include "support/sim_process.h"

namespace {

using bench::Clock;
using bench::ns_per;

double query_round(kx_handle* kx, long requests) {
  return bench::query_round(kx, requests, "query_roundtrip");
}

// kx_query through the device front, as a ratio to the floor.
constexpr double kQueryTarget = 3.0;

double raw_round(platform::Device* device, long requests) {
  kx::wire::morvantex_query query{};
  const auto start = Clock::now();
  for (long i = 0; i < requests; ++i) {
    query.header.size = sizeof query;
    query.header.magic = kx::wire::kRecordMagic;
    query.header.code = KX_QUERY_REQUEST;
    query.query = KX_QUERY_DEVTYPE;
    if (!platform::device_io_control(device, kx::wire::kIoControlRequest, &query, sizeof query,
                                     sizeof query, nullptr, nullptr) ||
        query.value != KX_DEVTYPE_ORVIX) {
      std::fprintf(stderr, "query_roundtrip: device request failed\n");
      std::exit(1);
    }
  }
  return ns_per(Clock::now() - start, requests);
}

}  // namespace

int main(int argc, char** argv) {
  const long requests = argc > 1 ? std::atol(argv[1]) : 200000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
  if (requests <= 0 || rounds <= 0) {
    std::fprintf(stderr, "usage: query_roundtrip [requests-per-round] [rounds]\n");
    return 2;
  }
  setenv("ORVIXSIM_PATH", ORVIXSIM_BUILD_PATH, 0);

  kxtest::SimOptions options;
  options.device_front = true;
  options.boards = {"serial=1", "serial=2"};
  kxtest::SimProcess sim(options);
  if (!sim.ready()) {
    std::fprintf(stderr, "query_roundtrip: orvixsim did not start\n");
    return 1;
  }
  kx_handle* kx = kx_open("PCI");
  if (kx == nullptr) {
    std::fprintf(stderr, "query_roundtrip: kx_open failed\n");
    return 1;
  }

  platform::Device* raw = platform::device_open("\\\\.\\QMXDriver1");
  if (raw == nullptr) {
    std::fprintf(stderr, "query_roundtrip: second board did not open\n");
    return 1;
  }

  std::vector<double> floor_ns;
  std::vector<double> raw_ns;
  std::vector<double> query_ns;
  raw_round(raw, requests / 10);
  query_round(kx, requests / 10);
  for (int round = 0; round < rounds; ++round) {
    floor_ns.push_back(bench::shared_memory_floor_rounds(requests, 1).at(0));
    raw_ns.push_back(raw_round(raw, requests));
    query_ns.push_back(query_round(kx, requests));
  }
  platform::device_close(raw);
  kx_close(kx);

  const double floor_median = bench::median(floor_ns);
  const double raw_median = bench::median(raw_ns);
  const double query_median = bench::median(query_ns);
  std::printf("requests per round: %ld, rounds: %d\n", requests, rounds);
  std::printf("floor (shared memory):      %9.1f ns per round trip\n", floor_median);
  std::printf("bare device I/O control:    %9.1f ns per round trip\n", raw_median);
  std::printf("kx_query (device front):    %9.1f ns per round trip\n", query_median);
  const double ratio = query_median / floor_median;
  std::printf("ratio kx_query / floor: %.2f (target: at most %.1f)\n", ratio, kQueryTarget);
  std::printf("ratio kx_query / bare device: %.2f\n", query_median / raw_median);
  const bool met = ratio <= kQueryTarget;
  std::printf("%s\n", met ? "target met" : "target NOT met");
  return met ? 0 : 2;
}
