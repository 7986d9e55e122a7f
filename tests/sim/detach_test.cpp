// orvixsim --detach as an operator's shell line uses it: the command returns
// once the simulator serves, with nothing but its pid on standard output, so
// a client started right after finds the board; kill PID stops it, and it
// removes what it created. A simulator that cannot start says why and the
// command fails.
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dedoda.h"
#include "platform/process.h"
#include "support/scoped_env.h"
#include "support/sim_process.h"
#include "support/temp_dir.h"

namespace {

using kxtest::ScopedEnv;

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Stops a detached simulator when the test ends, however it ends.
struct DetachedSimulator {
  pid_t pid = -1;
  ~DetachedSimulator() {
    if (pid > 0) kill(pid, SIGKILL);
  }
  // Sends the stop request and waits (at most 10 s) until the process ended.
  bool stop() {
    kill(pid, SIGTERM);
    for (int i = 0; i < 1000 && platform::process_alive(static_cast<std::uint32_t>(pid)); ++i)
      usleep(10000);
    const bool ended = !platform::process_alive(static_cast<std::uint32_t>(pid));
    if (ended) pid = -1;
    return ended;
  }
};

struct FrontCase {
  const char* name;
  bool device_front;
};
void PrintTo(const FrontCase& front, std::ostream* out) { *out << front.name; }

class DetachTest : public testing::TestWithParam<FrontCase> {};

TEST_P(DetachTest, ReturnsOnceServingPrintsPidAndStopsOnKill) {
  kxtest::TempDir dir;
  const std::string devices = dir.path() + "/devices";
  std::filesystem::create_directory(devices);
  ScopedEnv name_space("KX_SIM_NAMESPACE", kxtest::unique_namespace());
  ScopedEnv device_dir("KX_DEVICE_DIR", devices);
  const std::string log = dir.path() + "/orvixsim.log";

  std::vector<std::string> argv{kxtest::program_path("ORVIXSIM_PATH"), "--detach", "--output", log};
  if (GetParam().device_front) argv.insert(argv.end(), {"--device-dir", devices});
  argv.insert(argv.end(), {"--board", "serial=4711"});
  const auto run = kxtest::run_program(argv, "", {}, 30000);

  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  std::smatch pid_text;
  ASSERT_TRUE(std::regex_match(run.out, pid_text, std::regex("([0-9]+)\n"))) << run.out;
  DetachedSimulator simulator{static_cast<pid_t>(std::stoi(pid_text[1]))};
  EXPECT_NE(simulator.pid, getpid());
  EXPECT_TRUE(platform::process_alive(static_cast<std::uint32_t>(simulator.pid)));

  // No wait between the command's return and the first client.
  kx_handle* kx = nullptr;
  ASSERT_EQ(kx_openex(&kx, "PCI,card:0", 1, 0, 0, 0), KX_OK);
  int serial = 0;
  EXPECT_EQ(kx_query(kx, KX_QUERY_SERIALNUMBER, 0, &serial), KX_OK);
  EXPECT_EQ(serial, 4711);
  kx_close(kx);

  ASSERT_TRUE(simulator.stop()) << "orvixsim did not end on SIGTERM";
  EXPECT_NE(read_file(log).find("orvixsim: ready"), std::string::npos) << read_file(log);
  EXPECT_FALSE(std::filesystem::exists(devices + "/QMXDriver0"));
  kx = nullptr;
  EXPECT_NE(kx_openex(&kx, "PCI,card:0", 1, 0, 0, 0), KX_OK)
      << "a board is still served after the stop";
  if (kx != nullptr) kx_close(kx);
}

INSTANTIATE_TEST_SUITE_P(Fronts, DetachTest,
                         testing::Values(FrontCase{"SharedMemory", false},
                                         FrontCase{"DeviceEndpoints", true}),
                         [](const testing::TestParamInfo<FrontCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

// Every way a detached start fails: the command ends with a status other
// than 0, nothing but an error on standard error, and no simulator is left.
TEST(DetachFailure, StartThatCannotServeFailsWithItsReason) {
  kxtest::SimProcess first(kxtest::front_options(false, {}));
  ASSERT_TRUE(first.ready());
  kxtest::TempDir dir;
  const std::string sim = kxtest::program_path("ORVIXSIM_PATH");
  struct Case {
    const char* what;
    std::vector<std::string> argv;
    int status;
    const char* message;
  } const cases[] = {
      {"namespace already served", {sim, "--detach"}, 1, "another simulator already serves"},
      {"bad board key", {sim, "--detach", "--board", "bogus=1"}, 2, "unknown board key"},
      {"--output without --detach",
       {sim, "--output", dir.path() + "/x.log"},
       2,
       "goes with '--detach'"},
      {"output file cannot be made",
       {sim, "--detach", "--output", dir.path() + "/missing/x.log"},
       2,
       "--detach:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto run =
        kxtest::run_program(c.argv, "", {"KX_SIM_NAMESPACE=" + first.sim_namespace()}, 30000);
    EXPECT_EQ(run.exit_code, c.status) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
  EXPECT_TRUE(first.ready());
}

}  // namespace
