// The upgrade history and the metrics of the Windows edition, under Wine:
// orvixup.exe appends its record under %ProgramData%\Orvix, orvixinfo.exe
// reads it back and replaces a metrics file, and a history that cannot be
// written is one warning line that changes nothing else. The system's
// folder gets an access list of its own, and one that other users may
// write is refused.
#include <gtest/gtest.h>
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "support/scoped_env.h"
#include "tests/windows/child_process.h"

namespace {

using wintest::Child;
using Json = nlohmann::json;

constexpr int kLimitMs = 120000;

struct RunOutcome {
  std::string out;
  std::string err;
  int status = -1;
};

RunOutcome run(const std::string& program, const std::vector<std::string>& args,
               const std::string& input = "") {
  RunOutcome run;
  auto child = Child::start(program, args, input);
  if (!child) return run;
  if (!child->wait(kLimitMs)) {
    ADD_FAILURE() << program << " did not finish; output so far:\n" << child->out();
    return run;
  }
  run.out = wintest::without_cr(child->out());
  run.err = wintest::without_cr(child->err());
  run.status = child->exit_code();
  return run;
}

std::string orvixup() { return wintest::program_path("ORVIXUP_PATH"); }
// The build's orvixinfo.exe, through drive Z: as Wine shows the build folder.
std::string orvixinfo() {
  std::string path = ORVIXINFO_WINE_PATH;
  if (path[0] == '/') path.insert(0, "Z:");
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

std::string read_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// orvixsim.exe with a board that the driver check refuses: orvixup.exe
// hands it to the upgrade and writes its record without a question.
class RefusedBoard : public ::testing::Test {
 protected:
  void SetUp() override {
    sim_ = Child::start(wintest::program_path("ORVIXSIM_PATH"),
                        {"--board", "driver=2.9.0.0,serial=4242"});
    ASSERT_TRUE(sim_ && sim_->wait_for_output("orvixsim: ready", 60000))
        << (sim_ ? sim_->err() : "");
  }
  kxtest::ScopedEnv space_{"KX_SIM_NAMESPACE", wintest::unique_namespace()};
  std::unique_ptr<Child> sim_;
};

TEST_F(RefusedBoard, TheRecordLandsUnderProgramDataAndReadsBack) {
  kxtest::ScopedEnv history("ORVIX_HISTORY", nullptr);
  const char* data = std::getenv("ProgramData");
  ASSERT_NE(data, nullptr);
  const std::string path = std::string(data) + "\\Orvix\\history.jsonl";
  std::remove(path.c_str());

  const RunOutcome up = run(orvixup(), {});
  EXPECT_EQ(up.status, 0) << up.out << up.err;
  EXPECT_EQ(up.err, "");
  const std::string text = read_file(path);
  ASSERT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  const Json record = Json::parse(text);
  EXPECT_EQ(record["serial"], 4242);
  EXPECT_EQ(record["answer"], "refused");
  EXPECT_EQ(record["check"], "driver");

  const RunOutcome info = run(orvixinfo(), {"--history", "--json"});
  EXPECT_EQ(info.status, 0) << info.err;
  const Json document = Json::parse(info.out, nullptr, false);
  ASSERT_FALSE(document.is_discarded()) << info.out;
  EXPECT_EQ(document["history"]["path"], path);
  ASSERT_EQ(document["records"].size(), 1u);
  EXPECT_EQ(document["records"][0], record);

  // The metrics replace an older file in one step.
  const std::string metrics = std::string(data) + "\\Orvix\\orvix.prom";
  std::ofstream(metrics) << "old\n";
  const RunOutcome prom = run(orvixinfo(), {"--prometheus", "--output", metrics});
  EXPECT_EQ(prom.status, 0) << prom.err;
  const std::string exposition = read_file(metrics);
  EXPECT_NE(exposition.find(
                R"(orvix_board_state{index="0",serial="4242",state="refused",check="driver"} 1)"),
            std::string::npos)
      << exposition;
  EXPECT_NE(exposition.find(
                R"(orvix_board_last_upgrade_result{index="0",serial="4242",result="refused"} 1)"),
            std::string::npos);
  std::remove(metrics.c_str());
  std::remove(path.c_str());
}

TEST_F(RefusedBoard, AnUnwritableHistoryIsOneWarningLine) {
  RunOutcome baseline;
  {
    kxtest::ScopedEnv off("ORVIX_HISTORY", "off");
    baseline = run(orvixup(), {});
  }
  EXPECT_EQ(baseline.err, "");
  // A folder where the file should be, and a folder that cannot exist.
  const char* temp = std::getenv("TEMP");
  ASSERT_NE(temp, nullptr);
  const std::string plain = std::string(temp) + "\\orvix-plain-file";
  std::ofstream(plain) << "not a folder\n";
  for (const std::string& path : {std::string(temp), plain + "\\history.jsonl"}) {
    SCOPED_TRACE(path);
    kxtest::ScopedEnv history("ORVIX_HISTORY", path);
    const RunOutcome r = run(orvixup(), {});
    EXPECT_EQ(r.out, baseline.out);
    EXPECT_EQ(r.status, baseline.status);
    EXPECT_EQ(
        r.err.rfind("orvixup: warning: the upgrade history " + path + " cannot be written: ", 0),
        0u)
        << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  std::remove(plain.c_str());
}

// The user that runs the test (and the programs it starts).
PSID current_user() {
  alignas(8) static unsigned char buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
  HANDLE token = nullptr;
  DWORD length = 0;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &length);
    CloseHandle(token);
  }
  return reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid;
}

// Whether an entry of the folder's access list lets someone other than the
// administrators, SYSTEM, the creator-owner placeholder or the user who
// runs the programs write there.
bool others_may_write(const std::string& folder, std::string& why) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ACL* dacl = nullptr;
  if (GetNamedSecurityInfoA(folder.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                            nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
    why = "security unreadable";
    return true;
  }
  bool open = dacl == nullptr;
  for (DWORD k = 0; dacl != nullptr && k < dacl->AceCount; ++k) {
    void* entry = nullptr;
    if (!GetAce(dacl, k, &entry) ||
        static_cast<ACE_HEADER*>(entry)->AceType != ACCESS_ALLOWED_ACE_TYPE)
      continue;
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
    PSID sid = &allowed->SidStart;
    if (IsWellKnownSid(sid, WinBuiltinAdministratorsSid) ||
        IsWellKnownSid(sid, WinLocalSystemSid) || IsWellKnownSid(sid, WinCreatorOwnerSid) ||
        EqualSid(sid, current_user()))
      continue;
    if ((allowed->Mask &
         (FILE_ADD_FILE | FILE_WRITE_DATA | GENERIC_WRITE | GENERIC_ALL | WRITE_DAC)) != 0) {
      char* text = nullptr;
      ConvertSidToStringSidA(sid, &text);
      why = std::string("writable by ") + (text != nullptr ? text : "?");
      LocalFree(text);
      open = true;
    }
  }
  LocalFree(descriptor);
  return open;
}

void remove_folder(const std::string& folder) {
  for (const char* name : {"\\history.jsonl", "\\orvix.prom"}) std::remove((folder + name).c_str());
  RemoveDirectoryA(folder.c_str());
}

TEST_F(RefusedBoard, TheSystemFolderIsTheAdministratorsAloneAndAnOpenOneIsRefused) {
  kxtest::ScopedEnv history("ORVIX_HISTORY", nullptr);
  const char* data = std::getenv("ProgramData");
  ASSERT_NE(data, nullptr);
  const std::string folder = std::string(data) + "\\Orvix";
  remove_folder(folder);

  // Made by orvixup.exe: administrators and SYSTEM write, users read.
  const RunOutcome made = run(orvixup(), {});
  EXPECT_EQ(made.err, "");
  std::string why;
  EXPECT_FALSE(others_may_write(folder, why)) << why;

  // The metrics file: a folder in its place is refused and left as it is.
  const RunOutcome prom = run(orvixinfo(), {"--prometheus", "--output", folder});
  EXPECT_EQ(prom.status, 3);
  EXPECT_NE(prom.err.find("a folder, not a regular file; left as it is"), std::string::npos)
      << prom.err;
  EXPECT_NE(GetFileAttributesA(folder.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);

  // A folder that a user made first, open to everyone: refused by both
  // programs, the upgrade itself unchanged.
  remove_folder(folder);
  SECURITY_ATTRIBUTES open{};
  open.nLength = sizeof open;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA(
      "D:P(A;OICI;FA;;;WD)", SDDL_REVISION_1, &open.lpSecurityDescriptor, nullptr));
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), &open));
  LocalFree(open.lpSecurityDescriptor);
  if (!others_may_write(folder, why)) {
    remove_folder(folder);
    GTEST_SKIP()
        << "this Wine keeps no access list of a folder (it shows one made from the file's mode): "
           "an open folder cannot be made here";
  }
  const RunOutcome refused = run(orvixup(), {});
  EXPECT_EQ(refused.out, made.out);
  EXPECT_EQ(refused.status, made.status);
  EXPECT_NE(refused.err.find("writable by other users than the administrators; refused"),
            std::string::npos)
      << refused.err;
  std::ofstream(folder + "\\history.jsonl") << "{\"serial\":1}\n";
  const RunOutcome info = run(orvixinfo(), {"--history"});
  EXPECT_EQ(info.status, 3) << info.out;
  EXPECT_NE(info.err.find("refused"), std::string::npos) << info.err;

  remove_folder(folder);
}

}  // namespace
