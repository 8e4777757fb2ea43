/*
 * Checks how analytics hits travel from a tracker through the client's queue to a sink. Most tests
 * send events, call dispatch() and look at what the Recorder received, how often it was called and
 * what is still queued. The sink's return value decides whether a batch leaves the queue. The
 * interval test drives the main run loop with a virtual clock, and the last test lets a child
 * process die from an uncaught exception.
 */
#include "platform/analytics/AnalyticsClient.h"

#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"

using platform::AnalyticsClient;
using platform::AnalyticsEvent;
using platform::AnalyticsHit;

namespace {

// Stands in for the sink and can refuse batches: a refused batch raises calls but adds nothing to
// hits. The function from sink() holds a pointer to this object, so the Recorder must stay alive
// while the client may call it.
struct Recorder {
  std::vector<AnalyticsHit> hits;
  int calls = 0;
  bool accept = true;
  AnalyticsClient::Sink sink() {
    return [this](std::span<const AnalyticsHit> batch) {
      ++calls;
      if (!accept) return false;
      hits.insert(hits.end(), batch.begin(), batch.end());
      return true;
    };
  }
};

class AnalyticsClientTest : public testing::Test {
 protected:
  AnalyticsClient client;
  Recorder rec;
};

}  // namespace

TEST_F(AnalyticsClientTest, FirstTrackerIsDefaultAndTrackersAreKeptById) {
  EXPECT_EQ(client.defaultTracker(), nullptr);
  auto a = client.trackerWithTrackingId("prop-1");
  auto b = client.trackerWithTrackingId("prop-2");
  // Creating a second tracker leaves the first as default; only setDefaultTracker() changes it.
  EXPECT_EQ(client.defaultTracker(), a);
  EXPECT_EQ(client.trackerWithTrackingId("prop-2"), b);
  client.setDefaultTracker(b);
  EXPECT_EQ(client.defaultTracker()->trackingId(), "prop-2");
}

TEST_F(AnalyticsClientTest, EventsQueueUntilDispatchAndKeepTheirParts) {
  auto t = client.trackerWithTrackingId("prop-1");
  t->send({"Launch", "App_Version", "1.2.3", 1});
  t->send({"Liveview", "PT_Control", std::nullopt, std::nullopt});
  EXPECT_EQ(client.queuedCount(), 2u);
  EXPECT_FALSE(client.dispatch());  // no sink yet: nothing is lost
  EXPECT_EQ(client.queuedCount(), 2u);

  client.setSink(rec.sink());
  EXPECT_TRUE(client.dispatch());
  EXPECT_EQ(client.queuedCount(), 0u);
  ASSERT_EQ(rec.hits.size(), 2u);
  EXPECT_EQ(rec.hits[0].trackingId, "prop-1");
  EXPECT_EQ(rec.hits[0].event.category, "Launch");
  EXPECT_EQ(rec.hits[0].event.action, "App_Version");
  EXPECT_EQ(rec.hits[0].event.label, "1.2.3");
  EXPECT_EQ(rec.hits[0].event.value, 1);
  EXPECT_FALSE(rec.hits[1].event.label);
  EXPECT_FALSE(rec.hits[1].event.value);
  EXPECT_LT(rec.hits[0].sequence, rec.hits[1].sequence);
  EXPECT_TRUE(client.dispatch());  // empty queue: nothing to do, not a failure
  // Still one call, so the dispatch of an empty queue succeeded without reaching the sink.
  EXPECT_EQ(rec.calls, 1);
}

// A refused batch stays ahead of events sent later, so the next successful dispatch delivers "1",
// "2" and "3" together.
TEST_F(AnalyticsClientTest, RefusedBatchStaysQueuedInOrder) {
  auto t = client.trackerWithTrackingId("prop-1");
  client.setSink(rec.sink());
  rec.accept = false;
  t->send({"A", "1", {}, {}});
  t->send({"A", "2", {}, {}});
  EXPECT_FALSE(client.dispatch());
  EXPECT_EQ(client.queuedCount(), 2u);
  rec.accept = true;
  t->send({"A", "3", {}, {}});
  EXPECT_TRUE(client.dispatch());
  ASSERT_EQ(rec.hits.size(), 3u);
  EXPECT_EQ(rec.hits[0].event.action, "1");
  EXPECT_EQ(rec.hits[2].event.action, "3");
}

TEST_F(AnalyticsClientTest, HitsQueuedDuringDispatchAreNotLost) {
  auto t = client.trackerWithTrackingId("prop-1");
  t->send({"A", "before", {}, {}});
  // This sink sends another event and tries to dispatch again while its own batch is going out.
  // The new event has to wait for the next dispatch, and the inner call must return false.
  client.setSink([&](std::span<const AnalyticsHit> batch) {
    rec.hits.insert(rec.hits.end(), batch.begin(), batch.end());
    t->send({"A", "during", {}, {}});  // e.g. a screen reporting while the batch goes out
    EXPECT_FALSE(client.dispatch());   // no nested dispatch
    return true;
  });
  EXPECT_TRUE(client.dispatch());
  ASSERT_EQ(rec.hits.size(), 1u);
  // Only "during" is left: accepting the batch removed the hit it contained, not the one added
  // meanwhile.
  EXPECT_EQ(client.queuedCount(), 1u);
  EXPECT_TRUE(client.dispatch());
  EXPECT_EQ(rec.hits.back().event.action, "during");
}

TEST_F(AnalyticsClientTest, QueueIsBoundedDroppingOldest) {
  auto t = client.trackerWithTrackingId("prop-1");
  // Five more than fit are sent, so "0" to "4" are dropped and "5" becomes the oldest.
  for (size_t i = 0; i < AnalyticsClient::kMaxQueued + 5; ++i) t->send({"A", std::to_string(i), {}, {}});
  EXPECT_EQ(client.queuedCount(), AnalyticsClient::kMaxQueued);
  EXPECT_EQ(client.droppedCount(), 5u);
  client.setSink(rec.sink());
  client.dispatch();
  EXPECT_EQ(rec.hits.front().event.action, "5");
}

TEST_F(AnalyticsClientTest, SendingFromManyThreads) {
  auto t = client.trackerWithTrackingId("prop-1");
  std::vector<std::thread> threads;
  for (int k = 0; k < 4; ++k)
    threads.emplace_back([&] {
      for (int i = 0; i < 100; ++i) t->send({"T", "x", {}, 1});
    });
  for (auto& th : threads) th.join();
  // Four threads send 100 events each; a smaller count would mean that concurrent sends lost some.
  EXPECT_EQ(client.queuedCount(), 400u);
}

TEST_F(AnalyticsClientTest, DispatchIntervalRunsOnTheMainLoopClock) {
  auto& loop = platform::RunLoop::main();
  // With the virtual clock, time moves only when the test advances it, so 20 seconds pass without
  // waiting.
  loop.useVirtualClock(true);
  auto t = client.trackerWithTrackingId("prop-1");
  client.setSink(rec.sink());
  client.setDispatchInterval(20);
  EXPECT_EQ(client.dispatchInterval(), 20);
  t->send({"A", "1", {}, {}});
  // 19.9 seconds is just short of the interval, and 0.2 more passes it. The later 20 seconds bring
  // the clock to 40.1, past the second firing at 40.
  loop.advanceSeconds(19.9);
  EXPECT_EQ(rec.calls, 0);
  loop.advanceSeconds(0.2);
  EXPECT_EQ(rec.calls, 1);
  EXPECT_EQ(rec.hits.size(), 1u);
  t->send({"A", "2", {}, {}});
  loop.advanceSeconds(20);
  EXPECT_EQ(rec.hits.size(), 2u);
  client.setDispatchInterval(0);  // manual only from now on
  t->send({"A", "3", {}, {}});
  loop.advanceSeconds(100);
  EXPECT_EQ(rec.hits.size(), 2u);
  // The main loop is shared by the whole process, so the real clock is restored for the tests that
  // follow.
  loop.useVirtualClock(false);
}

TEST_F(AnalyticsClientTest, UncaughtExceptionReportIsQueuedAndDispatched) {
  client.setTrackUncaughtExceptions(true);
  client.setLogLevel(4);
  EXPECT_TRUE(client.trackUncaughtExceptions());
  EXPECT_EQ(client.logLevel(), 4);
  client.reportUncaughtException("no tracker yet");  // nothing to report with: ignored
  EXPECT_EQ(client.queuedCount(), 0u);
  client.trackerWithTrackingId("prop-1");
  client.setSink(rec.sink());
  // No dispatch() follows, yet the hit is expected in the sink: the report has to send itself,
  // because a crashing process gets no later chance.
  client.reportUncaughtException("std::out_of_range");
  ASSERT_EQ(rec.hits.size(), 1u);
  EXPECT_EQ(rec.hits[0].kind, AnalyticsHit::Kind::Exception);
  EXPECT_TRUE(rec.hits[0].fatal);
  EXPECT_EQ(rec.hits[0].description, "std::out_of_range");
}

TEST(AnalyticsClientDeath, TerminateHandlerReportsBeforeAbort) {
  // The threadsafe style runs the test binary anew for the child, which suits a statement that
  // starts a thread. The shared client is changed only in that child.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        auto& c = AnalyticsClient::sharedInstance();
        c.trackerWithTrackingId("prop-9");
        c.setSink([](std::span<const AnalyticsHit> b) {
          // EXPECT_DEATH matches the child's stderr, so the sink prints there. An exception
          // leaving a thread's function calls std::terminate, and the text shows that the report
          // went out before the process ended.
          fprintf(stderr, "reported:%s\n", b.back().description.c_str());
          return true;
        });
        c.setTrackUncaughtExceptions(true);
        std::thread([] { throw std::runtime_error("boom"); }).join();
      },
      "reported:boom");
}
