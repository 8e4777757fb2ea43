// The audio output pieces of the platform layer: OpenAL Soft's loopback output (no sound card),
// the output audio queue against a sink on the virtual clock, audio files read back with
// libavformat, input buffers sized per queue with their levels, and the microphone permission
// answered on another thread.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <thread>

#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/media/AudioCapture.h"
#include "platform/media/AudioFile.h"
#include "platform/media/AudioOutputQueue.h"
#include "platform/media/OpenALOutput.h"
#include "platform/media/RecordPermission.h"
#include "support/audio_fixtures.h"

using namespace platform::media;
namespace audio = tessara::testing::audio;

namespace {

// OpenAL Soft opens no sound system for the loopback device, but keep it from probing any.
const bool kNoSoundSystem = [] { return setenv("ALSOFT_DRIVERS", "null", 0) == 0; }();

// Sample i is amp * sin(2π * freq * (i + from) / rate), rounded. At 1000 Hz and 8000 samples a
// second a period is 8 samples, so sample 2 is the first to reach amp. A block that starts at from
// continues the wave of the block before it. The cast needs amp to stay within 32767.
std::vector<int16_t> tone(size_t n, double freq, double amp, double rate = 8000, size_t from = 0) {
  std::vector<int16_t> out(n);
  for (size_t i = 0; i < n; ++i)
    out[i] = static_cast<int16_t>(std::lround(amp * std::sin(2 * std::numbers::pi * freq * (i + from) / rate)));
  return out;
}

// A view of the samples as they lie in memory, two bytes each, with no copy: 800 samples give 1600
// bytes. The vector must outlive the span.
std::span<const uint8_t> bytesOf(const std::vector<int16_t>& v) {
  return {reinterpret_cast<const uint8_t*>(v.data()), v.size() * 2};
}

// Uncompressed audio has one frame per packet, so both byte counts are 2 * channels, 4 for stereo.
// The bigEndian argument only sets the flag; it swaps no data.
AudioStreamBasicDescription pcm16(double rate, uint32_t channels, bool bigEndian = false) {
  AudioStreamBasicDescription d;
  d.mSampleRate = rate;
  d.mFormatID = kAudioFormatLinearPCM;
  d.mFormatFlags =
      kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsPacked | (bigEndian ? kAudioFormatFlagIsBigEndian : 0u);
  d.mChannelsPerFrame = channels;
  d.mBitsPerChannel = 16;
  d.mBytesPerFrame = d.mBytesPerPacket = 2 * channels;
  d.mFramesPerPacket = 1;
  return d;
}

// One byte per sample and one channel, so byte counts are also sample counts: 4000 bytes at 8000
// Hz last half a second.
AudioStreamBasicDescription ulaw(double rate) {
  AudioStreamBasicDescription d;
  d.mSampleRate = rate;
  d.mFormatID = kAudioFormatULaw;
  d.mChannelsPerFrame = 1;
  d.mBitsPerChannel = 8;
  d.mBytesPerFrame = d.mBytesPerPacket = 1;
  d.mFramesPerPacket = 1;
  return d;
}

// The main loop is shared by the whole test process, so what a test changes on it has to be
// undone. TearDown also clears both factories, or a sink or source installed by one test would
// reach the next.
class VirtualClock : public ::testing::Test {
 protected:
  void SetUp() override { platform::RunLoop::main().useVirtualClock(true); }
  void TearDown() override {
    setOutputSinkFactory(nullptr);
    setCaptureSourceFactory(nullptr);
    platform::RunLoop::main().useVirtualClock(false);
  }
};

}  // namespace

TEST(OpenALLoopback, RendersAQueuedToneAtItsLevelWithoutASoundCard) {
  ASSERT_TRUE(kNoSoundSystem);
  OpenALOutput out(OpenALOutput::Kind::Loopback, 8000);
  ASSERT_TRUE(out.isOpen());
  uint32_t source = 0;
  std::array<uint32_t, 2> buffers{};
  ASSERT_TRUE(out.genSource(source));
  ASSERT_TRUE(out.genBuffers(buffers));
  const auto pcm = tone(800, 1000, 4000);
  // The buffer is filled before it is queued, and at the output's own rate, so 800 samples in
  // should be 800 samples out.
  ASSERT_TRUE(out.bufferData(buffers[0], kALFormatMono16, bytesOf(pcm), 8000));
  ASSERT_TRUE(out.queueBuffer(source, buffers[0]));
  // A buffer in a format OpenAL does not know is an error the caller hears about.
  EXPECT_FALSE(out.bufferData(buffers[1], 0, bytesOf(pcm), 8000));
  ASSERT_TRUE(out.play(source));
  // 400 samples more than the tone holds, so the same render call also shows what follows the end
  // of the buffer.
  std::vector<int16_t> rendered(1200);
  ASSERT_TRUE(out.render(rendered));
  // Samples 16 to 655 of the tone's 800. Leaving out both ends keeps the start and stop of
  // playback out of the level, which must be within 2% of 4000.
  const std::span<const int16_t> body(rendered.data() + 16, 640);
  EXPECT_NEAR(audio::peakOf(body), 4000, 80);
  EXPECT_GT(audio::dominanceDb(body, 1000, 500, 8000), 20);
  EXPECT_LE(audio::peakOf(std::span<const int16_t>(rendered).subspan(900)), 2) << "silence after the buffer";
  // Rendering 1200 samples has used up the 800 queued, so the buffer counts as processed and the
  // source has stopped by itself. OpenAL only lets a processed buffer be unqueued, so this comes
  // before the unqueue below.
  EXPECT_EQ(out.buffersProcessed(source), 1);
  EXPECT_EQ(out.sourceState(source), kALStopped);
  uint32_t back = 0;
  EXPECT_TRUE(out.unqueueBuffer(source, back));
  EXPECT_EQ(back, buffers[0]);
  // OpenAL refuses to delete a buffer still attached to a source, hence the order: unqueue, then
  // delete. The second buffer keeps its name although filling it failed.
  EXPECT_TRUE(out.deleteBuffer(buffers[0]));
  EXPECT_FALSE(out.isBuffer(buffers[0]));
  EXPECT_TRUE(out.isBuffer(buffers[1]));
  // Only a loopback output renders.
  OpenALOutput closed(OpenALOutput::Kind::Loopback, 0);
  EXPECT_FALSE(closed.isOpen());
  EXPECT_FALSE(closed.render(rendered));
}

TEST_F(VirtualClock, OutputQueuePlaysBuffersInOrderAtTheStreamsRate) {
  // Three records of the same playback: the bytes that reached the sink, the first byte of each
  // buffer handed back, and each change of the running state.
  std::vector<uint8_t> heard;
  std::vector<int> played;
  std::vector<bool> running;
  auto q = AudioOutputQueue::create(
      ulaw(8000), [&](AudioOutputQueue::Buffer& b) { played.push_back(b.audioData[0]); },
      [&](bool r) { running.push_back(r); },
      makeClockedSink([&](std::span<const uint8_t> b) { heard.insert(heard.end(), b.begin(), b.end()); }));
  ASSERT_TRUE(q);
  std::vector<AudioOutputQueue::Buffer*> bufs;
  for (int i = 0; i < 4; ++i) {
    bufs.push_back(q->allocateBuffer(4000));  // half a second each
    // Each buffer is filled with its own number, 1 to 4, so any byte heard later tells which
    // buffer it came from.
    bufs.back()->audioData.assign(4000, static_cast<uint8_t>(i + 1));
    bufs.back()->audioDataByteSize = 4000;
    ASSERT_EQ(q->enqueueBuffer(bufs.back()), kAudioQueueNoErr);
  }
  EXPECT_EQ(q->enqueueBuffer(bufs[0]), kAudioQueueErrInvalidBuffer) << "already enqueued";
  // Made by the test and not by allocateBuffer, so the queue does not know it.
  AudioOutputQueue::Buffer stranger;
  EXPECT_EQ(q->enqueueBuffer(&stranger), kAudioQueueErrInvalidBuffer);
  // It has room for 16 bytes but audioDataByteSize was never set, and that is what makes it empty.
  auto* empty = q->allocateBuffer(16);
  EXPECT_EQ(q->enqueueBuffer(empty), kAudioQueueErrBufferEmpty);

  ASSERT_EQ(q->start(), kAudioQueueNoErr);
  auto& loop = platform::RunLoop::main();
  // The first buffer ends at 0.5 s and the second not before 1.0 s, so at 0.9 s only one may have
  // come back.
  loop.advanceSeconds(0.9);
  EXPECT_EQ(played, (std::vector<int>{1})) << "one buffer's worth of time plays about one buffer";
  // Now at 1.4 s: the second buffer ended at 1.0 s, the third would end at 1.5 s.
  loop.advanceSeconds(0.5);
  EXPECT_EQ(played, (std::vector<int>{1, 2}));
  // A stop that is not immediate lets the rest play, then reports.
  EXPECT_EQ(q->stop(false), kAudioQueueNoErr);
  // Buffers 3 and 4 still wait, so the queue must count as running until they are played.
  EXPECT_TRUE(q->isRunning());
  // This reaches 2.6 s, past the 2.0 s that the four buffers last together.
  loop.advanceSeconds(1.2);
  EXPECT_EQ(played, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(running, (std::vector<bool>{true, false}));
  EXPECT_FALSE(q->isRunning());
  ASSERT_EQ(heard.size(), 16000u);
  // Byte i belongs to buffer i / 4000 + 1: byte 3999 is the last 1, byte 4000 the first 2.
  // Together with the size check this rules out lost, repeated and reordered bytes.
  for (size_t i = 0; i < heard.size(); ++i) ASSERT_EQ(heard[i], i / 4000 + 1) << i;

  // An immediate stop drops what waits and hands those buffers back too.
  played.clear();
  // Buffers that came back may be enqueued again, and these still hold their old contents.
  for (int i = 0; i < 2; ++i) ASSERT_EQ(q->enqueueBuffer(bufs[static_cast<size_t>(i)]), kAudioQueueNoErr);
  // The clock is not advanced between start and stop, so both buffers must be handed back within
  // these two calls and not by later loop work.
  q->start();
  q->stop(true);
  EXPECT_EQ(played, (std::vector<int>{1, 2}));
  EXPECT_EQ(q->enqueuedCount(), 0u);
  EXPECT_GT(heard.size(), 16000u);
  // 320 bytes are 40 ms at 8000 bytes a second, far less than one 4000-byte buffer.
  EXPECT_LE(heard.size(), 16000u + 320u) << "only the sink's short buffer went out";
}

TEST_F(VirtualClock, OutputQueueRefusesFormatsItCannotPlay) {
  AudioStreamBasicDescription aac;
  aac.mFormatID = kAudioFormatMPEG4AAC;
  aac.mSampleRate = 8000;
  aac.mChannelsPerFrame = 1;
  // Three reasons to refuse: a compressed format, too many channels, and a rate of zero. The last
  // check below has a good format but no sink.
  auto three = pcm16(8000, 3);
  auto noRate = pcm16(0, 1);
  for (const auto& d : {aac, three, noRate})
    EXPECT_FALSE(AudioOutputQueue::create(d, nullptr, nullptr, makeClockedSink(nullptr)));
  EXPECT_FALSE(AudioOutputQueue::create(pcm16(8000, 1), nullptr, nullptr, nullptr));
}

TEST(AudioFile, EachFormatReadsBackWithLibavformat) {
  struct Case {
    const char* name;
    AudioStreamBasicDescription format;
    const char* codec;
    AudioFileWriter::Container container;
  };
  // Plain AIFF holds only big-endian samples. Little-endian and mu-law data need AIFC, which names
  // its encoding, so the container follows from the format given.
  const Case cases[] = {
      {"le.aif", pcm16(8000, 1), "pcm_s16le", AudioFileWriter::Container::AIFC},
      {"be.aif", pcm16(16000, 1, true), "pcm_s16be", AudioFileWriter::Container::AIFF},
      {"stereo.aif", pcm16(44100, 2), "pcm_s16le", AudioFileWriter::Container::AIFC},
      {"mu.aif", ulaw(8000), "pcm_mulaw", AudioFileWriter::Container::AIFC},
  };
  for (const auto& c : cases) {
    const auto path = platform::paths::documentsDirectory() / c.name;
    auto w = AudioFileWriter::create(path, c.format);
    ASSERT_TRUE(w) << c.name;
    EXPECT_EQ(w->container(), c.container) << c.name;
    // 1001 bytes do not divide evenly into 16-bit frames: mono gives 500 packets and stereo 250,
    // each with one byte left over, while mu-law takes all 1001.
    std::vector<uint8_t> bytes(1001);
    // 13 is odd, so the pattern only repeats after 256 bytes and a shift by a byte or a frame
    // shows up in the comparison.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 13 + 5);
    const uint32_t frame = c.format.mFormatID == kAudioFormatULaw ? 1 : 2 * c.format.mChannelsPerFrame;
    const uint32_t packets = w->writePackets(0, bytes);
    EXPECT_EQ(packets, 1001 / frame) << c.name;
    // Written by index: the next block continues where the first one ended.
    EXPECT_EQ(w->writePackets(packets, std::span<const uint8_t>(bytes).first(frame * 10)), 10u);
    // Readable before it is closed (the header follows every write).
    EXPECT_TRUE(audio::readAudioFile(path).opened) << c.name;
    w->close();
    const auto back = audio::readAudioFile(path);
    ASSERT_TRUE(back.opened) << c.name;
    EXPECT_EQ(back.formatName, "aiff");
    EXPECT_EQ(back.codec, c.codec) << c.name;
    EXPECT_EQ(back.sampleRate, static_cast<int>(c.format.mSampleRate)) << c.name;
    EXPECT_EQ(back.channels, static_cast<int>(c.format.mChannelsPerFrame)) << c.name;
    // Only whole frames are expected, then the ten frames of the second write. For stereo that is
    // 250 * 4 + 40 = 1040 bytes; the odd byte of the first block must not appear between them.
    std::vector<uint8_t> want(bytes.begin(), bytes.begin() + packets * frame);
    want.insert(want.end(), bytes.begin(), bytes.begin() + frame * 10);
    EXPECT_EQ(back.bytes, want) << c.name;
  }
  AudioStreamBasicDescription aac;
  aac.mFormatID = kAudioFormatMPEG4AAC;
  aac.mSampleRate = 8000;
  aac.mChannelsPerFrame = 1;
  EXPECT_FALSE(AudioFileWriter::create(platform::paths::documentsDirectory() / "x.aif", aac));
  EXPECT_FALSE(AudioFileWriter::create("/nonexistent/dir/x.aif", pcm16(8000, 1)));
}

TEST_F(VirtualClock, InputQueueBuffersAreSizedPerQueueAndMetered) {
  std::vector<size_t> sizes;
  AudioInputQueue::Format f;
  f.sampleRate = 8000;
  f.bufferCount = 5;
  f.bufferBytes = 1600;  // 100 ms of 16-bit samples
  AudioInputQueue q(f, [&](std::span<const uint8_t> b) { sizes.push_back(b.size()); });
  q.setLevelMetering(true);
  ASSERT_EQ(q.start(makeToneSource(1000, 0.5)), 0);
  // Before the first buffer is delivered the meter stands at its floor.
  EXPECT_EQ(q.currentLevel().peakDb, AudioInputQueue::kSilenceDb);
  platform::RunLoop::main().advanceSeconds(1.0);
  // One second holds ten buffers of 100 ms. Nine are accepted too, as the last falls right on the
  // edge of the time advanced.
  EXPECT_GE(sizes.size(), 9u);
  EXPECT_LE(sizes.size(), 10u);
  for (size_t s : sizes) EXPECT_EQ(s, 1600u);
  // A sine of half full scale: peak -6.02 dB, root mean square 3.01 dB below it.
  EXPECT_NEAR(q.currentLevel().peakDb, -6.02, 0.1);
  EXPECT_NEAR(q.currentLevel().averageDb, -9.03, 0.1);
  // Talk-back's queue keeps its own ring.
  const AudioInputQueue::Format talk{8000, AudioInputQueue::Encoding::MuLaw};
  // Only the rate and the encoding were given above, so these are the defaults, and changing them
  // changes each queue that does not set its own.
  EXPECT_EQ(talk.bufferCount, 20);
  EXPECT_EQ(talk.bufferBytes, 1024u);
}

TEST(RecordPermission, AnAnswerFromAnotherThreadReachesTheCallerOnTheMainLoop) {
  auto& loop = platform::RunLoop::main();
  const auto mainThread = std::this_thread::get_id();
  // Declared outside the responder so that the test can join it. The answer is copied into the
  // thread because the responder's parameter may be gone by the time the thread runs.
  std::thread answering;
  setRecordPermissionResponder([&](RecordPermissionCallback answer) {
    answering = std::thread([answer] {
      answer(false);
      answer(true);  // a second answer is ignored
    });
  });
  int calls = 0;
  // Starts as the opposite of the expected answer, so a callback that never sets it cannot pass.
  bool granted = true;
  std::thread::id where;
  requestRecordPermission([&](bool g) {
    ++calls;
    granted = g;
    where = std::this_thread::get_id();
  });
  // After the join both answers have surely been given, so a count of zero proves that they wait
  // for the main loop.
  answering.join();
  EXPECT_EQ(calls, 0) << "not before the main loop runs";
  ASSERT_TRUE(loop.runUntil([&] { return calls > 0; }));
  // runUntil stops at the first call; running on until idle gives a second one the chance to show
  // itself.
  loop.runUntilIdle();
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(granted);
  EXPECT_EQ(where, mainThread);
  // Nobody installed: granted, still on the main loop.
  setRecordPermissionResponder(nullptr);
  // granted is still false from the first half, so the check for true below depends on this new
  // answer.
  calls = 0;
  requestRecordPermission([&](bool g) {
    ++calls;
    granted = g;
  });
  EXPECT_EQ(calls, 0);
  ASSERT_TRUE(loop.runUntil([&] { return calls > 0; }));
  EXPECT_TRUE(granted);
}
