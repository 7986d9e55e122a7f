// orvixinfo --prometheus end to end: the metrics of a mixed set of
// simulated boards (with a history) pass promtool's check, --output replaces
// its file in one step, and node_exporter's textfile collector serves the
// boards' series.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "orvixinfo_run.h"
#include "support/sim_process.h"
#include "support/temp_dir.h"
#include "updater/orvixup_log.h"

namespace {

using kxtest::SimProcess;

// Boards of every kind: the upgrade available, refused by each kind of check,
// another device type.
const std::vector<std::string> kMixedBoards = {
    "serial=3001",         "serial=3002,driver=2.9.0.0", "serial=3003,epld=0x10056",
    "devtype=22,serial=7", "serial=3004,cpld=1.0.0.0",   "serial=3005,options=1"};

// The series that every run must show, whatever the time and duration.
const char* const kWantedSeries[] = {
    R"(orvix_board_info{index="0",serial="3001",type="Orvix",driver="2.9.1.0",cpld="2.0.0.0",chip_pair="fx100-sx55"} 1)",
    R"(orvix_board_info{index="3",serial="7",type="Soltane",driver="",cpld="",chip_pair=""} 1)",
    R"(orvix_board_state{index="0",serial="3001",state="upgrade_available",check=""} 1)",
    R"(orvix_board_state{index="1",serial="3002",state="refused",check="driver"} 1)",
    R"(orvix_board_state{index="2",serial="3003",state="refused",check="chip_pair"} 1)",
    R"(orvix_board_state{index="4",serial="3004",state="refused",check="cpld"} 1)",
    R"(orvix_board_state{index="5",serial="3005",state="refused",check="variant"} 1)",
    R"(orvix_flash_region_info{index="0",serial="3001",region="1",module="pciflash1",version="1.0.30.27",label="fx 20130612 30.27"} 1)",
    R"(orvix_board_last_upgrade_result{index="1",serial="3002",result="refused"} 1)",
    R"(orvix_board_last_upgrade_result{index="0",serial="3001",result="aborted"} 1)",
    "orvix_inventory_success 1",
};

// The full path of a program on PATH; the bare name when it is not there
// (running it then fails).
std::string tool(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path != nullptr ? path : "/usr/bin");
  std::string folder;
  while (std::getline(folders, folder, ':'))
    if (access((folder + "/" + name).c_str(), X_OK) == 0) return folder + "/" + name;
  return name;
}

std::string read_file(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Simulated boards with a history: board 0 aborted, board 1 refused.
class MetricsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim_.ready());
    for (const char* board : {"PCI,card:0", "PCI,card:1"})
      orvixup_log::run({board}, "n\n", orvixup_log::kQuickRunMs, {history_});
  }
  SimProcess sim_{kxtest::front_options(true, kMixedBoards)};
  kxtest::TempDir dir_;
  std::string history_ = "ORVIX_HISTORY=" + dir_.path() + "/history.jsonl";
};

TEST_F(MetricsFixture, PromtoolFindsNothingToReport) {
  const auto r = orvixinfo_run::run({"--prometheus"}, {history_});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  for (const char* series : kWantedSeries)
    EXPECT_NE(r.out.find(series), std::string::npos) << series << "\n" << r.out;
  const auto check = kxtest::run_program({tool("promtool"), "check", "metrics"}, r.out, {}, 60000);
  EXPECT_EQ(check.exit_code, 0)
      << "promtool missing or failed (scripts/install-deps.sh installs it)\n"
      << check.err;
  EXPECT_EQ(check.out + check.err, "");
}

TEST_F(MetricsFixture, OutputReplacesTheFileInOneStep) {
  const std::string file = dir_.path() + "/orvix.prom";
  std::ofstream(file) << "old\n";
  const auto r = orvixinfo_run::run({"--prometheus", "--output", file}, {history_});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "");
  const std::string text = read_file(file);
  for (const char* series : kWantedSeries)
    EXPECT_NE(text.find(series), std::string::npos) << series;
  // Nothing is left beside it.
  std::vector<std::string> names;
  DIR* folder = opendir(dir_.path().c_str());
  while (const dirent* entry = readdir(folder)) names.push_back(entry->d_name);
  closedir(folder);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".", "..", "history.jsonl", "orvix.prom"}));

  // A file that cannot be replaced is an error, and the old one stays.
  const auto bad = orvixinfo_run::run(
      {"--prometheus", "--output", dir_.path() + "/none/orvix.prom"}, {history_});
  EXPECT_EQ(bad.exit_code, orvixinfo_run::kError);
  EXPECT_EQ(bad.err.rfind("orvixinfo: cannot write the metrics: ", 0), 0u) << bad.err;
}

// A series line with its labels in name order, as node_exporter writes them.
std::string sorted_labels(const std::string& series) {
  const std::size_t open = series.find('{');
  const std::size_t close = series.rfind('}');
  if (open == std::string::npos || close == std::string::npos) return series;
  const std::string inner = series.substr(open + 1, close - open - 1);
  const std::regex label(R"re((\w+)="((?:[^"\\]|\\.)*)")re");
  std::vector<std::string> labels;
  for (auto it = std::sregex_iterator(inner.begin(), inner.end(), label);
       it != std::sregex_iterator(); ++it)
    labels.push_back(it->str());
  std::sort(labels.begin(), labels.end());
  std::string text = series.substr(0, open + 1);
  for (std::size_t i = 0; i < labels.size(); ++i) text += (i == 0 ? "" : ",") + labels[i];
  return text + series.substr(close);
}

// A port on 127.0.0.1 that nothing listens on just now.
int free_port() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (bind(s, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    close(s);
    return -1;
  }
  close(s);
  return ntohs(address.sin_port);
}

// GET /metrics from 127.0.0.1:port; empty when nothing answers.
std::string get_metrics(int port) {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  timeval limit{5, 0};
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string reply;
  if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    const std::string request = "GET /metrics HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    if (write(s, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
      char buffer[65536];
      ssize_t got = 0;
      while ((got = read(s, buffer, sizeof buffer)) > 0)
        reply.append(buffer, static_cast<std::size_t>(got));
    }
  }
  close(s);
  return reply;
}

// Debian's node_exporter with only the textfile collector, on 127.0.0.1. It
// is killed when the object goes away, or with the test process (its time
// limit); its output goes to a file, so it never holds the test's pipes.
class NodeExporter {
 public:
  NodeExporter(int port, const std::string& folder, const std::string& log) {
    const std::vector<std::string> args = {tool("prometheus-node-exporter"),
                                           "--web.listen-address=127.0.0.1:" + std::to_string(port),
                                           "--collector.disable-defaults", "--collector.textfile",
                                           "--collector.textfile.directory=" + folder};
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int none = open("/dev/null", O_RDONLY);
      if (out < 0 || none < 0) _exit(126);
      dup2(none, 0);
      dup2(out, 1);
      dup2(out, 2);
      std::vector<char*> argv;
      for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
  }
  ~NodeExporter() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  NodeExporter(const NodeExporter&) = delete;
  NodeExporter& operator=(const NodeExporter&) = delete;
  // True while it runs (it ends at once when it cannot listen).
  bool running() const {
    int status = 0;
    return pid_ > 0 && waitpid(pid_, &status, WNOHANG) == 0;
  }

 private:
  pid_t pid_ = -1;
};

TEST_F(MetricsFixture, NodeExporterServesTheBoardsSeries) {
  ASSERT_EQ(
      kxtest::run_program({tool("prometheus-node-exporter"), "--version"}, "", {}, 60000).exit_code,
      0)
      << "prometheus-node-exporter is missing (scripts/install-deps.sh installs it)";
  kxtest::TempDir textfiles;
  const auto r = orvixinfo_run::run({"--prometheus", "--output", textfiles.path() + "/orvix.prom"},
                                    {history_});
  ASSERT_EQ(r.exit_code, 0) << r.err;

  const int port = free_port();
  ASSERT_GT(port, 0);
  kxtest::TempDir logs;
  NodeExporter exporter(port, textfiles.path(), logs.path() + "/node_exporter.log");
  // Wait until it answers with the boards, while it runs, at most 60 s.
  std::string page;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (exporter.running() && std::chrono::steady_clock::now() < deadline) {
    page = get_metrics(port);
    if (page.find("orvix_board_info") != std::string::npos) break;
    std::this_thread::yield();
  }
  ASSERT_NE(page.find("orvix_board_info"), std::string::npos)
      << "node_exporter did not serve the file:\n"
      << page << read_file(logs.path() + "/node_exporter.log");
  for (const char* series : kWantedSeries)
    EXPECT_NE(page.find(sorted_labels(series)), std::string::npos) << sorted_labels(series);
  // The file was read without an error.
  EXPECT_NE(page.find("node_textfile_scrape_error 0"), std::string::npos);
}

}  // namespace
