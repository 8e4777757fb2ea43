// G.711 mu-law compression against the standard expansion, and the input audio queue driven by a
// generated source on the virtual clock: buffer count, size, cadence and content.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/foundation/RunLoop.h"
#include "platform/media/AudioCapture.h"
#include "platform/media/G711.h"
#include "platform/media/MuLaw.h"

using namespace platform::media;

TEST(G711, EncoderInvertsTheStandardExpansionForEveryCode) {
  for (int code = 0; code < 256; ++code) {
    // G.711 mu-law works on 14-bit values, so the expansion is multiplied by 4 to reach the
    // encoder's 16-bit range. The largest, 8031, becomes 32124 and still fits.
    const int16_t linear = static_cast<int16_t>(muLawDecode(static_cast<uint8_t>(code)) * 4);
    // 0x7F is the "negative zero" of mu-law: it expands to 0, which compresses to 0xFF.
    const uint8_t expected = code == 0x7F ? 0xFF : static_cast<uint8_t>(code);
    EXPECT_EQ(muLawEncode(linear), expected) << "code " << code;
  }
  struct Point {
    int16_t pcm;
    uint8_t code;
  };
  // The two extremes lie beyond the largest expansion and must clip to the end codes. -32768 also
  // has no positive counterpart in 16 bits.
  for (const auto& [pcm, code] : {Point{0, 0xFF}, Point{-1, 0x7E}, Point{32767, 0x80}, Point{-32768, 0x00},
                                  Point{1000, 0xCE}, Point{-1000, 0x4E}}) {
    EXPECT_EQ(muLawEncode(pcm), code) << pcm;
  }
}

class AudioQueueOnVirtualClock : public ::testing::Test {
 protected:
  void SetUp() override { platform::RunLoop::main().useVirtualClock(true); }
  void TearDown() override { platform::RunLoop::main().useVirtualClock(false); }
};

TEST_F(AudioQueueOnVirtualClock, DeliversFullBuffersOfTheToneAtItsRate) {
  struct Case {
    AudioInputQueue::Encoding encoding;
    uint32_t rate;
    // Whole buffers in one second: 8000 × 2 / 1024 = 15.6 gives 15, 16000 × 2 / 1024 = 31.25 gives
    // 31, and mu-law at one byte a sample gives 8000 / 1024 = 7.8, so 7. The checks allow one
    // more.
    size_t buffersPerSecond;  // 1024-byte buffers
  };
  for (const auto& c :
       {Case{AudioInputQueue::Encoding::LinearPCM16, 8000, 15}, Case{AudioInputQueue::Encoding::LinearPCM16, 16000, 31},
        Case{AudioInputQueue::Encoding::MuLaw, 8000, 7}}) {
    std::vector<std::vector<uint8_t>> buffers;
    AudioInputQueue q({c.rate, c.encoding},
                      [&](std::span<const uint8_t> b) { buffers.emplace_back(b.begin(), b.end()); });
    ASSERT_EQ(q.start(makeToneSource(1000, 0.5)), 0);
    platform::RunLoop::main().advanceSeconds(1.0);
    EXPECT_GE(buffers.size(), c.buffersPerSecond);
    EXPECT_LE(buffers.size(), c.buffersPerSecond + 1);
    for (const auto& b : buffers) EXPECT_EQ(b.size(), AudioInputQueue::kBufferBytes);
    // The first samples are the tone's.
    for (int i = 0; i < 16; ++i) {
      // At 8000 samples a second the tone has 8 samples a cycle, so i = 2 is the peak, about
      // 16383.
      const double want = 0.5 * 32767 * std::sin(2 * std::numbers::pi * 1000.0 * i / c.rate);
      const int16_t got = c.encoding == AudioInputQueue::Encoding::MuLaw
                              ? static_cast<int16_t>(muLawDecode(buffers[0][static_cast<size_t>(i)]) * 4)
                              : static_cast<int16_t>(buffers[0][2 * i] | (buffers[0][2 * i + 1] << 8));
      // Linear samples may differ by rounding only. Mu-law steps grow with the level, so its
      // margin does too: about 1032 at the peak, 8 near zero.
      EXPECT_NEAR(got, want, c.encoding == AudioInputQueue::Encoding::MuLaw ? std::abs(want) / 16 + 8 : 1) << i;
    }
    q.stop();
    const size_t n = buffers.size();
    platform::RunLoop::main().advanceSeconds(1.0);
    EXPECT_EQ(buffers.size(), n) << "nothing after stop";
  }
}

TEST_F(AudioQueueOnVirtualClock, ASourceThatCannotStartFailsTheQueue) {
  AudioInputQueue q({8000, AudioInputQueue::Encoding::LinearPCM16}, [](std::span<const uint8_t>) {});
  EXPECT_EQ(q.start(makeFileSource("/nonexistent/tone.wav")), -1);
  EXPECT_FALSE(q.running());
  // A null source is refused with the same code as one that cannot open its file.
  EXPECT_EQ(q.start(nullptr), -1);
}
