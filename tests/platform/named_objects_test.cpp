// Objects shared between processes by name: events, mutexes (with the
// "abandoned" result) and sections.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <thread>

#include "child_process.h"
#include "platform/last_error.h"
#include "platform/named_event.h"
#include "platform/named_mutex.h"
#include "platform/object_names.h"
#include "platform/shared_section.h"
#include "support/process_state.h"
#include "support/temp_dir.h"

namespace {

using platform::NamedEvent;
using platform::NamedMutex;
using platform::SharedSection;
using platform::WaitResult;
using platformtest::ChildProcess;

// Every test runs in its own namespace, as the simulator tests do.
class NamedObjects : public ::testing::Test {
 protected:
  // Overwriting any inherited value (third argument 1) with a fresh namespace from
  // kxtest::unique_namespace keeps fixed names such as "MUTEX" or "EVENT" from meeting objects
  // left by earlier tests or other runs.
  void SetUp() override { setenv("KX_SIM_NAMESPACE", kxtest::unique_namespace().c_str(), 1); }
  // Unsetting leaves the variable absent between tests, and the next SetUp sets it again.
  void TearDown() override { unsetenv("KX_SIM_NAMESPACE"); }
};

// No test in this fixture creates "MISSING", so in the fresh namespace each open must fail for
// every kind of object.
TEST_F(NamedObjects, OpenOfAMissingNameFailsWithNotFound) {
  struct Row {
    const char* what;
    bool (*open)();
  };
  const Row rows[] = {
      {"event", [] { return NamedEvent::open("MISSING") != nullptr; }},
      {"mutex", [] { return NamedMutex::open("MISSING") != nullptr; }},
      {"section", [] { return SharedSection::open("MISSING") != nullptr; }},
  };
  for (const Row& row : rows) {
    // Clearing the last error first means the check below proves that the failed open itself
    // reported kErrorFileNotFound, not an earlier call.
    platform::set_last_error(0);
    EXPECT_FALSE(row.open()) << row.what;
    EXPECT_EQ(platform::last_error(), platform::kErrorFileNotFound) << row.what;
  }
}

TEST_F(NamedObjects, NamesAreOwnerOnlyNamespacedAndRemovedByTheirCreator) {
  const std::string path = platform::shared_object_path("event", "OWNED");
  // The value set in SetUp must appear in the path, otherwise two namespaces would share one file.
  EXPECT_NE(path.find(std::getenv("KX_SIM_NAMESPACE")), std::string::npos) << path;
  {
    // The second argument selects manual reset and the third the initial state, as the event tests
    // below show.
    auto event = NamedEvent::create("OWNED", true, false);
    ASSERT_NE(event, nullptr);
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0) << path;
    // Masking with 0777 keeps only the permission bits, which must be exactly owner read and
    // write, with nothing for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Another namespace does not see it.
    setenv("KX_SIM_NAMESPACE", kxtest::unique_namespace().c_str(), 1);
    // The namespace stays switched until TearDown. The event is destroyed at the closing brace
    // under that other namespace, so the stat below requires the creator to remove the path it
    // made, not one built from the current namespace.
    EXPECT_EQ(NamedEvent::open("OWNED"), nullptr);
  }
  struct stat info {};
  EXPECT_NE(stat(path.c_str(), &info), 0) << "the creator left " << path;
}

TEST_F(NamedObjects, EventSetInAnotherProcessWakesTheWaiter) {
  auto event = NamedEvent::create("EVENT", true, false);
  ASSERT_NE(event, nullptr);
  // A fresh, clear event times out at once on a zero wait instead of blocking.
  EXPECT_EQ(event->wait(0), WaitResult::timeout);
  // The child sets the event once this thread sleeps in its wait.
  const pid_t waiter = kxtest::current_thread_id();
  ChildProcess child([waiter] {
    auto opened = NamedEvent::open("EVENT");
    if (!opened) return 1;
    if (!kxtest::wait_until_thread_sleeps(waiter)) return 2;
    opened->set();
    return 0;
  });
  EXPECT_EQ(event->wait(20000), WaitResult::signaled);
  EXPECT_EQ(child.wait_exit(20000), 0);
  // Being manual reset, the event still passes a zero wait after waking the waiter, until the
  // reset below clears it.
  EXPECT_EQ(event->wait(0), WaitResult::signaled) << "manual reset: stays set";
  event->reset();
  EXPECT_EQ(event->wait(0), WaitResult::timeout);
}

TEST_F(NamedObjects, AutoResetEventLetsOneWaitThroughPerSet) {
  auto event = NamedEvent::create("AUTO", false, true);
  ASSERT_NE(event, nullptr);
  auto opened = NamedEvent::open("AUTO");
  ASSERT_NE(opened, nullptr);
  // Both handles share one state. The opener's wait consumes the initial set, so the creator's own
  // zero wait then times out.
  EXPECT_EQ(opened->wait(0), WaitResult::signaled);
  EXPECT_EQ(event->wait(0), WaitResult::timeout);
  event->set();
  // One set lets exactly one wait through: the creator's succeeds and the opener's, right after,
  // times out.
  EXPECT_EQ(event->wait(10), WaitResult::signaled);
  EXPECT_EQ(opened->wait(10), WaitResult::timeout);
}

TEST_F(NamedObjects, CreateReplacesALeftoverOfTheSameName) {
  auto first = NamedEvent::create("AGAIN", true, true);
  auto second = NamedEvent::create("AGAIN", true, false);
  ASSERT_NE(second, nullptr);
  auto opened = NamedEvent::open("AGAIN");
  ASSERT_NE(opened, nullptr);
  // The leftover was created set and the replacement clear, so a timeout shows the open reached
  // the new object.
  EXPECT_EQ(opened->wait(0), WaitResult::timeout) << "opened the old object";
  first.reset();  // the old creator must not remove the new name
  EXPECT_NE(NamedEvent::open("AGAIN"), nullptr);
}

TEST_F(NamedObjects, MutexIsReentrantAndExcludesOtherThreads) {
  auto mutex = NamedMutex::create("MUTEX", false);
  ASSERT_NE(mutex, nullptr);
  auto opened = NamedMutex::open("MUTEX");
  ASSERT_NE(opened, nullptr);
  // Two handles in one thread: the second wait nests and leaves the mutex held twice by this
  // thread.
  EXPECT_EQ(mutex->wait(0), WaitResult::signaled);
  EXPECT_EQ(opened->wait(0), WaitResult::signaled) << "the owner may take it again";
  std::thread([&] {
    EXPECT_EQ(opened->wait(30), WaitResult::timeout);
    platform::set_last_error(0);
    // Releasing through a handle does not work for a thread that does not hold the mutex; it fails
    // with kErrorNotOwner.
    EXPECT_FALSE(opened->release()) << "released by a thread that does not own it";
    EXPECT_EQ(platform::last_error(), platform::kErrorNotOwner);
  }).join();
  // The first release lowers the hold count from two to one, so the next thread still times out.
  EXPECT_TRUE(mutex->release());
  std::thread([&] {
    EXPECT_EQ(opened->wait(30), WaitResult::timeout) << "still held once";
  }).join();
  EXPECT_TRUE(mutex->release());
  // After the second release the thread no longer owns the mutex, and one more release fails.
  EXPECT_FALSE(mutex->release());
  std::thread([&] {
    EXPECT_EQ(opened->wait(1000), WaitResult::signaled);
    EXPECT_TRUE(opened->release());
  }).join();
}

TEST_F(NamedObjects, InitiallyOwnedMutexBelongsToItsCreator) {
  auto mutex = NamedMutex::create("OWNED_MUTEX", true);
  ASSERT_NE(mutex, nullptr);
  // Created with initial ownership, the mutex belongs to this thread, so another thread times out
  // while this one can still release it.
  std::thread([&] { EXPECT_EQ(mutex->wait(20), WaitResult::timeout); }).join();
  EXPECT_TRUE(mutex->release());
}

TEST_F(NamedObjects, MutexOfAProcessThatDiedIsAbandonedThenUsable) {
  auto mutex = NamedMutex::create("ABANDON", false);
  ASSERT_NE(mutex, nullptr);
  ChildProcess child([] {
    auto opened = NamedMutex::open("ABANDON");
    if (!opened || opened->wait(5000) != WaitResult::signaled) return 1;
    // _exit ends the process without running the handle's destructor, so the mutex stays held,
    // twice, by a process that no longer exists.
    opened->wait(0);  // held twice, released never
    _exit(0);
  });
  ASSERT_EQ(child.wait_exit(20000), 0);
  // An abandoned wait also hands ownership to the waiter, which is why the release right after
  // succeeds.
  EXPECT_EQ(mutex->wait(5000), WaitResult::abandoned);
  EXPECT_TRUE(mutex->release());
  std::thread([&] {
    EXPECT_EQ(mutex->wait(1000), WaitResult::signaled) << "abandoned once, then a plain mutex";
    EXPECT_TRUE(mutex->release());
  }).join();
}

TEST_F(NamedObjects, WaiterSleepingOnAMutexSeesItAbandonedWhenTheHolderIsKilled) {
  auto mutex = NamedMutex::create("KILLED", false);
  ASSERT_NE(mutex, nullptr);
  // The child sets this event once it holds the mutex, so the parent's wait for the mutex starts
  // only while the child owns it.
  auto taken = NamedEvent::create("KILLED_TAKEN", true, false);
  ChildProcess child([] {
    auto opened = NamedMutex::open("KILLED");
    auto signal = NamedEvent::open("KILLED_TAKEN");
    if (!opened || !signal || opened->wait(5000) != WaitResult::signaled) return 1;
    signal->set();
    // The child holds the mutex without end until SIGKILL.
    pause();
    return 0;
  });
  ASSERT_EQ(taken->wait(20000), WaitResult::signaled);
  // The holder dies only once this thread sleeps in its wait, so the wait
  // must learn of the death while asleep.
  const pid_t waiter = kxtest::current_thread_id();
  std::thread killer([&] {
    EXPECT_TRUE(kxtest::wait_until_thread_sleeps(waiter)) << "the waiter never slept";
    child.signal(SIGKILL);
  });
  // The killer thread is joined only after this wait returns, because it must first see this
  // thread asleep in it.
  EXPECT_EQ(mutex->wait(20000), WaitResult::abandoned);
  killer.join();
  EXPECT_TRUE(mutex->release());
}

TEST_F(NamedObjects, MutexOfAThreadThatEndedIsAbandoned) {
  auto mutex = NamedMutex::create("THREAD", false);
  ASSERT_NE(mutex, nullptr);
  // The thread ends while it still holds the mutex, which the next wait in this thread reports as
  // abandoned.
  std::thread([&] { EXPECT_EQ(mutex->wait(1000), WaitResult::signaled); }).join();
  EXPECT_EQ(mutex->wait(1000), WaitResult::abandoned);
  EXPECT_TRUE(mutex->release());
}

TEST_F(NamedObjects, MutexWaitTimesOutWhileAnotherProcessHoldsIt) {
  auto mutex = NamedMutex::create("HELD", true);
  ASSERT_NE(mutex, nullptr);
  ChildProcess child([] {
    auto opened = NamedMutex::open("HELD");
    if (!opened) return 1;
    // The parent created the mutex owned and keeps it until after the child exits. Exit code 0
    // means a timeout, and 2 means any other result.
    return opened->wait(100) == WaitResult::timeout ? 0 : 2;
  });
  EXPECT_EQ(child.wait_exit(20000), 0);
  EXPECT_TRUE(mutex->release());
}

TEST_F(NamedObjects, SectionIsSharedAndKeepsItsSize) {
  // 0x10000 is 65536 bytes. The checks of bytes 0 and 0xFFFF (65535), the first and the last,
  // require a new section to be zero-filled.
  auto section = SharedSection::create("SECTION", 0x10000);
  ASSERT_NE(section, nullptr);
  EXPECT_EQ(section->size(), 0x10000u);
  auto* bytes = static_cast<unsigned char*>(section->data());
  EXPECT_EQ(bytes[0], 0);
  EXPECT_EQ(bytes[0xFFFF], 0);
  ChildProcess child([] {
    auto opened = SharedSection::open("SECTION");
    if (!opened || opened->size() != 0x10000) return 1;
    // The copy is six bytes, "hello" with its terminator, at offset 0x4000 (16384). The parent
    // reads it below through its own mapping after the child has exited.
    std::memcpy(static_cast<char*>(opened->data()) + 0x4000, "hello", 6);
    return 0;
  });
  ASSERT_EQ(child.wait_exit(20000), 0);
  EXPECT_STREQ(reinterpret_cast<const char*>(bytes + 0x4000), "hello");

  platform::set_last_error(0);
  // A zero size is refused with kErrorInvalidParameter; the error was cleared just before, so a
  // stale value cannot pass the check.
  EXPECT_EQ(SharedSection::create("EMPTY", 0), nullptr);
  EXPECT_EQ(platform::last_error(), platform::kErrorInvalidParameter);
}

}  // namespace
