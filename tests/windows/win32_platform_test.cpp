// The Win32 platform layer: named objects across two processes (the helper
// process is this test program run again with --child), the "abandoned"
// result of a named mutex whose holder ended, the security of the named
// objects, and device I/O that fails cleanly where no board driver is.
#include <windows.h>
#include <aclapi.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "dedoda.h"
#include "platform/device.h"
#include "platform/last_error.h"
#include "platform/named_event.h"
#include "platform/named_mutex.h"
#include "platform/object_names.h"
#include "platform/shared_section.h"
#include "platform/word_wake.h"
#include "tests/windows/child_process.h"
#include "support/scoped_env.h"

namespace {

using platform::NamedEvent;
using platform::NamedMutex;
using platform::SharedSection;
using platform::WaitResult;

constexpr int kChildLimitMs = 60000;
constexpr std::uint32_t kChildMark = 0x600DCAFE;

std::string self_path() {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, sizeof path);
  return path;
}

// Runs this program again as a helper with `role`; the namespace of the
// names goes along in the environment.
std::unique_ptr<wintest::Child> helper(const char* role) {
  return wintest::Child::start(self_path(), {"--child", role});
}

// ---- the helper's roles ----

// Writes the mark into the section and sets the event.
int child_signal() {
  auto section = SharedSection::open("section");
  auto event = NamedEvent::open("event");
  if (!section || !event) return 10;
  std::memcpy(section->data(), &kChildMark, sizeof kChildMark);
  event->set();
  return 0;
}

// Takes the mutex and ends without releasing it.
int child_hold_mutex() {
  auto mutex = NamedMutex::open("mutex");
  if (!mutex || mutex->wait(kChildLimitMs) != WaitResult::signaled) return 10;
  ExitProcess(0);
}

class NamedObjects : public testing::Test {
 protected:
  kxtest::ScopedEnv space_{"KX_SIM_NAMESPACE", wintest::unique_namespace()};
};

TEST_F(NamedObjects, EventAndSectionReachAnotherProcess) {
  auto section = SharedSection::create("section", 4096);
  auto event = NamedEvent::create("event", true, false);
  ASSERT_TRUE(section && event);
  auto child = helper("signal");
  ASSERT_TRUE(child);
  EXPECT_EQ(event->wait(kChildLimitMs), WaitResult::signaled);
  std::uint32_t seen = 0;
  std::memcpy(&seen, section->data(), sizeof seen);
  EXPECT_EQ(seen, kChildMark);
  ASSERT_TRUE(child->wait(kChildLimitMs));
  EXPECT_EQ(child->exit_code(), 0);
  // Manual reset: it stays set until reset.
  EXPECT_EQ(event->wait(0), WaitResult::signaled);
  event->reset();
  EXPECT_EQ(event->wait(10), WaitResult::timeout);
}

TEST_F(NamedObjects, AnAutoResetEventLetsOneWaitThroughPerSet) {
  auto event = NamedEvent::create("auto", false, true);
  auto opened = NamedEvent::open("auto");
  ASSERT_TRUE(event && opened);
  EXPECT_EQ(opened->wait(0), WaitResult::signaled);
  EXPECT_EQ(event->wait(10), WaitResult::timeout);
  std::thread setter([&] {
    Sleep(50);
    event->set();
  });
  EXPECT_EQ(opened->wait(kChildLimitMs), WaitResult::signaled);
  setter.join();
  EXPECT_EQ(opened->wait(0), WaitResult::timeout);
}

TEST_F(NamedObjects, AMutexWhoseHolderProcessEndedIsAbandoned) {
  auto mutex = NamedMutex::create("mutex", false);
  ASSERT_TRUE(mutex);
  auto child = helper("hold-mutex");
  ASSERT_TRUE(child);
  ASSERT_TRUE(child->wait(kChildLimitMs));
  ASSERT_EQ(child->exit_code(), 0);
  EXPECT_EQ(mutex->wait(kChildLimitMs), WaitResult::abandoned);
  // Now ours, and usable as before.
  EXPECT_TRUE(mutex->release());
  EXPECT_EQ(mutex->wait(0), WaitResult::signaled);
  EXPECT_TRUE(mutex->release());
}

TEST_F(NamedObjects, AMutexIsAbandonedByAnEndedThreadAndHeldByALiveOne) {
  auto mutex = NamedMutex::create("mutex", false);
  auto opened = NamedMutex::open("mutex");
  ASSERT_TRUE(mutex && opened);
  std::atomic<bool> holding{false}, let_go{false};
  std::thread holder([&] {
    ASSERT_EQ(opened->wait(kChildLimitMs), WaitResult::signaled);
    EXPECT_EQ(opened->wait(0), WaitResult::signaled);  // the owner may take it again
    EXPECT_TRUE(opened->release());
    holding = true;
    while (!let_go) Sleep(1);
  });
  while (!holding) Sleep(1);
  EXPECT_EQ(mutex->wait(100), WaitResult::timeout);
  EXPECT_FALSE(mutex->release());
  EXPECT_EQ(platform::last_error(), platform::kErrorNotOwner);
  let_go = true;
  holder.join();
  EXPECT_EQ(mutex->wait(kChildLimitMs), WaitResult::abandoned);
  EXPECT_TRUE(mutex->release());
}

TEST_F(NamedObjects, MissingObjectsAreNotFound) {
  EXPECT_FALSE(NamedEvent::open("missing"));
  EXPECT_EQ(platform::last_error(), platform::kErrorFileNotFound);
  EXPECT_FALSE(NamedMutex::open("missing"));
  EXPECT_EQ(platform::last_error(), platform::kErrorFileNotFound);
  EXPECT_FALSE(SharedSection::open("missing"));
  EXPECT_EQ(platform::last_error(), platform::kErrorFileNotFound);
}

// The access list of every named object has one entry: the current user.
TEST_F(NamedObjects, OnlyTheCurrentUserIsGrantedAccess) {
  auto event = NamedEvent::create("event", true, false);
  auto mutex = NamedMutex::create("mutex", false);
  auto section = SharedSection::create("section", 4096);
  auto wake = platform::WordWake::create("wake");
  ASSERT_TRUE(event && mutex && section && wake);

  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  alignas(8) unsigned char user_buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
  DWORD length = 0;
  ASSERT_TRUE(GetTokenInformation(token, TokenUser, user_buffer, sizeof user_buffer, &length));
  CloseHandle(token);
  PSID user = reinterpret_cast<TOKEN_USER*>(user_buffer)->User.Sid;

  struct Object {
    const char* what;
    HANDLE handle;
  };
  const std::string event_name = platform::shared_object_path("event", "event");
  const std::string mutex_name = platform::shared_object_path("mutex", "mutex");
  const std::string section_name = platform::shared_object_path("section", "section");
  const std::string wake_name = platform::shared_object_path("wake", "wake");
  const Object objects[] = {
      {"event", OpenEventA(READ_CONTROL, FALSE, event_name.c_str())},
      {"mutex", OpenMutexA(READ_CONTROL, FALSE, mutex_name.c_str())},
      {"section", OpenFileMappingA(READ_CONTROL, FALSE, section_name.c_str())},
      {"word wake-up", OpenEventA(READ_CONTROL, FALSE, wake_name.c_str())},
  };
  for (const Object& object : objects) {
    SCOPED_TRACE(object.what);
    ASSERT_NE(object.handle, nullptr) << GetLastError();
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(GetSecurityInfo(object.handle, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &dacl, nullptr, &descriptor),
              static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_NE(dacl, nullptr);
    EXPECT_EQ(dacl->AceCount, 1);
    void* ace = nullptr;
    ASSERT_TRUE(GetAce(dacl, 0, &ace));
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    EXPECT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
    EXPECT_TRUE(EqualSid(reinterpret_cast<PSID>(&allowed->SidStart), user));
    LocalFree(descriptor);
    CloseHandle(object.handle);
  }
}

// ---- the device calls where no board driver is installed ----

TEST(DeviceWithoutDriver, OpeningTheDriversPathFailsAndKxOpenFindsNoBoard) {
  kxtest::ScopedEnv space("KX_SIM_NAMESPACE", wintest::unique_namespace());
  EXPECT_EQ(platform::device_open("\\\\.\\QMXDriver0"), nullptr);
  EXPECT_EQ(platform::last_error(), platform::kErrorFileNotFound);
  kx_handle* kx = reinterpret_cast<kx_handle*>(1);
  EXPECT_EQ(kx_openex(&kx, "PCI,card:0", 1, 0, 0, 99999), KX_ERROR_DEVICENOTFOUND);
  EXPECT_EQ(kx, nullptr);
  EXPECT_EQ(kx_open(nullptr), nullptr);

  platform::Overlapped ov;
  unsigned char record[64] = {};
  EXPECT_FALSE(platform::device_io_control(nullptr, 0x103, record, 64, 64, nullptr, &ov));
  EXPECT_EQ(platform::last_error(), platform::kErrorInvalidHandle);
  EXPECT_FALSE(platform::device_cancel(nullptr));
}

// A device that is no board driver (the null device) takes the overlapped
// request of the driver contract: it ends at once or after its completion
// is taken, never stays pending, and the handle closes.
TEST(DeviceWithoutDriver, AnOverlappedRequestToAnotherDeviceEndsCleanly) {
  platform::Device* device = platform::device_open("\\\\.\\NUL");
  ASSERT_NE(device, nullptr) << platform::last_error();
  platform::Event done;
  platform::Overlapped ov;
  ov.event = &done;
  unsigned char record[64] = {};
  std::uint32_t bytes = 0;
  const bool at_once = platform::device_io_control(device, 0x103, record, 64, 64, &bytes, &ov);
  if (!at_once && platform::last_error() == platform::kErrorIoPending) {
    platform::device_cancel(device);
    platform::device_overlapped_result(device, &ov, &bytes, true);
  }
  EXPECT_NE(ov.internal, platform::kStatusPending);
  EXPECT_EQ(done.wait(0), WaitResult::signaled);
  // Asked again, the outcome stays the same.
  const bool again = platform::device_overlapped_result(device, &ov, &bytes, false);
  EXPECT_EQ(again, ov.internal == 0);
  // With nothing in flight a cancel still succeeds for a valid handle: the
  // system's own answer (Windows: ERROR_NOT_FOUND; Wine: success) is not ours.
  EXPECT_TRUE(platform::device_cancel(device));
  platform::device_close(device);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--child") == 0) {
    const std::string role = argv[2];
    if (role == "signal") return child_signal();
    if (role == "hold-mutex") return child_hold_mutex();
    return 2;
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
