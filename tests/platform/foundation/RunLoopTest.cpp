/*
 * Exercises the run loop and the timers and delayed calls that run on it. Tests on the VirtualLoop
 * fixture switch the main loop to a virtual clock and move it by hand, so deadlines of seconds
 * pass without waiting; most of the plain tests pump the loop on the real clock with runUntil,
 * whose time limit turns a missed wake-up into a failure. Nearly all share RunLoop::main(), and
 * the queued lambdas capture locals by reference, so a test must not leave its tasks, or a virtual
 * clock, behind for the next one.
 */
#include "platform/foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/foundation/Timer.h"

using namespace std::chrono_literals;
using platform::RunLoop;
using platform::Timer;

namespace {
class VirtualLoop : public ::testing::Test {
 protected:
  void SetUp() override { loop().useVirtualClock(true); }
  void TearDown() override {
    // Ready work is run off while the clock is still virtual, so it does not carry over into the
    // next test on the shared loop.
    loop().runUntilIdle();
    loop().useVirtualClock(false);
  }
  static RunLoop& loop() { return RunLoop::main(); }
};
}  // namespace

TEST_F(VirtualLoop, TimersFireInDueOrderAndEqualDeadlinesInSchedulingOrder) {
  std::vector<std::string> order;
  auto t0 = loop().now();
  loop().scheduleAfter(30ms, [&] { order.push_back("c30"); });
  loop().scheduleAfter(10ms, [&] { order.push_back("a10"); });
  loop().scheduleAfter(20ms, [&] { order.push_back("b20-first"); });
  loop().scheduleAfter(20ms, [&] { order.push_back("b20-second"); });
  // Only a10 is due by 15 ms, yet the clock must end at 15 ms, not at the last deadline it passed.
  loop().advance(15ms);
  EXPECT_EQ(order, (std::vector<std::string>{"a10"}));
  EXPECT_EQ(loop().now() - t0, 15ms);
  // This advance ends at exactly 30 ms, so c30 shows that a deadline equal to the end of an
  // advance is included.
  loop().advance(15ms);
  EXPECT_EQ(order, (std::vector<std::string>{"a10", "b20-first", "b20-second", "c30"}));
}

TEST_F(VirtualLoop, ClockStandsAtEachDeadlineWhileItFires) {
  auto t0 = loop().now();
  std::vector<RunLoop::Duration> seen;
  loop().scheduleAfter(7ms, [&] {
    seen.push_back(loop().now() - t0);
    // Scheduled from inside a firing task, due within the same advance: fires in this advance.
    loop().scheduleAfter(2ms, [&] { seen.push_back(loop().now() - t0); });
  });
  loop().advance(20ms);
  // The outer task reads 7 ms and the inner one 7 + 2 = 9 ms. Were the clock moved to 20 ms before
  // firing, the inner task would be due at 22 ms and miss this advance.
  EXPECT_EQ(seen, (std::vector<RunLoop::Duration>{7ms, 9ms}));
  EXPECT_EQ(loop().now() - t0, 20ms);
}

TEST_F(VirtualLoop, RepeatingTimerKeepsCadenceAndStopsWhenInvalidated) {
  int fired = 0;
  auto t = Timer::scheduledUnowned(1.0, true, [&](Timer& self) {
    if (++fired == 3) self.invalidate();
  });
  loop().advanceSeconds(0.5);
  EXPECT_EQ(fired, 0);
  // The clock goes from 0.5 s to 10.5 s, room for beats at 1 to 10 s; invalidating from inside the
  // third callback must drop the other seven.
  loop().advanceSeconds(10);
  EXPECT_EQ(fired, 3);
  EXPECT_FALSE(t->isValid());
}

TEST_F(VirtualLoop, OneShotTimerBecomesInvalidAfterFiring) {
  int fired = 0;
  auto t = Timer::scheduledUnowned(2.0, false, [&](Timer&) { ++fired; });
  EXPECT_TRUE(t->isValid());
  loop().advanceSeconds(2.0);
  EXPECT_EQ(fired, 1);
  EXPECT_FALSE(t->isValid());
  loop().advanceSeconds(5.0);
  EXPECT_EQ(fired, 1);
}

TEST_F(VirtualLoop, TimerWhoseOwnerDiedDoesNothing) {
  int fired = 0;
  auto owner = std::make_shared<int>(1);
  auto t = Timer::scheduled(
      1.0, true, [&](Timer&) { ++fired; }, owner);
  loop().advanceSeconds(1.0);
  EXPECT_EQ(fired, 1);
  // The timer must not keep its owner alive: this drops the last reference, and the beat due at 2
  // s has to notice. Otherwise the count would reach 4 by the end of the next advance.
  owner.reset();
  loop().advanceSeconds(3.0);
  EXPECT_EQ(fired, 1);
  EXPECT_FALSE(t->isValid());
}

TEST_F(VirtualLoop, UnreferencedScheduledTimerStillFires) {
  int fired = 0;
  // The returned handle is dropped at once, so the schedule itself has to keep the timer alive
  // until it fires.
  Timer::scheduledUnowned(1.0, false, [&](Timer&) { ++fired; });
  loop().advanceSeconds(1.0);
  EXPECT_EQ(fired, 1);
}

TEST_F(VirtualLoop, DelayedCallsCancelPerOwnerEvenFromInsideOneOfThem) {
  auto owner = std::make_shared<int>(0);
  auto other = std::make_shared<int>(0);
  std::vector<std::string> calls;
  platform::performAfter(owner, 1.0, [&] {
    calls.push_back("first");
    // "second" is due at the same instant as this call and may already be picked to run, so the
    // cancel has to reach it too, as well as "later" at 2 s. The other owner's call at 1.5 s
    // stays.
    platform::cancelPreviousPerformRequests(owner.get());
  });
  platform::performAfter(owner, 1.0, [&] { calls.push_back("second"); });
  platform::performAfter(owner, 2.0, [&] { calls.push_back("later"); });
  platform::performAfter(other, 1.5, [&] { calls.push_back("other"); });
  EXPECT_EQ(platform::pendingPerformRequests(owner.get()), 3u);
  loop().advanceSeconds(3.0);
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "other"}));
  EXPECT_EQ(platform::pendingPerformRequests(owner.get()), 0u);
}

TEST_F(VirtualLoop, CancelBySelectorLeavesOtherSelectors) {
  int a = 0, b = 0;
  // The test uses only the address, as the key that groups the calls, so no value is ever set.
  int target;
  platform::performAfter(
      &target, 1.0, [&] { ++a; }, "retry");
  platform::performAfter(
      &target, 1.0, [&] { ++b; }, "timeout");
  platform::cancelPreviousPerformRequests(&target, "retry");
  loop().advanceSeconds(1.0);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
}

TEST_F(VirtualLoop, DelayedCallSkippedWhenOwnerGone) {
  auto owner = std::make_shared<int>(0);
  int calls = 0;
  platform::performAfter(owner, 1.0, [&] { ++calls; });
  owner.reset();
  loop().advanceSeconds(2.0);
  EXPECT_EQ(calls, 0);
}

TEST(RunLoop, PostFromOtherThreadsRunsOnLoopThreadInOrder) {
  auto& loop = RunLoop::main();
  std::vector<int> got;
  std::atomic<bool> allOnLoop{true};
  std::thread producer([&] {
    // The index is captured by value because the loop variable changes while the tasks wait.
    for (int i = 0; i < 100; ++i)
      loop.post([&, i] {
        if (!loop.isLoopThread()) allOnLoop = false;
        got.push_back(i);
      });
  });
  // Joining before pumping puts all 100 tasks in the queue first; they then run on this thread, so
  // the vector needs no lock.
  producer.join();
  ASSERT_TRUE(loop.runUntil([&] { return got.size() == 100; }, 5s));
  EXPECT_TRUE(allOnLoop);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(got[static_cast<size_t>(i)], i);
}

// Work that makes the condition true ends runUntil at once: it must not sleep out the rest of its
// 10 ms slice first (200 rounds would then take at least 2 s).
TEST(RunLoop, RunUntilReturnsAsSoonAsPostedWorkMakesTheConditionTrue) {
  auto& loop = RunLoop::main();
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 200; ++i) {
    bool done = false;
    loop.post([&] { done = true; });
    ASSERT_TRUE(loop.runUntil([&] { return done; }, 5s));
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
}

TEST(RunLoop, RunSyncHopsToLoopThreadAndWaits) {
  auto& loop = RunLoop::main();
  // Atomic because this thread polls it while the worker writes it. The plain int beside it relies
  // on runSync for its ordering.
  std::atomic<bool> finished{false};
  int value = 0;
  std::thread worker([&] {
    loop.runSync([&] {
      EXPECT_TRUE(loop.isLoopThread());
      value = 42;
    });
    EXPECT_EQ(value, 42);  // visible once runSync returned
    finished = true;
  });
  ASSERT_TRUE(loop.runUntil([&] { return finished.load(); }, 5s));
  // The join has to follow the pumping: the worker is blocked in runSync until this thread runs
  // its task, so joining first would deadlock.
  worker.join();
  int inline_value = 0;
  loop.runSync([&] { inline_value = 1; });  // on the loop thread: runs inline, no deadlock
  EXPECT_EQ(inline_value, 1);
}

TEST(RunLoop, RealClockTimersWakeTheLoop) {
  auto& loop = RunLoop::main();
  bool fired = false;
  auto start = std::chrono::steady_clock::now();
  loop.scheduleAfter(30ms, [&] { fired = true; });
  ASSERT_TRUE(loop.runUntil([&] { return fired; }, 2s));
  // The start is taken before scheduling, so the span cannot be shorter than the delay. There is
  // no tight upper bound, since a busy machine may wake late.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);
}

TEST(RunLoop, SkippingAheadOnTheRealClockFiresWhatItPassesInOrderAndOnlyThat) {
  auto& loop = RunLoop::main();
  std::vector<std::string> fired;
  const auto startReal = std::chrono::steady_clock::now();
  const auto start = loop.now();
  loop.scheduleAfter(20s, [&] { fired.push_back("20s"); });
  loop.scheduleAfter(10s, [&] { fired.push_back("10s"); });
  const auto late = loop.scheduleAfter(60s, [&] { fired.push_back("60s"); });
  int beats = 0;
  auto beat = Timer::scheduledUnowned(5, true, [&](Timer&) { ++beats; });
  // The jump passes the deadlines at 10 s and 20 s but not 60 s. The 5 s timer has six deadlines
  // in that span, 5 to 30 s, and still beats once.
  loop.skipAhead(30s);
  EXPECT_EQ(fired, (std::vector<std::string>{"10s", "20s"}));
  EXPECT_EQ(beats, 1);  // missed beats are skipped, not queued
  EXPECT_GE(loop.now() - start, 30s);
  EXPECT_LT(std::chrono::steady_clock::now() - startReal, 10s);
  // The clock stays ahead: a timer set now is due 1 s later by the moved clock, not at once.
  bool next = false;
  loop.scheduleAfter(1s, [&] { next = true; });
  loop.runUntilIdle();
  EXPECT_FALSE(next);
  EXPECT_TRUE(loop.runUntil([&] { return next; }, 5s));
  EXPECT_EQ(fired.size(), 2u);
  // Both are still scheduled on the shared loop and refer to locals of this test, so they must go
  // before it returns.
  beat->invalidate();
  loop.cancel(late);
}

TEST(RunLoop, ScheduleFromOtherThreadWakesWaitingLoop) {
  auto& loop = RunLoop::main();
  std::atomic<bool> fired{false};
  std::thread t([&] { loop.scheduleAfter(5ms, [&] { fired = true; }); });
  t.join();
  ASSERT_TRUE(loop.runUntil([&] { return fired.load(); }, 2s));
}

TEST(RunLoop, CancelledTaskNeverRuns) {
  auto& loop = RunLoop::main();
  loop.useVirtualClock(true);
  bool ran = false;
  auto id = loop.scheduleAfter(1ms, [&] { ran = true; });
  loop.cancel(id);
  loop.advance(10ms);
  EXPECT_FALSE(ran);
  loop.useVirtualClock(false);
}

TEST(RunLoop, EndlessReadyWorkDoesNotStarveTimersOrPredicates) {
  // Like a fast stream whose socket is always readable: every handler queues the next one.
  auto& loop = RunLoop::main();
  bool stop = false;
  int handled = 0;
  std::function<void()> again = [&] {
    ++handled;
    if (!stop) loop.post(again);
  };
  loop.post(again);
  bool fired = false;
  loop.scheduleAfter(20ms, [&] { fired = true; });
  // A loop that emptied its queue before looking at timers or the condition would never get out of
  // this call.
  EXPECT_TRUE(loop.runUntil([&] { return fired; }, 5s));
  EXPECT_GT(handled, 0);
  // The chain has to be told to end first, or the loop would never become idle. The last queued
  // run uses these locals, so it must finish before they go out of scope.
  stop = true;
  loop.runUntilIdle();
}

TEST(RunLoop, ALoopEndingWithATimerStillScheduledDoesNotDeadlock) {
  // The pending task holds the last reference to its timer, whose destructor cancels itself on
  // the loop that is being destroyed. Run on its own thread so a deadlock shows as a failure.
  std::atomic<bool> ended{false};
  std::thread t([&] {
    auto loop = std::make_unique<RunLoop>();
    loop->bindToCurrentThread();
    {
      auto timer = Timer::scheduledUnowned(
          60, false, [](Timer&) {}, *loop);
      loop->scheduleAfter(std::chrono::seconds(60), [timer] {});
    }
    loop.reset();
    ended = true;
  });
  // Waits up to 500 × 10 ms = 5 s. The join comes only after success, since joining a hung thread
  // would block the test run.
  for (int i = 0; i < 500 && !ended; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(ended) << "the loop's destructor hung";
  t.join();
}
