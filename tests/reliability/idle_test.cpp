// Idle means asleep, whatever happened before: after each history below, an
// idle orvixsim (either front) and an idle or waiting client use next to no
// processor time. Measured as processor time consumed (from /proc/<pid>/stat),
// not as speed, so the bound holds on a slow and busy machine.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "dedoda.h"
#include "fault_support.h"
#include "platform/device.h"
#include "support/process_state.h"
#include "support/sim_process.h"

namespace {

using kxtest::SimProcess;

// Well under 10% of one processor; an idle process that sleeps properly
// uses a few hundredths of a percent.
constexpr double kIdleShare = 0.05;
// The history has settled once no thread of a measured process runs (a
// dead client is noticed within about a second); the measurement starts then.
constexpr int kSettleLimitMs = 60000;
constexpr auto kMeasure = std::chrono::seconds(3);

// Processor time (user + system, all threads) of process `pid` in seconds.
double cpu_seconds(pid_t pid) {
  const std::string stat = kxtest::read_file("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t end_of_name = stat.rfind(')');
  if (end_of_name == std::string::npos) return -1;
  unsigned long user = 0, system = 0;
  // Fields after the name: state (3) ... utime (14), stime (15).
  if (std::sscanf(stat.c_str() + end_of_name + 2,
                  "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &user, &system) != 2) {
    return -1;
  }
  return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Share of one processor that each of `pids` used over the measurement.
std::vector<double> processor_shares(const std::vector<pid_t>& pids) {
  std::vector<double> before;
  for (pid_t pid : pids) before.push_back(cpu_seconds(pid));
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(kMeasure);
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::vector<double> shares;
  for (std::size_t i = 0; i < pids.size(); ++i)
    shares.push_back((cpu_seconds(pids[i]) - before[i]) / wall);
  return shares;
}

// A client process forked from the test: runs `body` and ends; killed and
// reaped when the object goes away (SIGCONT first, in case it was stopped).
class Client {
 public:
  explicit Client(const std::function<void()>& body) {
    pid_ = fork();
    if (pid_ == 0) {
      body();
      _exit(0);
    }
  }
  ~Client() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    kill(pid_, SIGCONT);
    waitpid(pid_, nullptr, 0);
  }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;
  pid_t pid() const { return pid_; }
  // Waits for the client to end by itself; true when it ended with status 0.
  bool join() {
    int status = 0;
    const bool ok =
        waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    pid_ = -1;
    return ok;
  }

 private:
  pid_t pid_ = -1;
};

// A counter that a client process raises with each answered request.
class SharedCounter {
 public:
  SharedCounter() {
    void* memory = mmap(nullptr, sizeof(std::atomic<long>), PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    counter_ = memory == MAP_FAILED ? nullptr : new (memory) std::atomic<long>(0);
  }
  ~SharedCounter() {
    if (counter_ != nullptr) munmap(counter_, sizeof(std::atomic<long>));
  }
  SharedCounter(const SharedCounter&) = delete;
  SharedCounter& operator=(const SharedCounter&) = delete;
  std::atomic<long>& operator*() const { return *counter_; }
  // Waits until the counter reaches `count` (true) or 60 s ran out.
  bool wait_for(long count) const {
    for (int i = 0; i < 6000 && counter_->load() < count; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return counter_->load() >= count;
  }

 private:
  std::atomic<long>* counter_ = nullptr;
};

// Sends queries to card 0 until killed.
void query_for_ever(std::atomic<long>& answered) {
  kx_handle* kx = kx_open("PCI");
  if (kx == nullptr) _exit(1);
  for (;;) {
    int value = 0;
    if (kx_query(kx, KX_QUERY_DEVTYPE, 0, &value) != KX_OK) _exit(2);
    answered.fetch_add(1);
  }
}

// What happened before the measurement. `run` may leave client processes in
// `clients`: they are measured too (they must be idle or waiting) and stay
// alive until the measurement ends. `simulator_measured` false: the history
// stops the simulator itself (then only its clients are measured).
struct History {
  const char* name;
  void (*run)(bool device_front, SimProcess& sim, std::vector<std::unique_ptr<Client>>& clients);
  bool simulator_measured = true;
};

void board_never_opened(bool, SimProcess&, std::vector<std::unique_ptr<Client>>&) {}

// orvixup looks at every board and answers no: opens, requests, closes.
void updater_declined(bool, SimProcess&, std::vector<std::unique_ptr<Client>>&) {
  const kxtest::RunResult run =
      kxtest::run_program({kxtest::program_path("ORVIXUP_PATH")}, "n\n", {}, 120000);
  EXPECT_FALSE(run.timed_out);
}

// Opens closed at once, many in a row; each close cancels the open's pending
// request, and the server sees some opens only after they ended.
void pending_opens_cancelled(bool, SimProcess&, std::vector<std::unique_ptr<Client>>&) {
  Client client([] {
    for (int i = 0; i < 40; ++i) {
      kx_handle* kx = kx_open("PCI");
      if (kx == nullptr) _exit(1);
      kx_close(kx);
    }
  });
  EXPECT_TRUE(client.join());
}

// Opens closed again before any request (device endpoints only have such
// opens; the shared-memory simulator's open is itself a message): the server
// sees most of them only after they ended.
void opens_without_requests(bool device_front, SimProcess& sim,
                            std::vector<std::unique_ptr<Client>>& clients) {
  if (!device_front) return pending_opens_cancelled(device_front, sim, clients);
  Client client([] {
    for (int i = 0; i < 40; ++i) {
      platform::Device* device = platform::device_open("\\\\.\\QMXDriver0");
      if (device == nullptr) _exit(1);
      platform::device_close(device);
    }
  });
  EXPECT_TRUE(client.join());
}

// A client killed (or stopped) while it sends request after request.
void client_harmed_mid_request(int signo, std::vector<std::unique_ptr<Client>>& clients) {
  SharedCounter answered;
  auto client = std::make_unique<Client>([&answered] { query_for_ever(*answered); });
  ASSERT_TRUE(answered.wait_for(2000));
  kill(client->pid(), signo);
  if (signo == SIGSTOP) clients.push_back(std::move(client));
}

void client_killed_mid_request(bool, SimProcess&, std::vector<std::unique_ptr<Client>>& clients) {
  client_harmed_mid_request(SIGKILL, clients);
}

void client_stopped_mid_request(bool, SimProcess&, std::vector<std::unique_ptr<Client>>& clients) {
  client_harmed_mid_request(SIGSTOP, clients);
}

// A client that opened the board and does nothing more.
void client_holds_the_board(bool, SimProcess&, std::vector<std::unique_ptr<Client>>& clients) {
  SharedCounter opened;
  clients.push_back(std::make_unique<Client>([&opened] {
    kx_handle* kx = kx_open("PCI");
    if (kx == nullptr) _exit(1);
    (*opened).store(1);
    for (;;) pause();
  }));
  ASSERT_TRUE(opened.wait_for(1));
}

// A client waits for an answer that does not come: the simulator was stopped
// in the middle of its requests.
void client_waits_for_a_stopped_simulator(bool, SimProcess& sim,
                                          std::vector<std::unique_ptr<Client>>& clients) {
  SharedCounter answered;
  clients.push_back(std::make_unique<Client>([&answered] { query_for_ever(*answered); }));
  ASSERT_TRUE(answered.wait_for(2000));
  sim.signal(SIGSTOP);
}

const History kHistories[] = {
    {"BoardNeverOpened", board_never_opened},
    {"UpdaterDeclined", updater_declined},
    {"PendingOpensCancelled", pending_opens_cancelled},
    {"OpensWithoutRequests", opens_without_requests},
    {"ClientKilledMidRequest", client_killed_mid_request},
    {"ClientStoppedMidRequest", client_stopped_mid_request},
    {"ClientHoldsTheBoard", client_holds_the_board},
    {"ClientWaitsForAStoppedSimulator", client_waits_for_a_stopped_simulator, false},
};

struct Case {
  bool device_front;
  const History* history;
};

class Idle : public ::testing::TestWithParam<Case> {};

TEST_P(Idle, SimulatorAndClientsUseNextToNoProcessor) {
  const Case& c = GetParam();
  // The device front with several boards, as a user starts it; the client
  // histories use card 0.
  SimProcess sim(kxtest::front_options(
      c.device_front, c.device_front
                          ? std::vector<std::string>{"serial=8", "serial=9", "devtype=22"}
                          : std::vector<std::string>{}));
  ASSERT_TRUE(sim.ready());
  std::vector<std::unique_ptr<Client>> clients;
  c.history->run(c.device_front, sim, clients);
  if (HasFatalFailure()) return;

  std::vector<pid_t> pids;
  std::vector<std::string> names;
  if (c.history->simulator_measured) {
    pids.push_back(sim.pid());
    names.push_back("orvixsim");
  }
  for (const auto& client : clients) {
    pids.push_back(client->pid());
    names.push_back("client " + std::to_string(client->pid()));
  }
  for (std::size_t i = 0; i < pids.size(); ++i) {
    ASSERT_TRUE(kxtest::wait_until_idle(pids[i], kSettleLimitMs))
        << names[i] << " never went to sleep";
  }
  const std::vector<double> shares = processor_shares(pids);
  for (std::size_t i = 0; i < pids.size(); ++i) {
    EXPECT_GE(shares[i], 0.0) << names[i];
    EXPECT_LT(shares[i], kIdleShare)
        << names[i] << " used " << shares[i] * 100 << "% of a processor";
  }
  sim.signal(SIGCONT);
}

std::vector<Case> all_cases() {
  std::vector<Case> cases;
  for (const bool device_front : {false, true}) {
    for (const History& history : kHistories) cases.push_back({device_front, &history});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Histories, Idle, ::testing::ValuesIn(all_cases()),
                         [](const ::testing::TestParamInfo<Case>& param) {
                           return std::string(param.param.device_front ? "DeviceFront_"
                                                                       : "Simulator_") +
                                  param.param.history->name;
                         });

}  // namespace
