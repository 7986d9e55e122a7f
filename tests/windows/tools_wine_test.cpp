// The Windows edition's programs beside the upgrade: orvixinfo.exe against
// orvixsim.exe, orvixsim.exe stopped with Ctrl-C and Ctrl-Break and its
// refusal of --device-dir, the library's error report (one line on standard
// error, no message box unless asked for) and its debug output
// (KX_DEBUG_OUTPUT). The helper processes are this program run again.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "dedoda.h"
#include "support/scoped_env.h"
#include "tests/windows/child_process.h"
#include "trace/trace.h"

namespace {

using wintest::Child;

constexpr int kReadyLimitMs = 60000;
constexpr int kRunLimitMs = 120000;

std::string self_path() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  return path;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A file name in the temporary folder, removed when the object goes.
struct TempFile {
  TempFile() {
    char folder[MAX_PATH] = {};
    char name[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, folder);
    GetTempFileNameA(folder, "kxt", 0, name);
    path = name;
    DeleteFileA(path.c_str());
  }
  ~TempFile() { DeleteFileA(path.c_str()); }
  std::string path;
};

// orvixsim.exe with `args` in the current namespace, ready to serve.
std::unique_ptr<Child> start_simulator(const std::vector<std::string>& args = {}) {
  auto sim = Child::start(wintest::program_path("ORVIXSIM_PATH"), args);
  if (sim && !sim->wait_for_output("orvixsim: ready", kReadyLimitMs)) {
    ADD_FAILURE() << "orvixsim.exe did not get ready; it said:\n" << sim->out() << sim->err();
    sim.reset();
  }
  return sim;
}

// ---- orvixinfo.exe ----

TEST(OrvixinfoWine, ListsTheSimulatedBoardAsTheLinuxEditionDoes) {
  kxtest::ScopedEnv space("KX_SIM_NAMESPACE", wintest::unique_namespace());
  kxtest::ScopedEnv info("ORVIXINFO_PATH", ORVIXINFO_BUILD_PATH);
  const auto sim = start_simulator({"--board", "serial=4711"});
  ASSERT_TRUE(sim);
  auto run = Child::start(wintest::program_path("ORVIXINFO_PATH"), {"--json"});
  ASSERT_TRUE(run);
  ASSERT_TRUE(run->wait(kRunLimitMs)) << run->out();
  EXPECT_EQ(run->exit_code(), 1) << run->err();  // the old image set: upgrade needed
  EXPECT_EQ(run->err(), "");
  const auto document = nlohmann::json::parse(wintest::without_cr(run->out()), nullptr, false);
  ASSERT_FALSE(document.is_discarded()) << run->out();
  ASSERT_EQ(document["boards"].size(), 1u);
  const auto& board = document["boards"][0];
  EXPECT_EQ(board["serial_number"], 4711);
  EXPECT_EQ(board["driver_version"]["text"], "2.9.1.0");
  EXPECT_EQ(board["verdict"]["state"], "upgrade available");
  EXPECT_EQ(board["verdict"]["regions"], (std::vector<int>{1, 2, 3, 4, 6}));
  EXPECT_EQ(board["regions"].size(), 6u);
  EXPECT_EQ(document["status"]["name"], "upgrade needed");

  // Without a simulator: no Orvix board, status 2.
  kxtest::ScopedEnv empty("KX_SIM_NAMESPACE", wintest::unique_namespace());
  auto none = Child::start(wintest::program_path("ORVIXINFO_PATH"), {});
  ASSERT_TRUE(none);
  ASSERT_TRUE(none->wait(kRunLimitMs));
  EXPECT_EQ(none->exit_code(), 2) << none->out() << none->err();
}

// ---- orvixsim.exe ----

TEST(OrvixsimWine, RefusesTheDeviceFolder) {
  auto sim = Child::start(wintest::program_path("ORVIXSIM_PATH"), {"--device-dir", "C:\\boards"});
  ASSERT_TRUE(sim);
  ASSERT_TRUE(sim->wait(kRunLimitMs));
  EXPECT_NE(sim->exit_code(), 0);
  EXPECT_NE(sim->err().find("--device-dir is Linux-only"), std::string::npos) << sim->err();
  EXPECT_EQ(sim->out().find("ready"), std::string::npos) << sim->out();
}

// Swallows the Ctrl-C that the test sends to its own console, which it
// shares with the simulator.
BOOL WINAPI ignore_console_event(DWORD) { return TRUE; }

// Starts orvixsim.exe on a console of the test's own, sends it `event` and
// checks that it stopped cleanly and gave up its namespace. Skips when the
// system refuses to send the event.
void expect_clean_stop(DWORD event, unsigned creation_flags) {
  // A console of our own, so that the event reaches this test's children only.
  FreeConsole();
  if (!AllocConsole())
    GTEST_SKIP() << "no console to send the event on (error " << GetLastError() << ")";
  SetConsoleCtrlHandler(ignore_console_event, TRUE);
  kxtest::ScopedEnv space("KX_SIM_NAMESPACE", wintest::unique_namespace());
  auto sim = Child::start(wintest::program_path("ORVIXSIM_PATH"), {}, "", creation_flags);
  ASSERT_TRUE(sim);
  ASSERT_TRUE(sim->wait_for_output("orvixsim: ready", kReadyLimitMs)) << sim->err();
  // Ctrl-Break goes to the simulator's own process group.
  const DWORD group = (creation_flags & CREATE_NEW_PROCESS_GROUP) != 0 ? sim->pid() : 0;
  if (!GenerateConsoleCtrlEvent(event, group)) {
    GTEST_SKIP() << "this system does not send the event (error " << GetLastError() << ")";
  }
  ASSERT_TRUE(sim->wait(kRunLimitMs)) << "orvixsim.exe did not stop";
  EXPECT_EQ(sim->exit_code(), 0) << sim->err();
  // It gave up the namespace: nothing answers there, and a new simulator may
  // serve it at once.
  EXPECT_EQ(kx_open("PCI,card:0"), nullptr);
  EXPECT_TRUE(start_simulator()) << "the namespace is still held";
}

TEST(OrvixsimWine, CtrlCStopsItCleanly) { expect_clean_stop(CTRL_C_EVENT, 0); }

// (Wine 8 refuses to send Ctrl-Break, error 6: the test skips there.)
TEST(OrvixsimWine, CtrlBreakStopsItCleanly) {
  expect_clean_stop(CTRL_BREAK_EVENT, CREATE_NEW_PROCESS_GROUP);
}

// ---- the library's reports ----

// The child: one error report with two lines, through the library.
int child_report() {
  kx::trace::report_error("first line\nsecond %d\n", 2);
  // No message box was asked for, so the library never loaded user32.
  return GetModuleHandleA("user32.dll") == nullptr ? 0 : 3;
}

TEST(ReportsWine, AnErrorReportIsOneLineOnStandardErrorAndGoesToTheDebugOutput) {
  TempFile debug;
  {
    kxtest::ScopedEnv box("KX_MESSAGE_BOX", nullptr);
    kxtest::ScopedEnv output("KX_DEBUG_OUTPUT", debug.path);
    auto child = Child::start(self_path(), {"--child", "report"});
    ASSERT_TRUE(child);
    ASSERT_TRUE(child->wait(kRunLimitMs)) << "the report waits for something";
    EXPECT_EQ(child->exit_code(), 0) << "a message box was opened";
    EXPECT_EQ(child->err(), "Error:DEDODA: first line second 2\n");
    EXPECT_EQ(child->out(), "");
    EXPECT_EQ(read_file(debug.path), "first line\nsecond 2\n");
  }
  // "-": the debug output joins standard error, after the report.
  kxtest::ScopedEnv output("KX_DEBUG_OUTPUT", "-");
  auto child = Child::start(self_path(), {"--child", "report"});
  ASSERT_TRUE(child);
  ASSERT_TRUE(child->wait(kRunLimitMs));
  EXPECT_EQ(child->exit_code(), 0);
  EXPECT_EQ(wintest::without_cr(child->err()),
            "Error:DEDODA: first line second 2\nfirst line\nsecond 2\n");
}

TEST(ReportsWine, TraceLinesOfAnUpgradeRunGoToTheDebugOutputFile) {
  kxtest::ScopedEnv space("KX_SIM_NAMESPACE", wintest::unique_namespace());
  const auto sim = start_simulator({"--board", "trace=2"});
  ASSERT_TRUE(sim);
  TempFile debug;
  kxtest::ScopedEnv output("KX_DEBUG_OUTPUT", debug.path);
  auto up = Child::start(wintest::program_path("ORVIXUP_PATH"), {}, "n\n");
  ASSERT_TRUE(up);
  ASSERT_TRUE(up->wait(kRunLimitMs)) << up->out();
  EXPECT_EQ(up->exit_code(), 0) << up->out();
  const std::string trace = read_file(debug.path);
  EXPECT_NE(trace.find("kx_query"), std::string::npos) << trace;
  EXPECT_EQ(up->err(), "") << "trace lines belong in the debug output only";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--child") == 0) {
    if (std::strcmp(argv[2], "report") == 0) return child_report();
    return 2;
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
