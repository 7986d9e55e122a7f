// Reads flash words one request at a time, as the updater's verification
// does, through whatever simulator the environment names (KX_SIM_NAMESPACE,
// KX_DEVICE_DIR): a driver for profilers. Run it (or the simulator) under
// `valgrind --tool=callgrind` twice with two counts; the difference of the
// instruction totals divided by the difference of the counts is the cost of
// one request on that side, free of start-up and shut-down.
//
//   flash_read_loop COUNT [--interface] [--floor]
//
// Prints the nanoseconds a request took (meaningful only when neither side
// runs under a profiler); with --floor also the bare exchange between two
// processes measured just before and after, and the nanoseconds above it.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dedoda.h"
#include "shared_memory_floor.h"
#include "transport/interface/simulator_limits.h"
#include "protocol/driver_records.h"

int main(int argc, char** argv) {
  const long count = argc > 1 ? std::atol(argv[1]) : 0;
  if (count <= 0) {
    std::fprintf(stderr, "usage: flash_read_loop COUNT [--interface]\n");
    return 2;
  }
  bool with_floor = false;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--interface") == 0) kx::sys::simulator_set_extension_enabled(false);
    if (std::strcmp(argv[i], "--floor") == 0) with_floor = true;
  }
  const double floor_before =
      with_floor ? bench::median(bench::shared_memory_floor_rounds(20000, 11)) : 0;
  kx_handle* kx = kx_open("");
  if (kx == nullptr) {
    std::fprintf(stderr, "flash_read_loop: kx_open failed\n");
    return 1;
  }
  constexpr std::uint32_t kRegionBase = kx::wire::kFlashRegionSize;  // region 1
  kx::wire::morvantex_debug_flash_read record{};
  record.header.size = sizeof record;
  record.header.magic = kx::wire::kRecordMagic;
  record.subcommand = kx::wire::kDebugReadFlash;
  const auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < count; ++i) {
    record.offset =
        kRegionBase + static_cast<std::uint32_t>(i % (kx::wire::kFlashVerifyLength / 4)) * 4u;
    if (kx_driver_request(kx, KX_DEBUG_REQUEST, &record) != KX_OK) {
      std::fprintf(stderr, "flash_read_loop: request %ld failed\n", i);
      kx_close(kx);
      return 1;
    }
  }
  const double ns =
      std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
  kx_close(kx);
  const double per_request = ns / static_cast<double>(count);
  std::printf("%ld requests, %.1f ns each\n", count, per_request);
  if (with_floor) {
    const double floor_after = bench::median(bench::shared_memory_floor_rounds(20000, 11));
    const double floor = (floor_before + floor_after) / 2;
    std::printf("floor %.1f ns (%.1f before, %.1f after): %.2f x floor, %.1f ns above it\n", floor,
                floor_before, floor_after, per_request / floor, per_request - floor);
  }
  return 0;
}
