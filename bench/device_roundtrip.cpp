// Round trip of one request between two processes, measured two ways in the
// same run:
//   floor:  the simplest fast shared-memory exchange (two atomic words, both
//           sides spinning);
//   device: one device_io_control through a device endpoint, answered at
//           once by a trivial server in a child process.
// Prints both and their ratio, two ways: the mean of whole rounds (median
// over the rounds), and the median of single round trips (each one timed on
// its own; robust against a busy machine, where a round also holds the
// moments in which either process was not running).
//
//   device_roundtrip [--pin] [requests-per-round] [rounds]
//
// --pin puts the client on processor 0 and both partners (floor child and
// server) on processor 1, so that the figures show the two sides running at
// once rather than where the scheduler happened to place them.
#include <sched.h>
#include <signal.h>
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
#include <string>
#include <vector>

#include "platform/device.h"
#include "sim/device/device_server.h"
#include "platform/event.h"
#include "platform/wait_policy.h"
#include "platform/last_error.h"
#include "platform/process.h"

namespace {

using Clock = std::chrono::steady_clock;

struct alignas(64) Line {
  std::atomic<std::uint64_t> value{0};
};

struct FloorChannel {
  Line ping;
  Line pong;
  Line stop;
  // The child spins only during a floor round; between rounds it sleeps.
  alignas(64) std::atomic<std::uint32_t> active{0};
};

std::atomic<std::uint32_t>* active_word(FloorChannel* channel) { return &channel->active; }

double ns_per(Clock::duration elapsed, long count) {
  return static_cast<double>(
             std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count()) /
         static_cast<double>(count);
}

struct RoundResult {
  double mean_ns = 0;
  std::vector<double> singles;  // every round trip on its own
};

// Times `requests` round trips of `one` (which returns false on failure).
template <typename One>
RoundResult time_round(long requests, One one) {
  RoundResult result;
  result.singles.reserve(static_cast<std::size_t>(requests));
  const auto start = Clock::now();
  for (long i = 0; i < requests; ++i) {
    const std::uint64_t before = platform::detail::now_ns();
    if (!one(i)) {
      std::fprintf(stderr, "round trip failed: error %u\n", platform::last_error());
      std::exit(1);
    }
    result.singles.push_back(static_cast<double>(platform::detail::now_ns() - before));
  }
  result.mean_ns = ns_per(Clock::now() - start, requests);
  return result;
}

// The floor: the child echoes every ping into pong; both sides spin.
RoundResult floor_round(FloorChannel* channel, long requests) {
  const std::uint64_t base = channel->ping.value.load();
  active_word(channel)->store(1);
  platform::detail::wake_word(active_word(channel), 1, true);
  RoundResult result = time_round(requests, [&](long i) {
    const std::uint64_t want = base + static_cast<std::uint64_t>(i) + 1;
    channel->ping.value.store(want, std::memory_order_release);
    while (channel->pong.value.load(std::memory_order_acquire) != want)
      platform::detail::cpu_relax();
    return true;
  });
  active_word(channel)->store(0);
  return result;
}

void floor_child(FloorChannel* channel) {
  std::uint64_t last = 0;
  while (channel->stop.value.load(std::memory_order_relaxed) == 0) {
    if (active_word(channel)->load(std::memory_order_relaxed) == 0) {
      platform::detail::sleep_on_word(active_word(channel), 0, 100, true);
      continue;
    }
    const std::uint64_t ping = channel->ping.value.load(std::memory_order_acquire);
    if (ping != last) {
      last = ping;
      channel->pong.value.store(ping, std::memory_order_release);
    } else {
      platform::detail::cpu_relax();
    }
  }
  _exit(0);
}

// A trivial driver: every request completes at once with status 0.
class EchoHandler : public platform::DeviceHandler {
 public:
  platform::DeviceAnswer handle(const platform::DeviceRequest& request) override {
    if (request.out_size >= 16) std::memset(request.record + 12, 0, 4);
    return platform::DeviceAnswer{false, request.out_size, 0};
  }
};

void server_child(const std::string& path) {
  auto server = platform::DeviceServer::create(path);
  if (!server) _exit(2);
  EchoHandler handler;
  server->serve(handler);
  _exit(0);
}

RoundResult device_round(platform::Device* device, long requests) {
  std::uint32_t record[16] = {};
  platform::Event event;
  platform::Overlapped ov;
  ov.event = &event;
  std::uint32_t bytes = 0;
  return time_round(requests, [&](long) {
    record[0] = sizeof record;
    record[1] = 0x2bc3;
    record[2] = 18;
    return platform::device_io_control(device, 0x103, record, sizeof record, sizeof record, &bytes,
                                       &ov);
  });
}

void pin_to(int processor) {
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(processor, &set);
  if (sched_setaffinity(0, sizeof set, &set) != 0) std::perror("sched_setaffinity");
}

double percentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1))];
}

double median(const std::vector<double>& values) { return percentile(values, 0.5); }

}  // namespace

int main(int argc, char** argv) {
  bool pin = false;
  std::vector<long> numbers;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--pin") == 0) {
      pin = true;
    } else {
      numbers.push_back(std::atol(argv[i]));
    }
  }
  const long requests = numbers.size() > 0 ? numbers[0] : 200000;
  const int rounds = numbers.size() > 1 ? static_cast<int>(numbers[1]) : 7;
  if (requests <= 0 || rounds <= 0 || numbers.size() > 2) {
    std::fprintf(stderr, "usage: device_roundtrip [--pin] [requests-per-round] [rounds]\n");
    return 2;
  }
  if (pin) pin_to(1);  // inherited by the children

  void* shared = mmap(nullptr, sizeof(FloorChannel), PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) return 1;
  auto* floor_channel = new (shared) FloorChannel;
  const pid_t floor_pid = fork();
  if (floor_pid == 0) floor_child(floor_channel);

  char dir_template[] = "/tmp/device-bench-XXXXXX";
  if (mkdtemp(dir_template) == nullptr) return 1;
  const std::string path = std::string(dir_template) + "/BenchDevice0";
  setenv("KX_DEVICE_DIR", dir_template, 1);
  const pid_t server_pid = fork();
  if (server_pid == 0) server_child(path);

  if (pin) pin_to(0);
  platform::Device* device = nullptr;
  for (int tries = 0; device == nullptr && tries < 500; ++tries) {
    device = platform::device_open("\\\\.\\BenchDevice0");
    if (device == nullptr) platform::sleep_ms(10);
  }
  if (device == nullptr) {
    std::fprintf(stderr, "device_open failed: %u\n", platform::last_error());
    kill(server_pid, SIGKILL);
    kill(floor_pid, SIGKILL);
    return 1;
  }

  // Warm up both, then alternate rounds so that both see the same machine load.
  floor_round(floor_channel, requests / 10 + 1);
  device_round(device, requests / 10 + 1);
  std::vector<double> floor_means;
  std::vector<double> device_means;
  std::vector<double> floor_singles;
  std::vector<double> device_singles;
  for (int r = 0; r < rounds; ++r) {
    RoundResult floor_result = floor_round(floor_channel, requests);
    RoundResult device_result = device_round(device, requests);
    floor_means.push_back(floor_result.mean_ns);
    device_means.push_back(device_result.mean_ns);
    floor_singles.insert(floor_singles.end(), floor_result.singles.begin(),
                         floor_result.singles.end());
    device_singles.insert(device_singles.end(), device_result.singles.begin(),
                          device_result.singles.end());
  }

  platform::device_close(device);
  floor_channel->stop.value.store(1);
  kill(server_pid, SIGTERM);
  waitpid(floor_pid, nullptr, 0);
  waitpid(server_pid, nullptr, 0);
  unlink(path.c_str());
  rmdir(dir_template);

  const double floor_mean = median(floor_means);
  const double device_mean = median(device_means);
  const double floor_single = median(floor_singles);
  const double device_single = median(device_singles);
  std::printf("requests per round: %ld, rounds: %d%s\n", requests, rounds, pin ? ", pinned" : "");
  std::printf("                      mean of a round   median single trip   (ns per round trip)\n");
  std::printf("shared-memory floor:  %15.1f   %18.1f\n", floor_mean, floor_single);
  std::printf("device channel:       %15.1f   %18.1f\n", device_mean, device_single);
  std::printf("ratio device/floor:   %15.2f   %18.2f\n", device_mean / floor_mean,
              device_single / floor_single);
  std::printf("single trips, 10th / 90th percentile: floor %.1f / %.1f, device %.1f / %.1f\n",
              percentile(floor_singles, 0.1), percentile(floor_singles, 0.9),
              percentile(device_singles, 0.1), percentile(device_singles, 0.9));
  return 0;
}
