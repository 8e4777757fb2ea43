// The audio-queue player against a sink that plays at the stream's rate on the virtual clock:
// buffer sizes from the bit rate, buffers enqueued when exactly full, no buffer filled again before
// it was played (checked in what the sink played), and a stop followed at once by the release.
#include <gtest/gtest.h>

#include <limits>

#include "Classes/LiveView/AudioQueue.h"
#include "platform/foundation/RunLoop.h"

namespace media = platform::media;

namespace {

class AudioQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::RunLoop::main().useVirtualClock(true);
    media::setOutputSinkFactory([this] {
      return media::makeClockedSink(
          [this](std::span<const uint8_t> b) { heard.insert(heard.end(), b.begin(), b.end()); }, speed);
    });
  }
  void TearDown() override {
    media::setOutputSinkFactory(nullptr);
    platform::RunLoop::main().useVirtualClock(false);
  }
  static std::shared_ptr<AudioQueue> muLawQueue(int64_t kbps) {
    return AudioQueue::initQueueWithCodec(AudioQueue::kCodecMuLaw, 8000, 1, 1, 8, kbps);
  }
  std::vector<uint8_t> heard;
  double speed = 1.0;
};

struct Recorder : AudioQueueDelegate {
  int done = 0;
  int stopped = 0;
  void audioQueueIsDoneWithBuffer(AudioQueue&, const media::AudioOutputQueue::Buffer&) override { ++done; }
  void audioQueueStopped(AudioQueue&) override { ++stopped; }
};

}  // namespace

TEST_F(AudioQueueTest, BufferSizeFollowsTheBitRateInKbitPerSecond) {
  struct Case {
    int64_t kbps;
    int64_t bytes;
  };
  for (const auto& c : {Case{0, 2048}, Case{7, 2048}, Case{-7, 2048}, Case{15, 2048}, Case{64, 16384}, Case{-64, 2048},
                        Case{512, 131072}, Case{64000, 131072}, Case{std::numeric_limits<int64_t>::max(), 131072}}) {
    EXPECT_EQ(AudioQueue::bufferSizeForBitRate(c.kbps), c.bytes) << c.kbps;
  }
  auto q = muLawQueue(64);
  ASSERT_TRUE(q);
  EXPECT_EQ(q->getBufferSize(), 16384);
  EXPECT_EQ(q->description().mFormatID, media::kAudioFormatULaw);
  auto pcm = AudioQueue::initQueueWithCodec(AudioQueue::kCodecLinearPCM, 16000, 4, 2, 16, 0);
  ASSERT_TRUE(pcm);
  EXPECT_EQ(pcm->description().mBytesPerFrame, 4u);
  EXPECT_EQ(pcm->description().mBytesPerPacket, 16u);
  EXPECT_EQ(pcm->description().mFormatFlags, 0xCu);
  // A codec it does not know makes no queue.
  EXPECT_FALSE(AudioQueue::initQueueWithCodec(3, 8000, 1, 1, 8, 0));
}

TEST_F(AudioQueueTest, APacketThatExactlyFillsTheBufferIsEnqueuedAtOnce) {
  auto q = muLawQueue(0);
  ASSERT_TRUE(q);
  auto rec = std::make_shared<Recorder>();
  q->setDelegate(rec);
  EXPECT_EQ(q->GetReadyBufferCount(), 0);
  EXPECT_TRUE(q->handleAudioPacketData(std::vector<uint8_t>(1000, 1)));
  EXPECT_EQ(q->GetReadyBufferCount(), 10);
  EXPECT_FALSE(q->_playing());
  EXPECT_TRUE(q->handleAudioPacketData(std::vector<uint8_t>(1048, 2)));
  EXPECT_EQ(q->GetReadyBufferCount(), 0) << "enqueued, the next buffer is empty";
  EXPECT_TRUE(q->_playing());
  EXPECT_EQ(q->freeBufferCount(), 8u);
  // A packet that does not fit the room left starts the next buffer instead of being dropped.
  EXPECT_TRUE(q->handleAudioPacketData(std::vector<uint8_t>(1500, 3)));
  EXPECT_TRUE(q->handleAudioPacketData(std::vector<uint8_t>(1000, 4)));
  EXPECT_EQ(q->freeBufferCount(), 7u);
  EXPECT_FALSE(q->handleAudioPacketData(std::vector<uint8_t>(2049, 5))) << "larger than any buffer";
  platform::RunLoop::main().advanceSeconds(1.0);
  EXPECT_EQ(rec->done, 2);
  std::vector<uint8_t> want(1000, 1);
  want.insert(want.end(), 1048, 2);
  want.insert(want.end(), 1500, 3);
  EXPECT_EQ(heard, want);
}

TEST_F(AudioQueueTest, ElevenBuffersAgainstASlowSinkNeverOverwriteAnUnplayedOne) {
  speed = 0.25;
  auto q = muLawQueue(0);
  ASSERT_TRUE(q);
  constexpr size_t kPacket = 512;  // four to a buffer
  std::vector<int> accepted;
  int index = 0;
  auto send = [&](int n) {
    for (int i = 0; i < n; ++i, ++index)
      if (q->handleAudioPacketData(std::vector<uint8_t>(kPacket, static_cast<uint8_t>(index % 251))))
        accepted.push_back(index);
  };
  send(11 * 4);  // eleven buffers' worth at once
  EXPECT_EQ(accepted.size(), 40u) << "ten buffers fill; the rest waits for none";
  EXPECT_EQ(q->droppedPackets(), 4u);
  for (int round = 0; round < 20; ++round) {
    platform::RunLoop::main().advanceSeconds(0.7);
    send(4);
  }
  platform::RunLoop::main().advanceSeconds(60);
  EXPECT_GT(accepted.size(), 50u);
  // The sink played whole packets, each as it was written, in the order they were accepted.
  ASSERT_EQ(heard.size() % kPacket, 0u);
  std::vector<int> played;
  for (size_t at = 0; at < heard.size(); at += kPacket) {
    const uint8_t v = heard[at];
    for (size_t i = 0; i < kPacket; ++i) ASSERT_EQ(heard[at + i], v) << "packet at " << at;
    played.push_back(v);
  }
  const size_t whole = accepted.size() - accepted.size() % 4;  // the last, unfilled buffer waits
  ASSERT_EQ(played.size(), whole);
  for (size_t i = 0; i < whole; ++i) EXPECT_EQ(played[i], accepted[i] % 251) << i;
}

TEST_F(AudioQueueTest, StopLetsTheQueuePlayOutAndAReleaseRightAfterIsSafe) {
  {
    auto q = muLawQueue(0);
    auto rec = std::make_shared<Recorder>();
    q->setDelegate(rec);
    q->handleAudioPacketData(std::vector<uint8_t>(2048, 7));
    q->handleAudioPacketData(std::vector<uint8_t>(2048, 8));
    EXPECT_EQ(q->stop(), 0);
    EXPECT_FALSE(q->_playing());
    platform::RunLoop::main().advanceSeconds(1.0);
    EXPECT_EQ(rec->stopped, 1);
    EXPECT_EQ(heard.size(), 4096u) << "the queued sound played out";
  }
  heard.clear();
  auto q = muLawQueue(0);
  q->handleAudioPacketData(std::vector<uint8_t>(2048, 9));
  q->stop();
  q.reset();  // disposed at once while the stop was under way
  platform::RunLoop::main().advanceSeconds(2.0);
  EXPECT_LT(heard.size(), 2048u);
}
