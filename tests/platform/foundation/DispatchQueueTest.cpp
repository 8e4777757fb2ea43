#include "platform/foundation/DispatchQueue.h"

#include <gtest/gtest.h>

#include <atomic>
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
