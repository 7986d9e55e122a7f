// The simulator interface with peers that are not ours: a client and a
// simulator in plain Win32 C (tests/windows/peer/) that know the message
// layout and nothing of our extension. The peer client against orvixsim.exe,
// orvixinfo.exe and orvixup.exe against the peer simulator, and the peer
// client beside a whole upgrade on one orvixsim.exe.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "support/scoped_env.h"
#include "tests/windows/child_process.h"
#include "updater/orvixup_texts.h"

namespace {

using namespace orvixup_log;
using wintest::Child;

constexpr int kReadyLimitMs = 60000;
constexpr int kRunLimitMs = 120000;
// A whole upgrade sends five million requests; a slow, busy machine may need
// minutes.
constexpr int kUpgradeLimitMs = 1200000;
// The peer programs end on their own after this (within the tests' time
// limit), so no test leaves them behind.
constexpr const char* kPeerLifeSeconds = "240";

constexpr int kPeerWrongValue = 9;
constexpr int kOrvixinfoNotUpToDate = 1;
constexpr int kOrvixinfoError = 3;

// A path of the build tree as Wine's programs see it (drive Z:).
std::string windows_path(std::string path) {
  if (!path.empty() && path[0] == '/') path.insert(0, "Z:");
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

struct Outcome {
  std::string out;
  std::string err;
  int status = -1;
};

Outcome run(const std::string& program, const std::vector<std::string>& args,
            int limit_ms = kRunLimitMs) {
  Outcome r;
  auto child = Child::start(program, args);
  if (!child) return r;
  if (!child->wait(limit_ms)) {
    ADD_FAILURE() << program << " did not finish; output so far:\n" << child->out() << child->err();
    return r;
  }
  r.out = wintest::without_cr(child->out());
  r.err = wintest::without_cr(child->err());
  r.status = child->exit_code();
  return r;
}

Outcome peer_client(const std::vector<std::string>& args) {
  return run(windows_path(PEER_CLIENT_PATH), args);
}

std::string queries_answered(int count, int abandoned) {
  return format("peer_client: %d queries answered, mutex found abandoned %d time(s)\n", count,
                abandoned);
}

// orvixsim.exe serving `board`, ready to take messages.
std::unique_ptr<Child> start_orvixsim(const std::string& board = "") {
  std::vector<std::string> args;
  if (!board.empty()) args = {"--board", board};
  auto sim = Child::start(wintest::program_path("ORVIXSIM_PATH"), args);
  if (sim && !sim->wait_for_output("orvixsim: ready", kReadyLimitMs)) {
    ADD_FAILURE() << "orvixsim.exe did not get ready; it said:\n" << sim->out() << sim->err();
    sim.reset();
  }
  return sim;
}

// The peer simulator with one board whose driver has `driver`'s version.
class PeerSimulator {
 public:
  explicit PeerSimulator(const std::string& driver, int serial,
                         const std::vector<std::string>& more = {}) {
    std::vector<std::string> args{kPeerLifeSeconds, "driver=" + driver,
                                  "serial=" + std::to_string(serial)};
    args.insert(args.end(), more.begin(), more.end());
    child_ = Child::start(windows_path(PEER_SIMULATOR_PATH), args);
    if (child_ && !child_->wait_for_output("peer_simulator: ready", kReadyLimitMs)) {
      ADD_FAILURE() << "the peer simulator did not get ready; it said:\n"
                    << child_->out() << child_->err();
      child_.reset();
    }
  }
  bool ready() const { return child_ != nullptr; }

  // Sets its stop event; its exit status (-1 when it did not end), and what
  // it wrote on its standard error.
  int stop(std::string* err) {
    const char* space = std::getenv("KX_SIM_NAMESPACE");
    const std::string name = std::string(space != nullptr ? space : "") + "PEER_SIMULATOR_STOP";
    HANDLE event = OpenEventA(EVENT_MODIFY_STATE, FALSE, name.c_str());
    if (event == nullptr) {
      ADD_FAILURE() << "no stop event " << name << ": error " << GetLastError();
      return -1;
    }
    SetEvent(event);
    CloseHandle(event);
    const bool ended = child_->wait(kRunLimitMs);
    *err = wintest::without_cr(child_->err());
    return ended ? child_->exit_code() : -1;
  }

 private:
  std::unique_ptr<Child> child_;
};

// Stops the peer simulator and checks that it served cleanly: every message
// carried the tickets, unit and mark as written, every request was one it
// knows, and nobody wrote outside the message areas.
void expect_clean_stop(PeerSimulator& sim) {
  std::string err;
  EXPECT_EQ(sim.stop(&err), 0) << err;
  EXPECT_EQ(err.find("protocol:"), std::string::npos) << err;
  EXPECT_EQ(err.find("not implemented"), std::string::npos) << err;
}

// ---- the peer client against orvixsim.exe ----

TEST(SimulatorInterfaceWine, PeerClientOpensQueriesAndClosesOnOrvixsim) {
  struct Case {
    const char* board;
    const char* space_suffix;  // after a namespace of the test's own
    std::vector<std::string> args;
    int status;
    const char* said;  // on standard output for 0, on standard error otherwise
  };
  const Case cases[] = {
      {"",
       "",
       {"queries", "200", "21", "1001"},
       0,
       "peer_client: 200 queries answered, mutex found abandoned 0"},
      {"devtype=22,serial=4711",
       "",
       {"queries", "200", "22", "4711"},
       0,
       "peer_client: 200 queries answered"},
      // A backslash in the namespace becomes '_' in every object name, on
      // both sides.
      {"", "team\\", {"queries", "20", "21", "1001"}, 0, "peer_client: 20 queries answered"},
      // The peer notices a wrong answer: its checks are not empty.
      {"",
       "",
       {"queries", "2", "21", "1002"},
       kPeerWrongValue,
       "query 1 (code 126) answered 1001, expected 1002"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[3] + " " + c.space_suffix);
    kxtest::ScopedEnv space("KX_SIM_NAMESPACE", wintest::unique_namespace() + c.space_suffix);
    auto sim = start_orvixsim(c.board);
    ASSERT_TRUE(sim);
    const Outcome r = peer_client(c.args);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_NE((c.status == 0 ? r.out : r.err).find(c.said), std::string::npos) << r.out << r.err;
    if (c.status == 0) {
      EXPECT_EQ(r.err, "");
    }
  }
}

TEST(SimulatorInterfaceWine, AClientThatEndsHoldingTheMutexLeavesItAbandonedToTheNext) {
  struct Case {
    const char* how;
    std::vector<std::string> args;
    bool killed;
  };
  const Case cases[] = {
      {"exits", {"hold-and-die"}, false},
      {"is killed", {"hold", kPeerLifeSeconds}, true},
  };
  kxtest::ScopedEnv space("KX_SIM_NAMESPACE", wintest::unique_namespace());
  auto sim = start_orvixsim();
  ASSERT_TRUE(sim);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    auto holder = Child::start(windows_path(PEER_CLIENT_PATH), c.args);
    ASSERT_TRUE(holder);
    ASSERT_TRUE(holder->wait_for_output("peer_client: holding the mutex", kRunLimitMs))
        << holder->err();
    if (c.killed) holder->kill();
    ASSERT_TRUE(holder->wait(kRunLimitMs));
    const Outcome next = peer_client({"queries", "10", "21", "1001"});
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(next.out, queries_answered(10, 1));
  }
}

// ---- orvixinfo.exe and orvixup.exe against the peer simulator ----

TEST(SimulatorInterfaceWine, OrvixinfoFindsAndReadsThePeerSimulatorsBoard) {
  struct Case {
    const char* driver;
    const char* row;
    const char* verdict;
  };
  const Case cases[] = {
      {"2.9.1.0",
       R"(\n0 +Orvix +4711 +2\.9\.1\.0 +2\.0\.0\.0 +0x10055 fx100-sx55 +0x0 +33554432 +upgrade available \(regions 1, 2, 3, 4, 6\)\n)",
       R"(\n  1 +pciflash1 +1\.0\.30\.27 +2013-06-12 \d\d:\d\d +fx 20130612 30\.27 +1\.0\.32\.29 fx 20110408 32\.29\n)"},
      {"2.8.0.0", R"(\n0 +Orvix +4711 +2\.8\.0\.0 .* refused \(driver\)\n)",
       R"(\n  Verdict: refused: This upgrade requires driver version 2\.9\.1\.0 or higher; Loaded driver is 2\.8\.0\.0\n)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.driver);
    kxtest::ScopedEnv space("KX_SIM_NAMESPACE", wintest::unique_namespace());
    PeerSimulator sim(c.driver, 4711);
    ASSERT_TRUE(sim.ready());
    const Outcome r = run(windows_path(ORVIXINFO_PATH), {});
    EXPECT_EQ(r.status, kOrvixinfoNotUpToDate) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    for (const char* expected : {c.row, c.verdict})
      EXPECT_TRUE(std::regex_search(r.out, std::regex(expected))) << expected << " in:\n" << r.out;
    expect_clean_stop(sim);
  }
}

TEST(SimulatorInterfaceWine, OrvixupRefusesTheOldDriverOfThePeerSimulatorsBoardAsOnLinux) {
  kxtest::ScopedEnv space("KX_SIM_NAMESPACE", wintest::unique_namespace());
  PeerSimulator sim("2.8.0.0", 4711);
  ASSERT_TRUE(sim.ready());
  // A client of another program ended holding the mutex: ours goes on.
  const Outcome holder = peer_client({"hold-and-die"});
  ASSERT_EQ(holder.status, 0) << holder.err;
  const Outcome r = run(wintest::program_path("ORVIXUP_PATH"), {});
  EXPECT_EQ(r.out, kBanner + card(0, "Orvix", 4711, true) + "\n" +
                       "ERROR: This upgrade requires driver version 2.9.1.0 or higher\n" +
                       "       Loaded driver is 2.8.0.0\n");
  EXPECT_EQ(r.err, "");
  // A refused board was still handed to the upgrade.
  EXPECT_EQ(r.status, 0);
  expect_clean_stop(sim);
}

TEST(SimulatorInterfaceWine, AMessageLeftUnansweredFailsAfterTheLimitAndTheNextOneGoesThrough) {
  // The simulator answers the connection, the open request and the
  // identification, then takes the next request without ever setting the
  // ready event. That request fails after the library's limit of 30 s; the
  // close that follows gets its own answer at once.
  kxtest::ScopedEnv space("KX_SIM_NAMESPACE", wintest::unique_namespace());
  PeerSimulator sim("2.9.1.0", 4711, {"silent=7"});
  ASSERT_TRUE(sim.ready());
  const auto started = std::chrono::steady_clock::now();
  const Outcome r = run(windows_path(ORVIXINFO_PATH), {"--board", "0"}, 150000);
  const auto took =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started);
  std::string messages;
  EXPECT_EQ(sim.stop(&messages), 0) << messages;
  EXPECT_NE(messages.find("takes message 7 ('I') and does not answer"), std::string::npos)
      << messages;
  EXPECT_EQ(r.status, kOrvixinfoError) << r.out << r.err;
  EXPECT_NE(r.err.find("KX_ERROR_TRANSFER"), std::string::npos) << r.err;
  EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(\n0 +Orvix +4711 .* error\n)"))) << r.out;
  // One wait of 30 s and no second one, with room for a busy machine.
  EXPECT_LT(took.count(), 60) << r.out << r.err << messages;
  std::printf("orvixinfo ended %lld s after it started\n", static_cast<long long>(took.count()));
}

// ---- a peer client beside a whole upgrade on one orvixsim.exe ----

TEST(SimulatorInterfaceUpgradeWine,
     APeerClientAndAWholeUpgradeOnOneOrvixsimEachGetTheirOwnReplies) {
  kxtest::ScopedEnv space("KX_SIM_NAMESPACE", wintest::unique_namespace());
  auto sim = start_orvixsim();
  ASSERT_TRUE(sim);
  auto up = Child::start(wintest::program_path("ORVIXUP_PATH"), {}, "y\n");
  ASSERT_TRUE(up);
  // Region 1 is written (the board logs it on its unbuffered standard error
  // before it answers): the upgrade's request stream is under way.
  ASSERT_TRUE(sim->wait_for_output("programmed region 1", kUpgradeLimitMs, true)) << sim->err();
  const auto started = std::chrono::steady_clock::now();
  const Outcome peer = peer_client({"queries", "1000", "21", "1001"});
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - started);
  // The upgrade was still writing when the peer had its last answer.
  const bool overlapped = sim->err().find("programmed region 6") == std::string::npos;
  EXPECT_EQ(peer.status, 0) << peer.err;
  EXPECT_EQ(peer.out, queries_answered(1000, 0));
  ASSERT_TRUE(up->wait(kUpgradeLimitMs)) << "orvixup.exe did not finish:\n" << up->out();
  EXPECT_EQ(mask_times(wintest::without_cr(up->out())), kBanner + whole_upgrade(0));
  EXPECT_EQ(wintest::without_cr(up->err()), "");
  EXPECT_EQ(up->exit_code(), 0);
  EXPECT_TRUE(overlapped) << "the upgrade ended before the peer's last query";
  std::printf("1000 peer queries beside the upgrade took %lld ms\n",
              static_cast<long long>(took.count()));
}

}  // namespace
