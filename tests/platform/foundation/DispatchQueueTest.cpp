#include "platform/foundation/DispatchQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

TEST(DispatchQueue, RunsTasksSeriallyInOrderOffTheCallingThread) {
  std::vector<int> order;
  std::atomic<int> concurrent{0};
  std::atomic<bool> overlapped{false};
  const auto caller = std::this_thread::get_id();
  std::atomic<bool> offCaller{true};
  {
    platform::DispatchQueue q("test.serial");
    for (int i = 0; i < 200; ++i)
      q.async([&, i] {
        if (++concurrent > 1) overlapped = true;
        if (std::this_thread::get_id() == caller) offCaller = false;
        order.push_back(i);
        --concurrent;
      });
    q.drain();
    EXPECT_EQ(order.size(), 200u);
  }
  EXPECT_FALSE(overlapped);
  EXPECT_TRUE(offCaller);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(order[static_cast<size_t>(i)], i);
}

TEST(DispatchQueue, DestructorRunsWhatWasQueuedAndSyncFromInsideDoesNotDeadlock) {
  std::atomic<int> ran{0};
  {
    platform::DispatchQueue q("test.drain");
    q.async([&] {
      q.sync([&] { ++ran; });  // inline on its own queue
    });
    for (int i = 0; i < 10; ++i) q.async([&] { ++ran; });
  }
  EXPECT_EQ(ran.load(), 11);
}

TEST(DispatchQueue, TaskThatReleasesItsOwnQueueIsSafe) {
  // Under the sanitizers this catches a worker that keeps using the queue after it was destroyed.
  std::promise<void> released;
  auto q = std::make_shared<platform::DispatchQueue>("test.self-release");
  q->async([&released, q]() mutable {
    q.reset();  // drops the last reference: the queue is destroyed on its own worker
    released.set_value();
  });
  q.reset();
  ASSERT_EQ(released.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // let the detached worker end
}
