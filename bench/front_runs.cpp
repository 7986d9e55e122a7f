/*
 * Runs orvixup as a child program and times it, and measures kx_query throughput from several
 * threads sharing one handle opened on "PCI"; each reports failure as -1.
 */
#include "front_runs.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "dedoda.h"
#include "support/sim_process.h"

namespace bench {

using Clock = std::chrono::steady_clock;

double timed_upgrade(const std::string& answers) {
  const auto start = Clock::now();
  const kxtest::RunResult run =
      kxtest::run_program({kxtest::program_path("ORVIXUP_PATH")}, answers, {}, 1800000);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  // A nonzero orvixup exit code turns the measured time into -1.
  return run.exit_code == 0 ? seconds : -1;
}

double query_rate(int threads, double seconds) {
  kx_handle* kx = kx_open("PCI");
  if (kx == nullptr) return -1;
  std::atomic<bool> stop{false};
  std::atomic<bool> failed{false};
  std::atomic<long> total{0};
  std::vector<std::thread> workers;
  const auto start = Clock::now();
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&] {
      long count = 0;
      int value = 0;
      while (!stop.load(std::memory_order_relaxed)) {
        if (kx_query(kx, KX_QUERY_DEVTYPE, 0, &value) != KX_OK || value != KX_DEVTYPE_ORVIX) {
          failed.store(true);
          break;
        }
        ++count;
      }
      // Each worker counts locally and adds to total once when it stops, so the shared counter
      // adds no contention per query.
      total.fetch_add(count);
    });
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  stop.store(true);
  for (std::thread& worker : workers) worker.join();
  // Elapsed is taken after join, so it covers the workers' final queries rather than only the
  // sleep.
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  kx_close(kx);
  return failed.load() ? -1 : static_cast<double>(total.load()) / elapsed;
}

}  // namespace bench
