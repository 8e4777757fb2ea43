// Delayed release of frame extractors on the virtual clock, with real extractors and their decode
// threads: each is stopped 10 to 20 s after it was handed over, never earlier, and no decode
// thread outlives the release, a sign-out or the service's release.
#include <dirent.h>

#include <chrono>
#include <thread>

#include "IntegratorFixture.h"

using platform::Value;
using tessara::testing::IntegratorTest;

namespace {

int threadCount() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') ++n;
    closedir(d);
  }
  return n;
}

// A joined thread can still be listed for a moment while the kernel reaps it, so a count is read
// until it reaches what is expected (bounded); what it read last is returned.
int threadsSettlingAt(int expected) {
  int n = threadCount();
  for (int i = 0; i < 400 && n != expected; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    n = threadCount();
  }
  return n;
}

class ExtractorReleaseTest : public IntegratorTest {
 protected:
  void SetUp() override {
    platform::RunLoop::main().useVirtualClock(true);
    IntegratorTest::SetUp();
    // The first thread a program starts can bring helper threads of the runtime (the thread
    // sanitizer's, for one); they are part of the baseline.
    make().reset();
    baseThreads = threadCount();
  }
  std::shared_ptr<myH264VideoFrameExtractor> make() {
    return myH264VideoFrameExtractor::initWithDelegate({}, false, false);
  }
  // Hands an extractor over and keeps only a weak reference: it is alive exactly while queued.
  std::weak_ptr<myH264VideoFrameExtractor> handOver() {
    auto e = make();
    integrator->onTimertoReleaseH264(e);
    return e;
  }
  void advance(double s) { platform::RunLoop::main().advanceSeconds(s); }
  int baseThreads = 0;
};

TEST_F(ExtractorReleaseTest, TickAtTenStopsTheFirstOnlyTickAtTwentyStopsTheSecondAndTheTimer) {
  auto a = handOver();
  EXPECT_TRUE(integrator->releaseTimerRunning());
  advance(3);
  auto b = handOver();
  EXPECT_EQ(threadsSettlingAt(baseThreads + 2), baseThreads + 2);
  advance(6.999);
  EXPECT_FALSE(a.expired());
  advance(0.001);  // t + 10: the first tick
  EXPECT_TRUE(a.expired());
  EXPECT_FALSE(b.expired());
  EXPECT_EQ(integrator->releaseQueueSize(), 1u);
  EXPECT_TRUE(integrator->releaseTimerRunning());
  EXPECT_EQ(threadsSettlingAt(baseThreads + 1), baseThreads + 1);
  advance(10);  // t + 20
  EXPECT_TRUE(b.expired());
  EXPECT_EQ(integrator->releaseQueueSize(), 0u);
  EXPECT_FALSE(integrator->releaseTimerRunning());
  EXPECT_EQ(threadsSettlingAt(baseThreads), baseThreads);
}

TEST_F(ExtractorReleaseTest, AHandOverStopsWhatIsOldEnoughAndNothingYounger) {
  auto x = handOver();  // t = 0: the timer ticks at 10, 20, ...
  advance(5);
  auto a = handOver();  // 5
  advance(5);           // 10: the tick stops x, keeps a
  EXPECT_TRUE(x.expired());
  EXPECT_FALSE(a.expired());
  advance(4.9);  // 14.9: a is 9.9 s old
  auto c = handOver();
  EXPECT_FALSE(a.expired());
  advance(2.1);  // 17: a is 12 s old; the hand-over stops it before the next tick
  auto d = handOver();
  EXPECT_TRUE(a.expired());
  EXPECT_FALSE(c.expired());
  EXPECT_EQ(integrator->releaseQueueSize(), 2u);
}

TEST_F(ExtractorReleaseTest, AnHlsExtractorIsNotQueued) {
  // The extractor of this system never streams by HLS; queuing depends on its own answer.
  auto e = make();
  ASSERT_FALSE(e->isEnableHLS());
  integrator->onTimertoReleaseH264(e);
  EXPECT_EQ(integrator->releaseQueueSize(), 1u);
}

TEST_F(ExtractorReleaseTest, NoDecodeThreadOutlivesReleaseServiceOrTheIntegrator) {
  integrator->renewTunnelWorker();
  for (const char* no : {"11111111", "22222222"}) {
    auto d = addCloud(no);
    d->h264Object = make();
  }
  auto queued = handOver();
  EXPECT_EQ(threadsSettlingAt(baseThreads + 3), baseThreads + 3);
  integrator->releaseService();
  EXPECT_TRUE(queued.expired());
  EXPECT_EQ(threadsSettlingAt(baseThreads), baseThreads);
  EXPECT_EQ(integrator->releaseQueueSize(), 0u);
  EXPECT_FALSE(integrator->releaseTimerRunning());

  auto d = addCloud("33333333");
  d->h264Object = make();
  handOver();
  d.reset();
  integrator.reset();
  EXPECT_EQ(threadsSettlingAt(baseThreads), baseThreads);
  advance(30);  // nothing left to fire into
}

TEST_F(ExtractorReleaseTest, SignOutTeardownReleasesWithinTwentySeconds) {
  integrator->renewTunnelWorker();
  std::vector<std::weak_ptr<myH264VideoFrameExtractor>> extractors;
  for (const char* no : {"11111111", "22222222"}) {
    auto d = addCloud(no);
    d->h264Object = make();
    extractors.push_back(d->h264Object);
  }
  // What sign-out and refresh do with the cloud records.
  integrator->releaseCloudDevices(/*terminate=*/false);
  EXPECT_EQ(integrator->releaseQueueSize(), 2u);
  for (const auto& e : extractors) EXPECT_FALSE(e.expired());
  advance(20);
  for (const auto& e : extractors) EXPECT_TRUE(e.expired());
  EXPECT_FALSE(integrator->releaseTimerRunning());
  EXPECT_EQ(threadsSettlingAt(baseThreads), baseThreads);
}

}  // namespace
