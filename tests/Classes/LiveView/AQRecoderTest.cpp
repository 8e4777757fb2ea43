// The audio-queue recorder on the virtual clock with the generated tone as its microphone: two
// files in a row, PCM and mu-law, read back with libavformat from their first packet; the level of
// a known tone; formats it cannot record.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "Classes/LiveView/AQRecoder.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/media/MuLaw.h"
#include "support/audio_fixtures.h"

namespace media = platform::media;
namespace audio = tessara::testing::audio;

namespace {

constexpr double kRate = 8000;
constexpr double kAmplitude = 0.5;

// The sample the microphone should deliver at index i, on the 16-bit scale. At 1000 Hz and 8000
// samples a second a period is 8 samples, so i = 2 is the peak, 32767 * 0.5 = 16383.5. Frequency
// and amplitude must match the tone source set in SetUp.
double toneAt(size_t i) {
  return 32767.0 * kAmplitude * std::sin(2 * std::numbers::pi * 1000.0 * static_cast<double>(i) / kRate);
}

// Mono, one frame per packet, so a packet count is also a sample count; the file test relies on
// that. Mu-law takes 8 bits, 1 byte a packet, and has no flags; any other id gets 16 bits, 2
// bytes, and the packed signed integer flags.
media::AudioStreamBasicDescription format(uint32_t id, bool bigEndian = false) {
  media::AudioStreamBasicDescription d;
  d.mSampleRate = kRate;
  d.mFormatID = id;
  d.mChannelsPerFrame = 1;
  d.mBitsPerChannel = id == media::kAudioFormatULaw ? 8 : 16;
  d.mFormatFlags = id == media::kAudioFormatULaw
                       ? 0
                       : media::kAudioFormatFlagIsSignedInteger | media::kAudioFormatFlagIsPacked |
                             (bigEndian ? media::kAudioFormatFlagIsBigEndian : 0u);
  d.mBytesPerFrame = d.mBytesPerPacket = d.mBitsPerChannel / 8;
  d.mFramesPerPacket = 1;
  return d;
}

// The file's samples as 16-bit values.
std::vector<int> samplesOf(const audio::AudioFileContent& f) {
  std::vector<int> out;
  if (f.codec == "pcm_mulaw") {
    // Times 4 brings the decoder's values up to the 16-bit scale of the PCM branch, so both
    // compare with toneAt().
    for (uint8_t b : f.bytes) out.push_back(media::muLawDecode(b) * 4);
  } else {
    const bool be = f.codec == "pcm_s16be";
    // Pairs bytes in the file's order and drops an odd last byte. Big-endian 3F FF gives 16383,
    // and the cast to int16_t restores the sign, so C0 01 gives -16383.
    for (size_t i = 0; i + 1 < f.bytes.size(); i += 2)
      out.push_back(static_cast<int16_t>(be ? (f.bytes[i] << 8) | f.bytes[i + 1] : f.bytes[i] | (f.bytes[i + 1] << 8)));
  }
  return out;
}

// The virtual clock makes audio arrive only as a test advances time, so packet counts do not
// depend on the machine's speed. Clock and tone source are shared by the whole process, so
// TearDown puts both back for the tests that follow.
class AQRecoderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::RunLoop::main().useVirtualClock(true);
    media::setCaptureSourceFactory([] { return media::makeToneSource(1000, kAmplitude); });
  }
  void TearDown() override {
    media::setCaptureSourceFactory(nullptr);
    platform::RunLoop::main().useVirtualClock(false);
  }
};

}  // namespace

TEST_F(AQRecoderTest, TwoFilesInARowEachStartAtTheirFirstPacket) {
  struct Case {
    const char* name;
    media::AudioStreamBasicDescription format;
    const char* codec;
    size_t bufferBytes;
    // The allowed error is tolerance plus relative times the expected size. At the tone's peak
    // mu-law may be off by 40 + 0.04 * 16383.5, about 695 steps, while PCM may be off by 1.
    double tolerance;  // of a sample, in 16-bit steps
    double relative;   // and a share of its size (mu-law's steps grow with the level)
  };
  const Case cases[] = {
      {"pcm", format(media::kAudioFormatLinearPCM), "pcm_s16le", 1600, 1, 0},
      {"pcm-be", format(media::kAudioFormatLinearPCM, true), "pcm_s16be", 1600, 1, 0},
      {"ulaw", format(media::kAudioFormatULaw), "pcm_mulaw", 800, 40, 0.04},
  };
  for (const auto& c : cases) {
    auto rec = AQRecoder::initWithBufferSize(4096, &c.format, nullptr);
    ASSERT_EQ(rec->initError(), 0) << c.name;
    // The size in use is not the 4096 asked for: 1600 bytes of PCM and 800 of mu-law are both 800
    // samples, a tenth of a second.
    EXPECT_EQ(rec->bufferBytes(), c.bufferBytes) << c.name;
    ASSERT_TRUE(rec->startRecord()) << c.name;
    const std::string first = std::string(c.name) + "-1.aif", second = std::string(c.name) + "-2.aif";
    ASSERT_TRUE(rec->recordToFile(first));
    EXPECT_TRUE(rec->isRecordingToFile());
    platform::RunLoop::main().advanceSeconds(1.0);
    // Has to be read before the second recordToFile(), which sets the count back to 0.
    const int64_t firstPackets = rec->currentPacket();
    // A second holds 8000 samples. Nine full buffers of 800 make 7200, so one buffer may still be
    // filling.
    EXPECT_GE(firstPackets, 7200) << c.name;
    // Switches files while the queue keeps running, which is what lets the second go on at the
    // very next sample.
    ASSERT_TRUE(rec->recordToFile(second));
    EXPECT_EQ(rec->currentPacket(), 0) << "a new file starts at packet 0";
    EXPECT_EQ(rec->recordFile(), second);
    platform::RunLoop::main().advanceSeconds(0.5);
    const int64_t secondPackets = rec->currentPacket();
    rec->stopRecordingToFile();
    rec->stopRecord();
    EXPECT_FALSE(rec->isRecordingToFile());

    // Runs on across both files: the second is compared from index firstPackets of the tone, so a
    // lost or repeated sample at the switch would shift it out of tolerance. It restarts for each
    // format along with its new recorder.
    size_t from = 0;
    for (const auto& [name, packets] : {std::pair{first, firstPackets}, std::pair{second, secondPackets}}) {
      const auto back = audio::readAudioFile(platform::paths::documentsDirectory() / name);
      ASSERT_TRUE(back.opened) << name;
      EXPECT_EQ(back.codec, c.codec) << name;
      EXPECT_EQ(back.sampleRate, 8000) << name;
      EXPECT_EQ(back.firstPts, 0) << name;
      const auto samples = samplesOf(back);
      ASSERT_EQ(static_cast<int64_t>(samples.size()), packets) << name;
      // The microphone's samples, without a gap: the second file goes on where the first ended.
      for (size_t i = 0; i < samples.size(); ++i)
        ASSERT_NEAR(samples[i], toneAt(from + i), c.tolerance + c.relative * std::abs(toneAt(from + i)))
            << name << " sample " << i;
      from += samples.size();
    }
  }
}

TEST_F(AQRecoderTest, LevelsOfAKnownToneAreWithinHalfADecibel) {
  const auto f = format(media::kAudioFormatLinearPCM);
  auto rec = AQRecoder::initWithBufferSize(0, &f, nullptr);
  EXPECT_EQ(rec->getPeakPower(), media::AudioInputQueue::kSilenceDb);
  ASSERT_TRUE(rec->startRecord());
  platform::RunLoop::main().advanceSeconds(0.5);
  // Half of full scale is 20 * log10(0.5), about -6.02 dB. The average is taken from the sine's
  // effective value, 0.5 / sqrt(2), about -9.03 dB.
  EXPECT_NEAR(rec->getPeakPower(), 20 * std::log10(kAmplitude), 0.5);
  EXPECT_NEAR(rec->getAveragePower(), 20 * std::log10(kAmplitude / std::sqrt(2.0)), 0.5);
}

TEST_F(AQRecoderTest, FormatsItCannotRecordFailToStart) {
  auto stereo = format(media::kAudioFormatLinearPCM);
  stereo.mChannelsPerFrame = 2;
  auto aac = format(media::kAudioFormatMPEG4AAC);
  auto eight = format(media::kAudioFormatLinearPCM);
  eight.mBitsPerChannel = 8;
  // Each entry leaves the recordable format in one respect: two channels, another codec, 8-bit
  // PCM, or no format at all.
  const media::AudioStreamBasicDescription* refused[] = {&stereo, &aac, &eight, nullptr};
  for (const auto* d : refused) {
    auto rec = AQRecoder::initWithBufferSize(0, d, nullptr);
    // Creation still returns an object; the refusal shows in initError(), and both starting and
    // opening a file then fail.
    ASSERT_TRUE(rec);
    EXPECT_NE(rec->initError(), 0);
    EXPECT_FALSE(rec->startRecord());
    EXPECT_FALSE(rec->recordToFile("never.aif"));
  }
  // A file that cannot be created.
  const auto f = format(media::kAudioFormatLinearPCM);
  auto rec = AQRecoder::initWithBufferSize(0, &f, nullptr);
  // The format is one the recorder accepts, so initialization is not the obstacle, and the failed
  // call must not leave it believing that a file is open.
  EXPECT_FALSE(rec->recordToFile("no/such/dir/x.aif"));
  EXPECT_FALSE(rec->isRecordingToFile());
}
