// Process-local primitives: the re-entrant critical section, the manual-reset
// event and the per-thread last-error word.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/critical_section.h"
#include "platform/event.h"
#include "platform/last_error.h"

#ifndef _WIN32
#include "support/process_state.h"
#endif

namespace {

#ifdef _WIN32
// Windows tells no thread's state that a test could read; there the tests
// below rest on the order of their flags alone.
int current_thread_id() { return 0; }
bool wait_until_thread_sleeps(int, int = 0) { return true; }
#else
using kxtest::current_thread_id;
using kxtest::wait_until_thread_sleeps;
#endif

using platform::CriticalSection;

// Keeps the calling thread busy for about `us` microseconds, long enough for
// the other threads to find the section held and go to sleep.
void work_for(int us) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(us);
  while (std::chrono::steady_clock::now() < until) {
  }
}
using platform::Event;
using platform::WaitResult;

TEST(CriticalSection, OwnerEntersAgainAndOthersWaitForTheLastLeave) {
  CriticalSection section;
  section.enter();
  section.enter();
  EXPECT_TRUE(section.try_enter());
  EXPECT_TRUE(section.owned_by_caller());

  std::atomic<bool> other_got_in{false};
  std::atomic<bool> tried{false};
  std::atomic<int> other_id{0};
  std::thread other([&] {
    other_id = current_thread_id();
    EXPECT_FALSE(section.try_enter());
    tried = true;
    section.enter();
    other_got_in = true;
    section.leave();
  });
  while (!tried.load()) std::this_thread::yield();
  section.leave();
  section.leave();
  // The other thread waits in enter() until it gave up spinning and sleeps;
  // only the last leave may let it in.
  EXPECT_TRUE(wait_until_thread_sleeps(other_id.load()))
      << "the other thread never slept in enter()";
  EXPECT_FALSE(other_got_in) << "another thread entered before the last leave";
  section.leave();
  other.join();
  EXPECT_TRUE(other_got_in);
  EXPECT_FALSE(section.owned_by_caller());
}

TEST(CriticalSection, LeaveByAThreadThatDoesNotOwnItChangesNothing) {
  CriticalSection section;
  section.enter();
  std::thread([&] { section.leave(); }).join();
  std::thread([&] { EXPECT_FALSE(section.try_enter()); }).join();
  section.leave();
  std::thread([&] {
    EXPECT_TRUE(section.try_enter());
    section.leave();
  }).join();
}

TEST(CriticalSection, KeepsACounterConsistentUnderContention) {
  CriticalSection section;
  long counter = 0;
  constexpr int kThreads = 4;
  constexpr int kTurns = 20000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kTurns; ++i) {
        platform::CriticalSectionGuard outer(section);
        platform::CriticalSectionGuard inner(section);
        ++counter;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(counter, long{kThreads} * kTurns);
}

// A thread that keeps taking the section (as a client thread that sends one
// request after another does) must not keep the others out: leaves wake
// sleepers only now and then while the section is in quick use, and the
// sleepers look again on their own.
TEST(CriticalSection, ThreadsWaitingBesideOneThatKeepsTakingItAllGetTheirTurns) {
  CriticalSection section;
  std::atomic<bool> others_done{false};
  std::atomic<bool> hog_started{false};
  std::thread hog([&] {
    while (!others_done.load()) {
      platform::CriticalSectionGuard guard(section);
      hog_started = true;
      work_for(2);
    }
  });
  // The others come once the hog is at it (a busy machine may start it late).
  while (!hog_started.load()) std::this_thread::yield();
  constexpr int kOthers = 3;
  constexpr int kTurns = 200;
  std::atomic<int> turns{0};
  std::vector<std::thread> others;
  for (int t = 0; t < kOthers; ++t) {
    others.emplace_back([&] {
      for (int i = 0; i < kTurns; ++i) {
        platform::CriticalSectionGuard guard(section);
        turns.fetch_add(1, std::memory_order_relaxed);
        work_for(2);
      }
    });
  }
  for (auto& thread : others) thread.join();
  others_done = true;
  hog.join();
  EXPECT_EQ(turns.load(), kOthers * kTurns);
}

// Whoever waits when the last busy thread leaves for good still gets in.
TEST(CriticalSection, WaitersGetInAfterTheBusyThreadsStop) {
  for (int round = 0; round < 20; ++round) {
    CriticalSection section;
    std::atomic<int> entered{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&, t] {
        const int turns = t == 0 ? 2000 : 1;
        for (int i = 0; i < turns; ++i) {
          platform::CriticalSectionGuard guard(section);
          entered.fetch_add(1, std::memory_order_relaxed);
          work_for(2);
        }
      });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(entered.load(), 2003);
  }
}

TEST(Event, ManualResetStaysSetUntilReset) {
  Event event;
  EXPECT_FALSE(event.is_set());
  EXPECT_EQ(event.wait(0), WaitResult::timeout);
  event.set();
  EXPECT_TRUE(event.is_set());
  EXPECT_EQ(event.wait(0), WaitResult::signaled);
  EXPECT_EQ(event.wait(10), WaitResult::signaled) << "a wait must not clear a manual-reset event";
  event.reset();
  EXPECT_FALSE(event.is_set());
  EXPECT_EQ(Event(true).wait(0), WaitResult::signaled);
}

TEST(Event, WaitTimesOutNoSoonerThanAsked) {
  Event event;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(event.wait(50), WaitResult::timeout);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
}

TEST(Event, SetWakesEverySleepingWaiter) {
  Event event;
  std::atomic<int> woken{0};
  std::atomic<int> started{0};
  std::vector<int> ids(4, 0);
  std::vector<std::thread> waiters;
  for (int i = 0; i < 4; ++i) {
    waiters.emplace_back([&, i] {
      ids[i] = current_thread_id();
      ++started;
      if (event.wait(20000) == WaitResult::signaled) ++woken;
    });
  }
  while (started.load() < 4) std::this_thread::yield();
  // Every waiter has given up spinning and sleeps before the set.
  for (const int id : ids)
    EXPECT_TRUE(wait_until_thread_sleeps(id)) << "waiter " << id << " never slept";
  event.set();
  for (auto& waiter : waiters) waiter.join();
  EXPECT_EQ(woken, 4);
}

TEST(Event, PingPongBetweenThreadsLosesNoWakeUp) {
  Event ping;
  Event pong;
  constexpr int kRounds = 20000;
  std::thread partner([&] {
    for (int i = 0; i < kRounds; ++i) {
      ASSERT_EQ(ping.wait(20000), WaitResult::signaled) << "round " << i;
      ping.reset();
      pong.set();
    }
  });
  for (int i = 0; i < kRounds; ++i) {
    ping.set();
    ASSERT_EQ(pong.wait(20000), WaitResult::signaled) << "round " << i;
    pong.reset();
  }
  partner.join();
}

TEST(LastError, IsPerThread) {
  platform::set_last_error(platform::kErrorAccessDenied);
  std::thread([] {
    EXPECT_EQ(platform::last_error(), 0u);
    platform::set_last_error(platform::kErrorIoPending);
  }).join();
  EXPECT_EQ(platform::last_error(), platform::kErrorAccessDenied);
}

}  // namespace
