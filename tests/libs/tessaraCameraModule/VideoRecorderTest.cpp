// The phone-side movie writer: movies it finishes open with libavformat with the expected tracks,
// durations and frame counts; failures and interruptions never leave a movie reported as written.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <mutex>
#include <thread>

#include "libs/tessaraCameraModule/VideoRecorder.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Paths.h"
#include "support/media_fixtures.h"

namespace fx = tessara::testing::media;
namespace fs = std::filesystem;
using platform::media::AudioStreamBasicDescription;
using platform::media::MediaTime;
using namespace std::chrono_literals;

namespace {

class Events : public VideoRecorderDelegate {
 public:
  void videoRecorderDidFinishPreparing(VideoRecorder&) override { note(prepared); }
  void videoRecorder(VideoRecorder&, const std::optional<platform::media::MediaError>& e) override {
    std::lock_guard lock(mu);
    error = e;
    ++failed;
    cv.notify_all();
  }
  void videoRecorderDidFinishRecording(VideoRecorder&) override { note(finished); }

  bool waitFor(const int& counter, std::chrono::milliseconds timeout = 20s) {
    std::unique_lock lock(mu);
    return cv.wait_for(lock, timeout, [&] { return counter > 0; });
  }
  int count(const int& counter) {
    std::lock_guard lock(mu);
    return counter;
  }

  std::mutex mu;
  std::condition_variable cv;
  int prepared = 0;
  int failed = 0;
  int finished = 0;
  std::optional<platform::media::MediaError> error;

 private:
  void note(int& counter) {
    std::lock_guard lock(mu);
    ++counter;
    cv.notify_all();
  }
};

AudioStreamBasicDescription muLaw8k() {
  AudioStreamBasicDescription d;
  d.mSampleRate = 8000;
  d.mFormatID = platform::media::kAudioFormatULaw;
  d.mBytesPerPacket = 1;
  d.mFramesPerPacket = 1;
  d.mBytesPerFrame = 1;
  d.mChannelsPerFrame = 1;
  d.mBitsPerChannel = 8;
  return d;
}

AudioStreamBasicDescription pcm16k() {
  AudioStreamBasicDescription d;
  d.mSampleRate = 16000;
  d.mFormatID = platform::media::kAudioFormatLinearPCM;
  d.mFormatFlags = platform::media::kAudioFormatFlagIsSignedInteger | platform::media::kAudioFormatFlagIsPacked;
  d.mBytesPerPacket = 2;
  d.mFramesPerPacket = 1;
  d.mBytesPerFrame = 2;
  d.mChannelsPerFrame = 1;
  d.mBitsPerChannel = 16;
  return d;
}

struct Session {
  fs::path url = platform::paths::temporaryDirectory() / "movie.mov";
  std::shared_ptr<Events> events = std::make_shared<Events>();
  std::shared_ptr<platform::DispatchQueue> callbacks =
      std::make_shared<platform::DispatchQueue>("test.recorder.callbacks");
  std::shared_ptr<VideoRecorder> recorder;

  Session(uint64_t w, uint64_t h, const AudioStreamBasicDescription& asbd) {
    fs::remove(url);
    recorder = VideoRecorder::initWithURL(url, w, h, asbd);
    recorder->setDelegate(events, callbacks);
  }
  void prepare() {
    recorder->prepareToRecord();
    ASSERT_TRUE(events->waitFor(events->prepared));
    ASSERT_EQ(recorder->status(), VideoRecorder::kStatusRecording);
  }
  // Frames at `fps` and audio blocks of `blockMs`, interleaved as a live view delivers them.
  void record(int frames, int fps, int w, int h, const AudioStreamBasicDescription& asbd, int blockMs, bool muLaw) {
    const int rate = static_cast<int>(asbd.mSampleRate);
    const int blockSamples = rate * blockMs / 1000;
    const double seconds = static_cast<double>(frames) / fps;
    const int blocks = static_cast<int>(seconds * 1000 / blockMs);
    int block = 0;
    for (int i = 0; i < frames; ++i) {
      recorder->appendVideoPixelBuffer(fx::testPatternImage(w, h, i), MediaTime::make(i, fps));
      while (block < blocks && block * blockMs < (i + 1) * 1000 / fps) {
        const auto bytes = muLaw ? fx::muLawTone(blockSamples, 440, rate) : fx::pcm16Tone(blockSamples, 440, rate);
        recorder->appendAudioSampleBuffer(VideoRecorder::cmSampleBufferFromAudioData(bytes, asbd));
        ++block;
      }
    }
  }
  void finish() {
    recorder->finishRecording();
    ASSERT_TRUE(events->waitFor(events->finished)) << "failed: " << events->count(events->failed);
    EXPECT_EQ(recorder->status(), VideoRecorder::kStatusFinished);
  }
  fs::path partial() const { return url.parent_path() / ("." + url.filename().string() + ".partial"); }
};

TEST(VideoRecorder, MuLawCameraAudioGivesH264AndLinearPcmTracks) {
  Session s(320, 240, muLaw8k());
  s.prepare();
  s.record(30, 15, 320, 240, muLaw8k(), 40, true);
  s.finish();
  // Media the encoder could not take in time (a loaded machine) is dropped and counted.
  const auto droppedFrames = static_cast<int64_t>(s.recorder->droppedVideoFrameCount());
  const auto droppedBlocks = static_cast<double>(s.recorder->droppedAudioBufferCount());
  EXPECT_LE(droppedFrames, 10);
  const auto info = fx::probeMovie(s.url);
  ASSERT_TRUE(info.opened);
  EXPECT_EQ(info.streamCount, 2);
  EXPECT_EQ(info.videoCodec, "h264");
  EXPECT_EQ(info.width, 320);
  EXPECT_EQ(info.height, 240);
  EXPECT_EQ(info.videoFrames, 30 - droppedFrames);
  if (droppedFrames == 0) {
    EXPECT_NEAR(info.videoDurationSeconds, 2.0, 0.07);
  }
  EXPECT_EQ(info.audioCodec, "pcm_s16le");
  EXPECT_EQ(info.sampleRate, 8000);
  EXPECT_EQ(info.channels, 1);
  // 50 blocks of 320 samples, one after the other: 2 s, not 50 blocks stacked at time zero. A
  // dropped block keeps its time (silence), so only dropped blocks at the very end shorten it.
  EXPECT_LE(info.audioDurationSeconds, 2.0 + 0.01);
  EXPECT_GE(info.audioDurationSeconds, 2.0 - droppedBlocks * 0.04 - 0.01);
  EXPECT_NEAR(info.durationSeconds, 2.0, 0.07);
  EXPECT_FALSE(fs::exists(s.partial()));
}

TEST(VideoRecorder, LinearPcmCameraAudioGivesAac) {
  Session s(160, 120, pcm16k());
  s.prepare();
  s.record(15, 15, 160, 120, pcm16k(), 64, false);
  s.finish();
  const auto info = fx::probeMovie(s.url);
  ASSERT_TRUE(info.opened);
  EXPECT_EQ(info.streamCount, 2);
  EXPECT_EQ(info.videoFrames, 15 - static_cast<int64_t>(s.recorder->droppedVideoFrameCount()));
  EXPECT_EQ(info.audioCodec, "aac");
  EXPECT_EQ(info.sampleRate, 16000);
  // Dropped blocks keep their time; only those at the very end can shorten the track.
  EXPECT_LE(info.audioDurationSeconds, 0.96 + 0.07);
  EXPECT_GE(info.audioDurationSeconds,
            0.96 - 0.064 * static_cast<double>(s.recorder->droppedAudioBufferCount()) - 0.07);
}

TEST(VideoRecorder, ZeroWidthOrHeightGives640x352) {
  for (auto [w, h] : {std::pair<uint64_t, uint64_t>{0, 240}, {320, 0}}) {
    Session s(w, h, muLaw8k());
    EXPECT_EQ(s.recorder->width(), 640u);
    EXPECT_EQ(s.recorder->height(), 352u);
    s.prepare();
    s.record(3, 15, 320, 240, muLaw8k(), 40, true);
    s.finish();
    const auto info = fx::probeMovie(s.url);
    EXPECT_EQ(info.width, 640);
    EXPECT_EQ(info.height, 352);
    EXPECT_EQ(info.videoFrames, 3 - static_cast<int64_t>(s.recorder->droppedVideoFrameCount()));
  }
}

TEST(VideoRecorder, MisuseRaisesTheDocumentedExceptions) {
  EXPECT_EQ(VideoRecorder::initWithURL({}, 320, 240, muLaw8k()), nullptr);
  Session s(320, 240, muLaw8k());
  auto expectThrow = [](auto fn, const char* what) {
    try {
      fn();
      ADD_FAILURE() << "no exception, expected " << what;
    } catch (const std::exception& e) {
      EXPECT_STREQ(e.what(), what);
    }
  };
  expectThrow([&] { s.recorder->setDelegate(s.events, nullptr); }, "Caller must provide a delegateCallbackQueue");
  expectThrow([&] { s.recorder->finishRecording(); }, "Not recording");
  s.recorder->prepareToRecord();
  expectThrow([&] { s.recorder->prepareToRecord(); }, "Already prepared, cannot prepare again");
  ASSERT_TRUE(s.events->waitFor(s.events->prepared));
  s.finish();
  expectThrow([&] { s.recorder->finishRecording(); }, "Not recording");
  // Media after the end is ignored.
  s.recorder->appendAudioSampleBuffer(nullptr);
  s.recorder->appendVideoPixelBuffer(fx::testPatternImage(32, 32, 0), MediaTime::make(5, 1));
}

TEST(VideoRecorder, PreparationFailureReportsAndFinishAfterItDoesNothing) {
  // No folder for the movie: preparation fails, the recorder ends in status 6.
  auto events = std::make_shared<Events>();
  auto queue = std::make_shared<platform::DispatchQueue>("test.recorder.callbacks");
  auto r = VideoRecorder::initWithURL(platform::paths::temporaryDirectory() / "missing" / "m.mov", 320, 240, muLaw8k());
  r->setDelegate(events, queue);
  r->prepareToRecord();
  ASSERT_TRUE(events->waitFor(events->failed));
  EXPECT_EQ(r->status(), VideoRecorder::kStatusFailed);
  EXPECT_TRUE(events->error.has_value());
  EXPECT_NO_THROW(r->finishRecording());
  EXPECT_EQ(events->count(events->prepared), 0);
}

TEST(VideoRecorder, CameraWithoutAudioFormatGivesAMovieWithoutSound) {
  // Nothing heard from the camera yet: no audio track, and audio appended anyway is left out.
  Session s(320, 240, AudioStreamBasicDescription{});
  s.prepare();
  for (int i = 0; i < 6; ++i) {
    s.recorder->appendVideoPixelBuffer(fx::testPatternImage(320, 240, i), MediaTime::make(i, 15));
    s.recorder->appendAudioSampleBuffer(
        VideoRecorder::cmSampleBufferFromAudioData(fx::muLawTone(800, 440, 8000), muLaw8k()));
  }
  s.finish();
  const auto info = fx::probeMovie(s.url);
  EXPECT_TRUE(info.hasVideo);
  EXPECT_EQ(info.videoFrames, 6);
  EXPECT_FALSE(info.hasAudio);
}

TEST(VideoRecorder, WriteFailureMidRecordingIsReportedAndLeavesNoFile) {
  Session s(320, 240, muLaw8k());
  s.prepare();
  // The disk "fills up" after 48 KiB: every later write fails with EFBIG.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit limited = old;
  limited.rlim_cur = 48 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  s.record(90, 15, 320, 240, muLaw8k(), 40, true);
  if (s.recorder->status() == VideoRecorder::kStatusRecording) s.recorder->finishRecording();
  const bool failed = s.events->waitFor(s.events->failed);
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  ASSERT_TRUE(failed);
  s.callbacks->drain();
  EXPECT_EQ(s.events->count(s.events->finished), 0);
  EXPECT_EQ(s.recorder->status(), VideoRecorder::kStatusFailed);
  ASSERT_TRUE(s.events->error.has_value());
  EXPECT_NE(s.events->error->code, 0);
  s.recorder.reset();
  EXPECT_FALSE(fs::exists(s.url));
  EXPECT_FALSE(fs::exists(s.partial()));
}

TEST(VideoRecorder, RecorderReleasedMidRecordingLeavesNoMovie) {
  Session s(320, 240, muLaw8k());
  s.prepare();
  s.record(20, 15, 320, 240, muLaw8k(), 40, true);
  // Until the movie is complete nothing is at its path, so a crash cannot leave half a movie there.
  EXPECT_FALSE(fs::exists(s.url));
  s.recorder.reset();
  EXPECT_FALSE(fs::exists(s.url));
  EXPECT_FALSE(fs::exists(s.partial()));
  s.callbacks->drain();
  EXPECT_EQ(s.events->count(s.events->finished), 0);
}

TEST(VideoRecorder, PrepareRemovesAnOldFileAndAStalePartial) {
  Session s(160, 120, muLaw8k());
  ASSERT_TRUE(platform::paths::writeFileAtomically(s.url, "old movie"));
  ASSERT_TRUE(platform::paths::writeFileAtomically(s.partial(), "left by a crash"));
  s.prepare();
  EXPECT_FALSE(fs::exists(s.url));
  s.record(2, 15, 160, 120, muLaw8k(), 40, true);
  s.finish();
  EXPECT_TRUE(fx::probeMovie(s.url).opened);
  EXPECT_FALSE(fs::exists(s.partial()));
}

// Polls a condition that other threads change, up to a deadline.
bool eventually(const std::function<bool()>& pred, std::chrono::milliseconds timeout = 10s) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

TEST(VideoRecorder, MediaTheWriterCannotTakeInTimeIsDroppedAndTheMovieGoesOn) {
  Session s(160, 120, muLaw8k());
  s.prepare();
  // The encoder stalls: the video input takes its backlog of frames, then answers "not ready".
  platform::media::MovieWriter::pauseEncodingForTesting(true);
  const int backlog = platform::media::MovieWriter::kMaxPendingVideoFrames;
  for (int i = 0; i < backlog + 4; ++i)
    s.recorder->appendVideoPixelBuffer(fx::testPatternImage(160, 120, i), MediaTime::make(i, 15));
  const bool dropped = eventually([&] { return s.recorder->droppedVideoFrameCount() == 4; });
  platform::media::MovieWriter::pauseEncodingForTesting(false);
  ASSERT_TRUE(dropped);
  EXPECT_EQ(s.recorder->status(), VideoRecorder::kStatusRecording);
  // A slow machine (or a sanitizer) may need a while to encode the backlog before the next frame fits.
  ASSERT_TRUE(eventually([&] { return s.recorder->isReadyForMoreVideo(); }));
  s.recorder->appendVideoPixelBuffer(fx::testPatternImage(160, 120, 20), MediaTime::make(20, 15));
  s.finish();
  EXPECT_EQ(s.events->count(s.events->failed), 0);
  const auto info = fx::probeMovie(s.url);
  EXPECT_EQ(info.videoFrames, backlog + 1);
  EXPECT_NEAR(info.videoDurationSeconds, 21.0 / 15, 0.07);
}

// Audio blocks the writer cannot take in time are dropped, but their samples still advance the
// sound's clock: what comes after them stays in step with the picture.
TEST(VideoRecorder, DroppedAudioBlocksKeepTheirTime) {
  Session s(160, 120, muLaw8k());
  s.prepare();
  const auto block = [] {
    return VideoRecorder::cmSampleBufferFromAudioData(fx::muLawTone(320, 440, 8000), muLaw8k());  // 40 ms
  };
  s.recorder->appendVideoPixelBuffer(fx::testPatternImage(160, 120, 0), MediaTime::make(0, 25));
  platform::media::MovieWriter::pauseEncodingForTesting(true);
  const int backlog = platform::media::MovieWriter::kMaxPendingAudioBuffers;
  for (int i = 0; i < backlog + 5; ++i) s.recorder->appendAudioSampleBuffer(block());
  const bool dropped = eventually([&] { return s.recorder->droppedAudioBufferCount() == 5; });
  platform::media::MovieWriter::pauseEncodingForTesting(false);
  ASSERT_TRUE(dropped);
  ASSERT_TRUE(
      eventually([&] { return s.recorder->droppedAudioBufferCount() == 5 && s.recorder->isReadyForMoreVideo(); }));
  for (int i = 0; i < 10; ++i) s.recorder->appendAudioSampleBuffer(block());
  // The picture at the time the last block ends.
  const int blocks = backlog + 5 + 10;
  s.recorder->appendVideoPixelBuffer(fx::testPatternImage(160, 120, 1), MediaTime::make(blocks, 25));
  s.finish();
  // A loaded machine may drop a later block too; the five are dropped in any case.
  const auto drops = static_cast<int>(s.recorder->droppedAudioBufferCount());
  ASSERT_GE(drops, 5);
  const auto info = fx::probeMovie(s.url);
  ASSERT_TRUE(info.opened);
  // Every block's 40 ms is in the sound track, the dropped ones as silence: only a dropped last
  // block could end it early. Without their time the track would be (blocks - drops) * 40 ms.
  EXPECT_LE(info.audioDurationSeconds, blocks * 0.04 + 0.01);
  EXPECT_GE(info.audioDurationSeconds, (blocks - drops + 5) * 0.04 - 0.01) << drops << " dropped";
  if (drops == 5) {
    EXPECT_NEAR(info.audioDurationSeconds, blocks * 0.04, 0.01);
  }
}

TEST(VideoRecorder, FramesArrivingWhileTheMovieIsFinishedLeaveItWhole) {
  Session s(160, 120, muLaw8k());
  s.prepare();
  std::vector<std::shared_ptr<const platform::media::RGBImage>> images;
  for (int i = 0; i < 4; ++i) images.push_back(fx::testPatternImage(160, 120, i));
  std::atomic<int> appended{0};
  std::atomic<bool> stop{false};
  std::thread feeder([&] {
    for (int i = 0; i < 20000 && !stop; ++i) {
      s.recorder->appendVideoPixelBuffer(images[static_cast<size_t>(i) % 4], MediaTime::make(i, 1000));
      ++appended;
      // Faster than any camera, yet not thousands of frames queued before the finish on a slow
      // machine: all of those would be written before the movie can end.
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  });
  ASSERT_TRUE(eventually([&] { return appended > 20; }));
  s.recorder->finishRecording();
  const bool finished = s.events->waitFor(s.events->finished);
  stop = true;
  feeder.join();
  ASSERT_TRUE(finished);
  const auto info = fx::probeMovie(s.url);
  ASSERT_TRUE(info.opened);
  EXPECT_GE(info.videoFrames, 1);
  EXPECT_EQ(s.recorder->status(), VideoRecorder::kStatusFinished);
}

TEST(VideoRecorder, DelegateMayReleaseTheRecorderInItsCallback) {
  // The owner usually lets the recorder go when it hears that the movie is done.
  struct Owner : Events {
    std::shared_ptr<VideoRecorder> recorder;
    void videoRecorderDidFinishRecording(VideoRecorder& r) override {
      EXPECT_EQ(&r, recorder.get());
      recorder.reset();
      Events::videoRecorderDidFinishRecording(r);
    }
  };
  auto owner = std::make_shared<Owner>();
  auto queue = std::make_shared<platform::DispatchQueue>("test.recorder.callbacks");
  const auto url = platform::paths::temporaryDirectory() / "released.mov";
  owner->recorder = VideoRecorder::initWithURL(url, 160, 120, muLaw8k());
  std::weak_ptr<VideoRecorder> weak = owner->recorder;
  owner->recorder->setDelegate(owner, queue);
  owner->recorder->prepareToRecord();
  ASSERT_TRUE(owner->waitFor(owner->prepared));
  auto recorder = weak.lock();
  recorder->appendVideoPixelBuffer(fx::testPatternImage(160, 120, 0), MediaTime::zero());
  recorder->finishRecording();
  recorder.reset();
  ASSERT_TRUE(owner->waitFor(owner->finished));
  queue->drain();
  EXPECT_TRUE(weak.expired());
  EXPECT_EQ(fx::probeMovie(url).videoFrames, 1);
}

TEST(VideoRecorder, MuLawDecoding) {
  EXPECT_EQ(VideoRecorder::muLaw_Decode(0xFF), 0);
  EXPECT_EQ(VideoRecorder::muLaw_Decode(0x80), 8031);
  EXPECT_EQ(VideoRecorder::muLaw_Decode(0x00), -8031);
  EXPECT_EQ(VideoRecorder::muLaw_Decode(0x7F), 0);
  // Every byte round-trips through the test's encoder.
  for (int b = 0; b < 256; ++b) {
    const int16_t v = VideoRecorder::muLaw_Decode(static_cast<uint8_t>(b));
    EXPECT_EQ(VideoRecorder::muLaw_Decode(fx::muLawEncode(v)), v) << b;
  }
  const uint8_t in[3] = {0xFF, 0x80, 0x00};
  int16_t out[3] = {1, 1, 1};
  int64_t outSize = -1;
  VideoRecorder::decode_muLaw(in, 3, out, outSize);
  EXPECT_EQ(outSize, 6);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 8031);
  EXPECT_EQ(out[2], -8031);
  VideoRecorder::decode_muLaw(in, 0, out, outSize);
  EXPECT_EQ(outSize, 0);
}

TEST(VideoRecorder, SampleBufferFromAudioData) {
  const auto ulaw = fx::muLawTone(160, 440, 8000);
  auto b = VideoRecorder::cmSampleBufferFromAudioData(ulaw, muLaw8k());
  ASSERT_TRUE(b);
  EXPECT_EQ(b->format.mFormatID, platform::media::kAudioFormatLinearPCM);
  EXPECT_EQ(b->format.mFormatFlags, 12u);
  EXPECT_EQ(b->format.mBitsPerChannel, 16u);
  EXPECT_EQ(b->format.mBytesPerFrame, 2u);
  EXPECT_EQ(b->format.mBytesPerPacket, 2u);
  EXPECT_EQ(b->data.size(), 320u);
  EXPECT_EQ(b->sampleCount, 160);
  EXPECT_EQ(b->presentationTime.value, 0);
  EXPECT_EQ(b->sampleDuration.value, 1);
  EXPECT_EQ(b->sampleDuration.timescale, 8000);
  EXPECT_EQ(static_cast<int16_t>(b->data[2] | (b->data[3] << 8)), VideoRecorder::muLaw_Decode(ulaw[1]));

  const auto pcm = fx::pcm16Tone(100, 440, 16000);
  auto p = VideoRecorder::cmSampleBufferFromAudioData(pcm, pcm16k());
  ASSERT_TRUE(p);
  EXPECT_EQ(p->format, pcm16k());
  EXPECT_EQ(p->data, pcm);
  EXPECT_EQ(p->sampleCount, 100);

  EXPECT_EQ(VideoRecorder::cmSampleBufferFromAudioData({}, muLaw8k()), nullptr);
  EXPECT_EQ(VideoRecorder::cmSampleBufferFromAudioData(ulaw, AudioStreamBasicDescription{}), nullptr);
}

}  // namespace
