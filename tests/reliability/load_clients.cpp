/*
 * Forks one client process per LoadOptions::processes; each opens its board and starts threads
 * that, until a shared deadline, send random flash reads of the pattern region and occasional
 * serial queries, checking every reply. program_pattern must have written pattern_word values into
 * that region first, so each read can be checked against its own offset. Each child counts into
 * its own ProcessReport slot in an anonymous shared mapping, which the parent sums after reaping
 * every child. On the device front, children open their boards from the highest down, coordinated
 * through each report's opened flag.
 */
#include "load_clients.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <random>
#include <thread>
#include <vector>

#include "dedoda.h"
#include "protocol/driver_records.h"

namespace kxtest {
namespace {

namespace wire = kx::wire;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kProblemSize = 200;
// Expected serial is kSerialBase + board, matching boards started with "serial=1000+k".
constexpr int kSerialBase = 1000;
// One request in this many is a serial number query instead of a flash read.
constexpr std::uint32_t kQueryEvery = 16;

// What one client process counted, in memory shared with the parent.
struct ProcessReport {
  // Atomics, because every thread of one process adds into the same report, and the parent reads
  // it through shared memory after fork.
  std::atomic<std::int64_t> requests{0};
  std::atomic<std::int64_t> correct{0};
  std::atomic<std::int64_t> wrong{0};
  std::atomic<std::int64_t> errors{0};
  std::atomic<int> problem_taken{0};
  std::atomic<int> opened{0};  // 1 once its handle is open, -1 when the open failed
  char problem[kProblemSize] = {};
};

// Only the caller whose compare-exchange moves problem_taken from 0 to 1 writes the text, so
// concurrent threads never interleave into problem; later problems are dropped.
void note_problem(ProcessReport& report, const char* text) {
  int expected = 0;
  if (report.problem_taken.compare_exchange_strong(expected, 1)) {
    std::snprintf(report.problem, sizeof report.problem, "%s", text);
  }
}

struct ThreadCounts {
  std::int64_t requests = 0;
  std::int64_t correct = 0;
  std::int64_t wrong = 0;
  std::int64_t errors = 0;
};

void client_thread(kx_handle* kx, int board, Clock::time_point deadline, unsigned seed,
                   ProcessReport& report) {
  // Counts stay thread-local and are added to the shared report once, after the deadline.
  ThreadCounts counts;
  std::mt19937 random(seed);
  char text[kProblemSize];
  while (Clock::now() < deadline) {
    // The deadline is checked only between bursts of 64, so a thread may send up to 63 requests
    // after it.
    for (int burst = 0; burst < 64; ++burst) {
      const std::uint32_t draw = static_cast<std::uint32_t>(random());
      ++counts.requests;
      // On average one draw in 16 takes this branch.
      if (draw % kQueryEvery == 0) {
        int serial = -1;
        const int result = kx_query(kx, KX_QUERY_SERIALNUMBER, 0, &serial);
        if (result != KX_OK) {
          ++counts.errors;
          std::snprintf(text, sizeof text, "board %d: serial query failed with %d", board, result);
          note_problem(report, text);
        } else if (serial != kSerialBase + board) {
          ++counts.wrong;
          std::snprintf(text, sizeof text, "board %d: serial %d, wanted %d", board, serial,
                        kSerialBase + board);
          note_problem(report, text);
        } else {
          ++counts.correct;
        }
        continue;
      }
      // A word-aligned offset below kFlashVerifyLength: if draw % (kFlashVerifyLength / 4) is 5,
      // the offset is 20.
      const std::uint32_t offset = (draw % (wire::kFlashVerifyLength / 4)) * 4;
      wire::morvantex_debug_flash_read record{};
      record.header.size = sizeof record;
      record.header.magic = wire::kRecordMagic;
      record.subcommand = wire::kDebugReadFlash;
      // The absolute address adds the region start, while pattern_word is given the
      // region-relative offset, matching how program_pattern filled its image from offset 0.
      record.offset = static_cast<std::uint32_t>(kPatternRegion) * wire::kFlashRegionSize + offset;
      const int result = kx_driver_request(kx, static_cast<int>(wire::kDebugRequest), &record);
      if (result != KX_OK) {
        ++counts.errors;
        std::snprintf(text, sizeof text, "board %d: flash read at 0x%08x failed with %d", board,
                      offset, result);
        note_problem(report, text);
      } else if (record.value != pattern_word(offset)) {
        ++counts.wrong;
        std::snprintf(text, sizeof text,
                      "board %d: flash read at 0x%08x answered 0x%08x, wanted 0x%08x", board,
                      offset, record.value, pattern_word(offset));
        note_problem(report, text);
      } else {
        ++counts.correct;
      }
    }
  }
  report.requests += counts.requests;
  report.correct += counts.correct;
  report.wrong += counts.wrong;
  report.errors += counts.errors;
}

// The simulator front puts every process on board 0; the device front deals them round robin, e.g.
// 3 processes over 3 boards get boards 0, 1, 2.
int board_of(const LoadOptions& options, int index) {
  return options.device_front ? index % options.boards : 0;
}

// An open of card k looks at devices 0 to k on its way, and an endpoint is
// exclusive: on the device front the processes open from the highest board
// down, each once every process of a higher board has its handle.
void wait_for_higher_boards(const LoadOptions& options, int board, ProcessReport* reports) {
  // Waits until each higher-board process's opened is nonzero, so a failed open (-1) does not
  // stall lower boards; give_up bounds the whole wait.
  if (!options.device_front) return;
  const auto give_up = Clock::now() + std::chrono::milliseconds(options.process_limit_ms);
  for (int i = 0; i < options.processes; ++i) {
    if (board_of(options, i) <= board) continue;
    while (reports[i].opened.load() == 0 && Clock::now() < give_up) usleep(1000);
  }
}

// Ends only through _exit, so a child never returns into run_load's fork loop.
[[noreturn]] void client_process(const LoadOptions& options, int index, Clock::time_point deadline,
                                 ProcessReport* reports) {
  ProcessReport& report = reports[index];
  const int board = board_of(options, index);
  wait_for_higher_boards(options, board, reports);
  char setup[32];
  std::snprintf(setup, sizeof setup, "PCI,card:%d", board);
  kx_handle* kx = kx_open(setup);
  // Stored before the failure check so that processes waiting on this one go on either way.
  report.opened.store(kx == nullptr ? -1 : 1);
  if (kx == nullptr) {
    // Written without note_problem since no threads exist yet; run_load reports it because it
    // reads problem[0] for a failed child.
    std::snprintf(report.problem, sizeof report.problem, "process %d: kx_open(\"%s\") failed",
                  index, setup);
    _exit(2);
  }
  std::vector<std::thread> threads;
  for (int t = 0; t < options.threads; ++t) {
    // Seeds differ per process and thread while threads stays under 1000, e.g. process 2 thread 1
    // gets 2002.
    const auto seed = static_cast<unsigned>(index * 1000 + t + 1);
    threads.emplace_back(client_thread, kx, board, deadline, seed, std::ref(report));
  }
  for (std::thread& thread : threads) thread.join();
  kx_close(kx);
  _exit(0);
}

}  // namespace

std::uint32_t pattern_word(std::uint32_t offset) {
  // An odd multiplier is a bijection on 32-bit words: no two offsets share a word.
  return (offset * 2654435761u) ^ 0x5A3CC3A5u;
}

int program_pattern(int card) {
  char setup[32];
  std::snprintf(setup, sizeof setup, "PCI,card:%d", card);
  kx_handle* kx = kx_open(setup);
  if (kx == nullptr) return KX_ERROR_TRANSFER;
  // The image holds a pattern word at every multiple of 4 across the whole region, copied in host
  // byte order.
  std::vector<unsigned char> image(wire::kFlashRegionSize);
  for (std::uint32_t offset = 0; offset < wire::kFlashRegionSize; offset += 4) {
    const std::uint32_t word = pattern_word(offset);
    std::memcpy(image.data() + offset, &word, sizeof word);
  }
  char label[wire::kFlashLabelSize] = "load pattern";
  // The record carries the image and label addresses as low and high halves; both buffers are
  // locals that outlive the request.
  const auto image_address = reinterpret_cast<std::uintptr_t>(image.data());
  const auto label_address = reinterpret_cast<std::uintptr_t>(label);
  wire::morvantex_flash_program record{};
  record.header.size = sizeof record;
  record.header.magic = wire::kRecordMagic;
  record.image_low = wire::address_low(image_address);
  record.image_high = wire::address_high(image_address);
  record.label_low = wire::address_low(label_address);
  record.label_high = wire::address_high(label_address);
  record.image_size = wire::kFlashRegionSize;
  record.command = wire::kFlashProgramCommand;
  record.region = kPatternRegion;
  record.package_version = 0x1D010020;
  record.flag = wire::kFlashProgramFlag;
  const int result = kx_driver_request(kx, static_cast<int>(wire::kFlashProgramRequest), &record);
  kx_close(kx);
  return result;
}

LoadTotals run_load(const LoadOptions& options) {
  LoadTotals totals;
  const auto count = static_cast<std::size_t>(options.processes);
  const std::size_t bytes = sizeof(ProcessReport) * count;
  // A shared anonymous mapping, so children created by fork write into the same pages the parent
  // later reads; placement new gives each slot zeroed counters.
  void* shared = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) {
    totals.failed_processes = options.processes;
    totals.first_problem = "no shared memory for the reports";
    return totals;
  }
  auto* reports = static_cast<ProcessReport*>(shared);
  for (std::size_t i = 0; i < count; ++i) new (&reports[i]) ProcessReport();

  // Flushed before fork so buffered output is not written again by each child.
  std::fflush(nullptr);
  const auto start = Clock::now();
  const auto deadline = start + std::chrono::milliseconds(options.duration_ms);
  std::vector<pid_t> children;
  for (int i = 0; i < options.processes; ++i) {
    const pid_t child = fork();
    // If fork fails, the -1 is still pushed; the reaping loop treats it as ended and counts it as
    // failed.
    if (child == 0) client_process(options, i, deadline, reports);
    children.push_back(child);
  }

  // Every child is waited for; one that overruns its limit is killed.
  const auto give_up = deadline + std::chrono::milliseconds(options.process_limit_ms);
  // Polls each child every 5 ms; give_up is one absolute time shared by all children, so a later
  // child gets no extra time for an earlier one's wait.
  for (std::size_t i = 0; i < children.size(); ++i) {
    int status = 0;
    bool ended = children[i] < 0;
    while (!ended) {
      const pid_t done = waitpid(children[i], &status, WNOHANG);
      if (done == children[i] || done < 0) {
        ended = true;
      } else if (Clock::now() >= give_up) {
        kill(children[i], SIGKILL);
        waitpid(children[i], &status, 0);
        // -1 marks a child killed for overrunning, so it fails the ok test below.
        status = -1;
        ended = true;
      } else {
        usleep(5000);
      }
    }
    const bool ok =
        children[i] > 0 && status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!ok) {
      ++totals.failed_processes;
      if (totals.first_problem.empty()) {
        // The first failing child's own problem text is preferred over the generic message.
        totals.first_problem = reports[i].problem[0] != '\0' ? std::string(reports[i].problem)
                                                             : "process " + std::to_string(i) +
                                                                   " crashed or overran its limit";
      }
    }
  }
  totals.seconds = std::chrono::duration<double>(Clock::now() - start).count();

  for (std::size_t i = 0; i < count; ++i) {
    totals.requests += reports[i].requests.load();
    totals.correct += reports[i].correct.load();
    totals.wrong += reports[i].wrong.load();
    totals.errors += reports[i].errors.load();
    // Also catches problems of children that exited with status 0 but saw wrong replies or errors.
    if (totals.first_problem.empty() && reports[i].problem_taken.load() != 0)
      totals.first_problem = reports[i].problem;
  }
  munmap(shared, bytes);
  return totals;
}

}  // namespace kxtest
