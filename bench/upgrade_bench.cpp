// A whole upgrade of one board (five regions written and read back word by
// word: 5,242,800 requests) through the simulator, against the shared-memory
// floor measured in the same run. Prints the time per request, its ratio to
// the floor (target: at most 1.5 through the shared-memory simulator, 2.5
// through the device endpoints), the nanoseconds a request costs above the
// floor (the software's own share, which a slow floor would hide) and
// orvixup's peak memory (target: below 64 MiB).
//
//   upgrade_bench [--device]    --device: through the device endpoints
//                               instead of the shared-memory simulator
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "shared_memory_floor.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kRequestsPerBoard = 5242800.0;
constexpr double kSimulatorRatioTarget = 1.5;
constexpr double kDeviceRatioTarget = 2.5;
constexpr double kMemoryTargetMiB = 64.0;

pid_t spawn(const std::vector<std::string>& args, int in_fd, int out_fd) {
  pid_t pid = fork();
  if (pid == 0) {
    if (in_fd >= 0) dup2(in_fd, STDIN_FILENO);
    if (out_fd >= 0) dup2(out_fd, STDOUT_FILENO);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

bool wait_ready(int fd, int timeout_ms) {
  std::string seen;
  auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (seen.find("orvixsim: ready") == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
    char buffer[256];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return false;
    seen.append(buffer, static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const bool device_front = argc > 1 && std::strcmp(argv[1], "--device") == 0;

  // The median of many short rounds, the same figure the other benchmarks
  // compare against.
  const double ratio_target = device_front ? kDeviceRatioTarget : kSimulatorRatioTarget;
  double load_before[1] = {0};
  getloadavg(load_before, 1);
  const double floor_before_ns = bench::median(bench::shared_memory_floor_rounds(20000, 50));

  char dir_template[] = "/tmp/upgrade_bench.XXXXXX";
  const char* dir = mkdtemp(dir_template);
  if (dir == nullptr) return 1;
  const std::string sim_namespace = "upgrade_bench_" + std::to_string(getpid());
  setenv("KX_SIM_NAMESPACE", sim_namespace.c_str(), 1);
  setenv("KX_DEVICE_DIR", dir, 1);

  int sim_out[2];
  if (pipe(sim_out) != 0) return 1;
  std::vector<std::string> sim_args{ORVIXSIM_PATH};
  if (device_front) sim_args.insert(sim_args.end(), {"--device-dir", dir});
  pid_t sim = spawn(sim_args, -1, sim_out[1]);
  close(sim_out[1]);
  if (!wait_ready(sim_out[0], 10000)) {
    std::fprintf(stderr, "upgrade_bench: orvixsim did not get ready\n");
    kill(sim, SIGTERM);
    waitpid(sim, nullptr, 0);
    return 1;
  }

  int answers[2];
  if (pipe(answers) != 0) return 1;
  if (write(answers[1], "y\n", 2) != 2) return 1;
  close(answers[1]);
  int null_fd = open("/dev/null", O_WRONLY);
  auto start = Clock::now();
  pid_t updater = spawn({ORVIXUP_PATH}, answers[0], null_fd);
  int status = 0;
  rusage usage{};
  wait4(updater, &status, 0, &usage);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  close(answers[0]);
  close(null_fd);

  kill(sim, SIGTERM);
  waitpid(sim, nullptr, 0);
  close(sim_out[0]);
  rmdir(dir);
  const double floor_after_ns = bench::median(bench::shared_memory_floor_rounds(20000, 50));
  const double floor_ns = (floor_before_ns + floor_after_ns) / 2;
  std::printf("shared-memory floor: %.0f ns per round trip (%.0f before, %.0f after the upgrade)\n",
              floor_ns, floor_before_ns, floor_after_ns);

  const int exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  const double per_request_ns = seconds * 1e9 / kRequestsPerBoard;
  const double ratio = floor_ns > 0 ? per_request_ns / floor_ns : 0;
  const double max_rss_mib = static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
  std::printf("front: %s\n", device_front ? "device endpoints" : "shared-memory simulator");
  std::printf("whole upgrade: %.2f s, exit status %d\n", seconds, exit_code);
  std::printf("per request: %.0f ns = %.2f x floor (target <= %.1f), %.0f ns above the floor\n",
              per_request_ns, ratio, ratio_target, per_request_ns - floor_ns);
  double load_after[1] = {0};
  getloadavg(load_after, 1);
  std::printf("load average: %.2f before, %.2f after (the benchmark's own two processes count)\n",
              load_before[0], load_after[0]);
  std::printf("orvixup peak memory: %.1f MiB (target < %.0f)\n", max_rss_mib, kMemoryTargetMiB);
  const bool met = exit_code == 0 && ratio <= ratio_target && max_rss_mib < kMemoryTargetMiB;
  std::printf("%s\n", met ? "targets met" : "targets NOT met");
  return met ? 0 : 2;
}
