// Requests through orvixsim's shared-memory simulator, against the
// shared-memory floor measured in the same run (two processes, two atomic
// words, both sides spinning).
//
//   1. kx_query round trip: nanoseconds per call (median of several rounds)
//      and the ratio to the floor (target: at most 2.5).
//   2. One whole flash region read back word by word as the updater does
//      (1,048,560 debug requests, sub-command 61): total time, against
//      3 x floor x count.
//   3. The best of many short rounds of the floor, of kx_query and of flash
//      word reads: on a busy machine (two processors shared with other work)
//      the long rounds mostly measure the scheduler, the best short round
//      what the path itself costs while both sides run.
//
//   simulator_roundtrip [--interface] [queries-per-round] [rounds] [read-back-words]
//
// The last line says "targets met" (exit status 0) or "targets NOT met"
// (exit status 2) for the targets of 1 and 2; with --interface there are
// none.
//
// read-back-words defaults to the whole region (1,048,560). --interface
// leaves our extension aside and speaks the simulator interface alone (the
// named events and mutex), as a client of another maker does: the cost of
// one message there.
//
// orvixsim is taken from ORVIXSIM_PATH, else from the build tree.
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "dedoda.h"
#include "transport/interface/simulator_limits.h"
#include "query_rounds.h"
#include "shared_memory_floor.h"
#include "support/sim_process.h"
#include "protocol/driver_records.h"

namespace {

using bench::Clock;
using bench::ns_per;

double query_round(kx_handle* kx, long requests) {
  return bench::query_round(kx, requests, "simulator_roundtrip");
}

// Reads region 1 back one word per request, as the updater's verification.
// `first_word` lets short rounds start anywhere in the region.
double read_back_region(kx_handle* kx, long words, long first_word = 0) {
  constexpr std::uint32_t kRegion = 1;
  const std::uint32_t base = kRegion * kx::wire::kFlashRegionSize;
  const auto length = static_cast<std::uint32_t>(first_word + words) * 4u;
  const auto start = Clock::now();
  for (auto offset = static_cast<std::uint32_t>(first_word) * 4u; offset < length; offset += 4) {
    kx::wire::morvantex_debug_flash_read record{};
    record.header.size = sizeof record;
    record.header.magic = kx::wire::kRecordMagic;
    record.subcommand = kx::wire::kDebugReadFlash;
    record.offset = base + offset;
    if (kx_driver_request(kx, KX_DEBUG_REQUEST, &record) != KX_OK) {
      std::fprintf(stderr, "simulator_roundtrip: flash read failed at %u\n", offset);
      std::exit(1);
    }
  }
  return static_cast<double>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count());
}

}  // namespace

// Targets of the fast channel, as ratios to the floor.
constexpr double kQueryTarget = 2.5;
constexpr double kReadBackTarget = 3.0;

int main(int argc, char** argv) {
  const bool interface_only = argc > 1 && std::strcmp(argv[1], "--interface") == 0;
  if (interface_only) {
    kx::sys::simulator_set_extension_enabled(false);
    --argc;
    ++argv;
  }
  const long requests = argc > 1 ? std::atol(argv[1]) : 200000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
  constexpr long kRegionWords = kx::wire::kFlashVerifyLength / 4;
  const long words = argc > 3 ? std::atol(argv[3]) : kRegionWords;
  if (requests <= 0 || rounds <= 0 || words < 0 || words > kRegionWords) {
    std::fprintf(stderr,
                 "usage: simulator_roundtrip [--interface] [queries-per-round] [rounds] "
                 "[read-back-words]\n");
    return 2;
  }
  setenv("ORVIXSIM_PATH", ORVIXSIM_BUILD_PATH, 0);
  unsetenv("MORVANTEX");
  unsetenv("KALTRIX_CMD");

  // The shared-memory simulator, with an empty device folder: no endpoint
  // answers, so the library's open falls back to the simulator.
  kxtest::SimOptions options;
  options.device_front = false;
  kxtest::SimProcess sim(options);
  if (!sim.ready()) {
    std::fprintf(stderr, "simulator_roundtrip: orvixsim did not start\n");
    return 1;
  }
  kx_handle* kx = kx_open("");
  if (kx == nullptr) {
    std::fprintf(stderr, "simulator_roundtrip: kx_open failed\n");
    return 1;
  }

  std::vector<double> floor_ns;
  std::vector<double> query_ns;
  query_round(kx, requests / 10);
  for (int round = 0; round < rounds; ++round) {
    floor_ns.push_back(bench::shared_memory_floor_rounds(requests, 1).at(0));
    query_ns.push_back(query_round(kx, requests));
  }
  // On a busy machine the medians mostly measure the scheduler; the best of
  // many short rounds shows what the path costs while both sides run.
  double floor_best = 1e18;
  double query_best = 1e18;
  double word_best = 1e18;
  for (int round = 0; round < 300; ++round) {
    floor_best = std::min(floor_best, bench::shared_memory_floor_rounds(1000, 1).at(0));
    query_best = std::min(query_best, query_round(kx, 1000));
    word_best = std::min(word_best, read_back_region(kx, 1000, round * 1000L) / 1000.0);
  }
  const double floor_before = bench::median(floor_ns);
  const double read_back_ns = words > 0 ? read_back_region(kx, words) : 0.0;
  floor_ns.push_back(bench::shared_memory_floor_rounds(requests, 1).at(0));
  kx_close(kx);

  const double floor_median = bench::median(floor_ns);
  const double query_median = bench::median(query_ns);
  const double read_back_budget = 3.0 * floor_median * static_cast<double>(words);
  std::printf("floor (shared memory):       %8.1f ns per round trip (%.1f before the read-back)\n",
              floor_median, floor_before);
  std::printf("kx_query (simulator, %s): %8.1f ns per round trip\n",
              interface_only ? "interface only" : "fast channel", query_median);
  const double query_ratio = query_median / floor_median;
  std::printf("query ratio:                 %8.2f (target: at most %.1f%s)\n", query_ratio,
              kQueryTarget, interface_only ? ", for the fast channel" : "");
  std::printf(
      "best of 300 rounds of 1000:   floor %.1f ns, kx_query %.1f ns (ratio %.2f), flash word read "
      "%.1f ns "
      "(ratio %.2f)\n",
      floor_best, query_best, query_best / floor_best, word_best, word_best / floor_best);
  std::printf("region read-back:            %8.1f ms for %ld requests (%.1f ns each)\n",
              read_back_ns / 1e6, words, read_back_ns / static_cast<double>(words));
  const double read_back_ratio =
      words > 0 ? read_back_ns / (floor_median * static_cast<double>(words)) : 0.0;
  std::printf(
      "read-back budget (3 x floor): %7.1f ms; ratio %.2f of floor x count (target: at most "
      "%.1f)\n",
      read_back_budget / 1e6, read_back_ratio, kReadBackTarget);
  // The targets are the fast channel's; the interface alone is measured
  // for comparison and has none.
  if (interface_only) {
    std::printf("no targets for the interface alone\n");
    return 0;
  }
  const bool met = query_ratio <= kQueryTarget && read_back_ratio <= kReadBackTarget;
  std::printf("%s\n", met ? "targets met" : "targets NOT met");
  return met ? 0 : 2;
}
