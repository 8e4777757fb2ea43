// The H.264 frame extractor against streams encoded by the tests: pictures match an independent
// reference decode, the backlog drop resumes at a key frame, and stopping never deadlocks.
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "libs/tessaraCameraModule/myH264VideoFrameExtractor.h"
#include "platform/foundation/RunLoop.h"
#include "support/media_fixtures.h"

namespace fx = tessara::testing::media;
using namespace std::chrono_literals;

namespace {

// Pictures of the extractor (fast bilinear RGB) against the reference (plain BT.601, nearest
// chroma) of the same decode: they differ only by the colour conversion (about 46 dB here), while
// neighbouring frames of the test stream differ by far more (below 23 dB).
constexpr double kMinPsnr = 40.0;
constexpr double kOtherFramePsnr = 30.0;

class Collector : public myH264VideoFrameExtractorDelegate {
 public:
  void onH264VideoFrameExtractor(myH264VideoFrameExtractor& extractor,
                                 std::shared_ptr<const platform::media::RGBImage> image) override {
    onMainThread = onMainThread && platform::RunLoop::main().isLoopThread();
    images.push_back(std::move(image));
    if (stopOnFirst) extractor.stopDecodeThread();
  }
  std::vector<std::shared_ptr<const platform::media::RGBImage>> images;
  bool onMainThread = true;
  bool stopOnFirst = false;
};

const fx::H264Stream& smallStream() {
  static const fx::H264Stream s = fx::encodeH264({.width = 320, .height = 240, .frames = 30, .keyFrameInterval = 10});
  return s;
}

const fx::H264Stream& longStream() {
  static const fx::H264Stream s = fx::encodeH264({.width = 176, .height = 144, .frames = 240, .keyFrameInterval = 30});
  return s;
}

void queue(myH264VideoFrameExtractor& e, const fx::H264Stream& s, size_t i, bool firstTime = false) {
  const auto& au = s.accessUnits[i];
  EXPECT_EQ(e.decodeH264Frame(au, static_cast<int32_t>(au.size()), firstTime, s.width, s.height, s.keyFrames[i]), 2);
}

bool drained(const myH264VideoFrameExtractor& e) {
  return e.queuedFrameCount() == 0 && !e.isWaitingForMainThread();
}

// Waits, without running the main loop, until the polling thread has handed a step to it.
bool waitForPendingStep(const myH264VideoFrameExtractor& e) {
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (!e.isWaitingForMainThread()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

TEST(myH264VideoFrameExtractor, ImagesMatchAReferenceDecodeInOrderAndStayIntact) {
  const auto& s = smallStream();
  const auto reference = fx::referenceDecodeRGB(s.accessUnits);
  ASSERT_EQ(reference.size(), s.accessUnits.size());
  auto delegate = std::make_shared<Collector>();
  auto e = myH264VideoFrameExtractor::initWithDelegate(delegate, false, false);
  for (size_t i = 0; i < s.accessUnits.size(); ++i) queue(*e, s, i, i == 0);
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return delegate->images.size() == reference.size(); }, 20s));
  EXPECT_TRUE(delegate->onMainThread);
  // Every image is checked only now: an image whose pixels were reused for a later frame fails.
  for (size_t i = 0; i < reference.size(); ++i) {
    const auto& image = *delegate->images[i];
    ASSERT_EQ(image.width(), s.width);
    ASSERT_EQ(image.height(), s.height);
    EXPECT_GT(fx::psnr(image, reference[i]), kMinPsnr) << "frame " << i;
    if (i > 0) {
      EXPECT_LT(fx::psnr(image, reference[i - 1]), kOtherFramePsnr) << "frame " << i << " looks like its predecessor";
    }
  }
  e->stopDecodeThread();
}

TEST(myH264VideoFrameExtractor, BacklogDropResumesAtTheNextKeyFrame) {
  const auto& s = longStream();
  const auto reference = fx::referenceDecodeRGB(s.accessUnits);
  ASSERT_TRUE(s.keyFrames[150] && s.keyFrames[180] && !s.keyFrames[151]);
  auto delegate = std::make_shared<Collector>();
  auto e = myH264VideoFrameExtractor::initWithDelegate(delegate, false, false);
  // 150 frames arrive while the first decode waits for the main thread.
  for (size_t i = 0; i < 150; ++i) queue(*e, s, i, i == 0);
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return drained(*e); }, 10s));
  EXPECT_EQ(delegate->images.size(), 1u);
  EXPECT_EQ(e->droppedFrameCount(), 149u);
  // Frames 151-179 refer to pictures that were dropped; decoding resumes at 180.
  for (size_t i = 151; i < 210; ++i) queue(*e, s, i);
  EXPECT_EQ(e->droppedFrameCount(), 149u + 29u);
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return delegate->images.size() == 31u && drained(*e); }, 20s));
  EXPECT_GT(fx::psnr(*delegate->images[0], reference[0]), kMinPsnr);
  for (size_t k = 1; k < delegate->images.size(); ++k)
    EXPECT_GT(fx::psnr(*delegate->images[k], reference[179 + k]), kMinPsnr) << "image " << k;
}

TEST(myH264VideoFrameExtractor, StopOnTheMainThreadWhileAStepWaitsThereReturnsAtOnce) {
  const auto& s = smallStream();
  auto delegate = std::make_shared<Collector>();
  auto e = myH264VideoFrameExtractor::initWithDelegate(delegate, false, false);
  for (size_t i = 0; i < 5; ++i) queue(*e, s, i, i == 0);
  ASSERT_TRUE(waitForPendingStep(*e));
  const auto start = std::chrono::steady_clock::now();
  e->stopDecodeThread();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  platform::RunLoop::main().runUntilIdle();
  // Queued frames, and the step already handed over, are not decoded after the stop.
  EXPECT_TRUE(delegate->images.empty());
}

TEST(myH264VideoFrameExtractor, ReleaseOnTheMainThreadWhileAStepWaitsThereIsSafe) {
  const auto& s = smallStream();
  auto delegate = std::make_shared<Collector>();
  auto e = myH264VideoFrameExtractor::initWithDelegate(delegate, false, false);
  for (size_t i = 0; i < 3; ++i) queue(*e, s, i, i == 0);
  ASSERT_TRUE(waitForPendingStep(*e));
  const auto start = std::chrono::steady_clock::now();
  e.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  platform::RunLoop::main().runUntilIdle();
  EXPECT_TRUE(delegate->images.empty());
}

TEST(myH264VideoFrameExtractor, StopFromInsideTheDelegateCallback) {
  const auto& s = smallStream();
  auto delegate = std::make_shared<Collector>();
  delegate->stopOnFirst = true;
  auto e = myH264VideoFrameExtractor::initWithDelegate(delegate, false, false);
  for (size_t i = 0; i < 5; ++i) queue(*e, s, i, i == 0);
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return !delegate->images.empty(); }, 10s));
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(delegate->images.size(), 1u);
}

TEST(myH264VideoFrameExtractor, DecoderThatCannotOpenDropsTheFrameAndTheNextTriesAgain) {
  const auto& s = smallStream();
  auto delegate = std::make_shared<Collector>();
  auto e = myH264VideoFrameExtractor::initWithDelegate(delegate, false, false);
  const auto& au = s.accessUnits[0];
  EXPECT_EQ(e->decodeH264Frame(au, static_cast<int32_t>(au.size()), true, 0, s.height, true), 2);
  EXPECT_EQ(e->streamInfoRetrieved(), 0);
  EXPECT_EQ(e->queuedFrameCount(), 0u);
  // No first-time flag: the decoder is opened anyway.
  EXPECT_EQ(e->decodeH264Frame(au, static_cast<int32_t>(au.size()), false, s.width, s.height, true), 2);
  EXPECT_EQ(e->streamInfoRetrieved(), 1);
  EXPECT_EQ(e->outputWidth(), s.width);
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return delegate->images.size() == 1; }, 10s));
  e->stopDecodeThread();
}

TEST(myH264VideoFrameExtractor, ParameterSetsAloneAndGarbageGiveNoImageAndNoHarm) {
  const auto& s = smallStream();
  auto delegate = std::make_shared<Collector>();
  auto e = myH264VideoFrameExtractor::initWithDelegate(delegate, false, false);
  const auto ps = fx::parameterSetsOf(s.accessUnits[0]);
  ASSERT_FALSE(ps.empty());
  EXPECT_EQ(e->decodeH264Frame(ps, static_cast<int32_t>(ps.size()), true, s.width, s.height, true), 2);
  const std::vector<uint8_t> junk = {0, 0, 1, 0x65, 0xFF, 0x12, 0, 0, 0, 1, 0x41, 0x9A};
  EXPECT_EQ(e->decodeH264Frame(junk, 1000, false, s.width, s.height, false), 2);  // length beyond the bytes
  EXPECT_EQ(e->decodeH264Frame(junk, -5, false, s.width, s.height, false), 2);
  for (size_t i = 0; i < 3; ++i) queue(*e, s, i);
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return drained(*e); }, 10s));
  EXPECT_EQ(delegate->images.size(), 3u);
  e->stopDecodeThread();
}

// A stream cut into four slices per picture, as many cameras send: slice threads can share it.
const fx::H264Stream& slicedStream() {
  static const fx::H264Stream s =
      fx::encodeH264({.width = 320, .height = 240, .frames = 24, .keyFrameInterval = 8, .slices = 4});
  return s;
}

// Restores the thread budget a test changed.
struct BudgetGuard {
  explicit BudgetGuard(int threads) { myH264VideoFrameExtractor::setThreadBudget(threads); }
  ~BudgetGuard() { myH264VideoFrameExtractor::setThreadBudget(0); }
};

// Records every picture, and whether the extractor had decoded more pictures than it delivered
// when each arrived (a picture left waiting while a newer one is decoded).
class StreamCollector : public myH264VideoFrameExtractorDelegate {
 public:
  void onH264VideoFrameExtractor(myH264VideoFrameExtractor& extractor,
                                 std::shared_ptr<const platform::media::RGBImage> image) override {
    images.push_back(std::move(image));
    maxWaiting = std::max<uint64_t>(maxWaiting, extractor.decodedFrameCount() - images.size() + 1);
  }
  std::vector<std::shared_ptr<const platform::media::RGBImage>> images;
  uint64_t maxWaiting = 0;
};

TEST(myH264VideoFrameExtractor, FourStreamsAtOnceShareTheThreadsAndKeepTheirFrameOrder) {
  BudgetGuard budget(8);
  const auto& s = slicedStream();
  const auto reference = fx::referenceDecodeRGB(s.accessUnits);
  ASSERT_EQ(reference.size(), s.accessUnits.size());
  const int openBefore = myH264VideoFrameExtractor::openDecoderCount();
  std::vector<std::shared_ptr<StreamCollector>> delegates;
  std::vector<std::shared_ptr<myH264VideoFrameExtractor>> extractors;
  for (int k = 0; k < 4; ++k) {
    delegates.push_back(std::make_shared<StreamCollector>());
    extractors.push_back(myH264VideoFrameExtractor::initWithDelegate(delegates.back(), false, false));
  }
  // The frames of the four streams arrive interleaved, as four cameras' would.
  for (size_t i = 0; i < s.accessUnits.size(); ++i)
    for (auto& e : extractors) queue(*e, s, i, i == 0);
  EXPECT_EQ(myH264VideoFrameExtractor::openDecoderCount(), openBefore + 4);
  // Each decoder took its share among those open when it opened: 8, 4, 2 and 2 threads.
  for (int k = 0; k < 4; ++k)
    EXPECT_EQ(extractors[k]->decoderThreads(), std::max(1, 8 / (openBefore + k + 1))) << "stream " << k;
  ASSERT_TRUE(platform::RunLoop::main().runUntil(
      [&] {
        for (const auto& d : delegates)
          if (d->images.size() < reference.size()) return false;
        return true;
      },
      30s));
  for (size_t k = 0; k < delegates.size(); ++k) {
    SCOPED_TRACE("stream " + std::to_string(k));
    EXPECT_EQ(delegates[k]->maxWaiting, 1u) << "a decoded picture waited behind a newer one";
    for (size_t i = 0; i < reference.size(); ++i) {
      EXPECT_GT(fx::psnr(*delegates[k]->images[i], reference[i]), kMinPsnr) << "frame " << i;
      if (i > 0) {
        EXPECT_LT(fx::psnr(*delegates[k]->images[i], reference[i - 1]), kOtherFramePsnr) << "frame " << i;
      }
    }
  }
  for (auto& e : extractors) e->stopDecodeThread();
  extractors.clear();
  EXPECT_EQ(myH264VideoFrameExtractor::openDecoderCount(), openBefore);
}

TEST(myH264VideoFrameExtractor, ViewSizeAndLayoutApplyFromTheNextPicture) {
  const auto& s = slicedStream();
  auto delegate = std::make_shared<StreamCollector>();
  auto e = myH264VideoFrameExtractor::initWithDelegate(delegate, false, false);
  auto decodeOne = [&](size_t i) {
    queue(*e, s, i, i == 0);
    return platform::RunLoop::main().runUntil([&] { return delegate->images.size() == i + 1; }, 10s);
  };
  ASSERT_TRUE(decodeOne(0));
  ASSERT_TRUE(decodeOne(1));
  // The phone view in portrait: the width decides.
  e->setViewSize(160, 400);
  e->setPixelFormat(platform::media::PixelFormat::BGRX);
  ASSERT_TRUE(decodeOne(2));
  ASSERT_TRUE(decodeOne(3));
  // Full size again (full screen), in RGB.
  e->setViewSize(0, 0);
  e->setPixelFormat(platform::media::PixelFormat::RGB24);
  ASSERT_TRUE(decodeOne(4));
  const auto& images = delegate->images;
  for (size_t i : {0u, 1u, 4u}) {
    EXPECT_EQ(images[i]->width(), 320) << i;
    EXPECT_EQ(images[i]->format(), platform::media::PixelFormat::RGB24) << i;
  }
  for (size_t i : {2u, 3u}) {
    ASSERT_EQ(images[i]->width(), 160) << i;
    ASSERT_EQ(images[i]->height(), 120) << i;
    ASSERT_EQ(images[i]->format(), platform::media::PixelFormat::BGRX) << i;
    for (int y = 0; y < images[i]->height(); y += 17) EXPECT_EQ(images[i]->row(y)[4 * 77 + 3], 0xFF);
  }
  // The earlier full-size pictures are intact after the size changes.
  const auto reference = fx::referenceDecodeRGB(s.accessUnits);
  EXPECT_GT(fx::psnr(*images[1], reference[1]), kMinPsnr);
  EXPECT_GT(fx::psnr(*images[4], reference[4]), kMinPsnr);
  e->stopDecodeThread();
}

// The conversion runs on as many threads as the decoder: each thread writes its own rows, so a
// picture must come out exactly as one thread makes it, at full size and at a view size whose rows
// do not split evenly among the threads.
TEST(myH264VideoFrameExtractor, ThreadedConversionGivesTheSamePicturesAsOneThread) {
  const auto& s = slicedStream();
  struct View {
    int32_t width;
    int32_t height;
  };
  for (const View view : {View{0, 0}, View{161, 400}}) {
    SCOPED_TRACE(std::to_string(view.width) + "x" + std::to_string(view.height));
    auto decodeAll = [&](int threads) {
      BudgetGuard budget(threads);
      auto delegate = std::make_shared<StreamCollector>();
      auto e = myH264VideoFrameExtractor::initWithDelegate(delegate, false, false);
      e->setViewSize(view.width, view.height);
      e->setPixelFormat(platform::media::PixelFormat::BGRX);
      for (size_t i = 0; i < 6; ++i) queue(*e, s, i, i == 0);
      EXPECT_EQ(e->decoderThreads(), threads);
      EXPECT_TRUE(platform::RunLoop::main().runUntil([&] { return delegate->images.size() == 6; }, 10s));
      e->stopDecodeThread();
      return delegate->images;
    };
    const auto one = decodeAll(1);
    const auto four = decodeAll(4);
    ASSERT_EQ(one.size(), 6u);
    ASSERT_EQ(four.size(), 6u);
    for (size_t i = 0; i < one.size(); ++i) {
      ASSERT_EQ(four[i]->width(), one[i]->width());
      ASSERT_EQ(four[i]->height(), one[i]->height());
      if (view.width > 0) EXPECT_EQ(one[i]->height(), 121);
      const size_t rowBytes = static_cast<size_t>(one[i]->width()) * 4;
      for (int y = 0; y < one[i]->height(); ++y) {
        ASSERT_TRUE(std::equal(four[i]->row(y).begin(), four[i]->row(y).begin() + rowBytes, one[i]->row(y).begin()))
            << "frame " << i << " row " << y;
      }
    }
  }
}

// A process held to a few cores (by its launcher, or a container) starts no more decoder threads
// than those cores can run.
TEST(myH264VideoFrameExtractor, ThreadBudgetFollowsTheCoresTheProcessMayRunOn) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  ASSERT_EQ(sched_getaffinity(0, sizeof(allowed), &allowed), 0);
  EXPECT_EQ(myH264VideoFrameExtractor::threadBudget(), CPU_COUNT(&allowed));
  if (CPU_COUNT(&allowed) < 3) GTEST_SKIP() << "needs three cores to hold the process to two";
  cpu_set_t two;
  CPU_ZERO(&two);
  for (int cpu = 0; cpu < CPU_SETSIZE && CPU_COUNT(&two) < 2; ++cpu)
    if (CPU_ISSET(cpu, &allowed)) CPU_SET(cpu, &two);
  ASSERT_EQ(sched_setaffinity(0, sizeof(two), &two), 0);
  struct Restore {
    cpu_set_t mask;
    ~Restore() { sched_setaffinity(0, sizeof(mask), &mask); }
  } restore{allowed};
  EXPECT_EQ(myH264VideoFrameExtractor::threadBudget(), 2);
  const auto& s = slicedStream();
  auto delegate = std::make_shared<StreamCollector>();
  auto e = myH264VideoFrameExtractor::initWithDelegate(delegate, false, false);
  queue(*e, s, 0, true);
  EXPECT_EQ(e->decoderThreads(), std::max(1, 2 / myH264VideoFrameExtractor::openDecoderCount()));
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return delegate->images.size() == 1; }, 10s));
  e->stopDecodeThread();
}

TEST(myH264VideoFrameExtractor, KeyFramesAreRecognisedFromTheBitstream) {
  const auto& s = smallStream();
  for (size_t i = 0; i < s.accessUnits.size(); ++i)
    EXPECT_EQ(myH264VideoFrameExtractor::isKeyFrame(s.accessUnits[i]), s.keyFrames[i]) << "frame " << i;
  EXPECT_FALSE(myH264VideoFrameExtractor::isKeyFrame(fx::parameterSetsOf(s.accessUnits[0])));
  EXPECT_FALSE(myH264VideoFrameExtractor::isKeyFrame({}));
}

// Hand-made access units: the first slice of the picture decides, and an I slice only counts with
// its sequence parameter set. Slice headers: 0xB0 = first_mb 0, slice_type 2 (I); 0x98 = type 5 (P);
// 0x88 = type 7 (I).
TEST(myH264VideoFrameExtractor, KeyFrameIsDecidedByTheFirstSlice) {
  struct Case {
    const char* name;
    std::vector<uint8_t> au;
    bool key;
  };
  const std::vector<Case> cases = {
      {"I slice with SPS", {0, 0, 1, 0x67, 0x42, 0x00, 0x1e, 0, 0, 1, 0x41, 0xB0}, true},
      {"I slice without SPS", {0, 0, 1, 0x41, 0xB0}, false},
      {"IDR, 4-byte start code", {0, 0, 0, 1, 0x65, 0x88, 0, 0}, true},
      {"P slice with SPS", {0, 0, 1, 0x67, 0x42, 0, 0, 1, 0x41, 0x98}, false},
      {"P slice first, I slice after", {0, 0, 1, 0x67, 0x42, 0, 0, 1, 0x41, 0x98, 0, 0, 1, 0x41, 0xB0}, false},
      {"start code cut short", {0, 0, 1}, false},
      {"no start code", {0x65, 0x88, 0x00, 0x01}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(myH264VideoFrameExtractor::isKeyFrame(c.au), c.key) << c.name;
}

}  // namespace
