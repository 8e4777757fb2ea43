// The movie writer on its own: what lands at the movie's path and when, timing rules of its inputs,
// and the settings it refuses.
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "platform/foundation/Paths.h"
#include "platform/media/MovieWriter.h"
#include "support/media_fixtures.h"

namespace fx = tessara::testing::media;
namespace fs = std::filesystem;
using namespace platform::media;
using namespace std::chrono_literals;

namespace {

// start counts samples, not seconds: with a rate of 8000, start 800 means 0.1 s. Time and sample
// duration both use the rate as their scale, so positions are exact and blocks can be laid end to
// end without rounding.
SampleBuffer pcmBuffer(int samples, int64_t start, int rate) {
  SampleBuffer b;
  b.format.mSampleRate = rate;
  b.format.mFormatID = kAudioFormatLinearPCM;
  b.format.mFormatFlags = kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsPacked;
  b.format.mBitsPerChannel = 16;
  b.format.mChannelsPerFrame = 1;
  b.format.mBytesPerFrame = 2;
  b.format.mBytesPerPacket = 2;
  b.format.mFramesPerPacket = 1;
  b.data = fx::pcm16Tone(samples, 300, rate);
  b.sampleCount = samples;
  b.presentationTime = MediaTime::make(start, rate);
  b.sampleDuration = MediaTime::make(1, rate);
  return b;
}

// Waits for a finish completion (it runs on the writer's queue).
struct Completion {
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;
  // The callback holds a pointer to this object, so it must live until the finish has run; the
  // tests call wait() before it goes out of scope.
  std::function<void()> callback() {
    return [this] {
      std::lock_guard lock(mu);
      done = true;
      cv.notify_all();
    };
  }
  // Gives false after 20 s. The predicate also covers a finish that was done before the wait
  // started.
  bool wait() {
    std::unique_lock lock(mu);
    return cv.wait_for(lock, 20s, [&] { return done; });
  }
};

// Removes what an earlier run left, so that a later check for the file tells only about this test.
fs::path moviePath(const char* name) {
  auto p = platform::paths::temporaryDirectory() / name;
  fs::remove(p);
  return p;
}

// A failed ASSERT leaves only this helper, not the test that called it; the test is marked failed
// but goes on.
void appendWhenReady(MovieWriterInput& in, const std::function<bool()>& append) {
  ASSERT_TRUE(in.waitUntilReadyForMoreMediaData(5s));
  ASSERT_TRUE(append());
}

TEST(MovieWriter, Mp4WithAacIsMovedIntoPlaceOnlyWhenComplete) {
  const auto url = moviePath("clip.mp4");
  auto w = MovieWriter::create(url, MovieFileType::MPEG4);
  ASSERT_TRUE(w);
  auto video = w->addVideoInput({.width = 160, .height = 120});
  auto audio = w->addAudioInput({.formatID = kAudioFormatMPEG4AAC, .sampleRate = 8000, .channels = 1});
  ASSERT_TRUE(video && audio);
  ASSERT_TRUE(w->startWriting());
  w->startSessionAtSourceTime(MediaTime::zero());
  // Each round adds 0.1 s to both tracks: one picture at i / 10 s and 800 samples starting at
  // sample i * 800. Both tracks therefore end at 1.0 s.
  for (int i = 0; i < 10; ++i) {
    appendWhenReady(
        *video, [&] { return video->appendPixelBuffer(fx::testPatternImage(160, 120, i), MediaTime::make(i, 10)); });
    appendWhenReady(*audio, [&] { return audio->appendSampleBuffer(pcmBuffer(800, i * 800, 8000)); });
  }
  // A picture that does not move time forward cannot be placed and is left out.
  appendWhenReady(*video,
                  [&] { return video->appendPixelBuffer(fx::testPatternImage(160, 120, 0), MediaTime::make(9, 10)); });
  // Until the finish the data is under the partial name only, so nobody can pick up half a movie
  // at the final path.
  EXPECT_FALSE(fs::exists(url));
  EXPECT_TRUE(fs::exists(w->partialURL()));
  Completion c;
  w->finishWriting(c.callback());
  ASSERT_TRUE(c.wait());
  EXPECT_EQ(w->status(), MovieWriterStatus::Completed);
  EXPECT_FALSE(fs::exists(w->partialURL()));
  const auto info = fx::probeMovie(url);
  ASSERT_TRUE(info.opened);
  EXPECT_EQ(info.streamCount, 2);
  // Ten and not eleven: the extra picture at 9/10 s was accepted by the append but has the same
  // time as the one before it.
  EXPECT_EQ(info.videoFrames, 10);
  EXPECT_NEAR(info.videoDurationSeconds, 1.0, 0.05);
  EXPECT_EQ(info.audioCodec, "aac");
  EXPECT_NEAR(info.audioDurationSeconds, 1.0, 0.1);
}

TEST(MovieWriter, AudioGapIsSilenceAndOverlapFailsTheWriter) {
  const auto url = moviePath("gap.mov");
  auto w = MovieWriter::create(url, MovieFileType::QuickTimeMovie);
  auto audio = w->addAudioInput({.formatID = kAudioFormatLinearPCM, .sampleRate = 8000, .channels = 1});
  ASSERT_TRUE(audio && w->startWriting());
  // This block covers 0 to 0.5 s and the next one starts at sample 8000, which is 1.0 s, and ends
  // at 1.5 s.
  appendWhenReady(*audio, [&] { return audio->appendSampleBuffer(pcmBuffer(4000, 0, 8000)); });
  appendWhenReady(*audio, [&] { return audio->appendSampleBuffer(pcmBuffer(4000, 8000, 8000)); });  // 0.5 s gap
  Completion c;
  w->finishWriting(c.callback());
  ASSERT_TRUE(c.wait());
  ASSERT_EQ(w->status(), MovieWriterStatus::Completed);
  // 1.5 s only comes out if the gap is filled; the two blocks joined directly would last 1.0 s.
  EXPECT_NEAR(fx::probeMovie(url).audioDurationSeconds, 1.5, 0.01);

  // Two buffers at the same time (as when every block says "time zero").
  const auto url2 = moviePath("overlap.mov");
  auto w2 = MovieWriter::create(url2, MovieFileType::QuickTimeMovie);
  auto a2 = w2->addAudioInput({.formatID = kAudioFormatLinearPCM, .sampleRate = 8000, .channels = 1});
  ASSERT_TRUE(a2 && w2->startWriting());
  appendWhenReady(*a2, [&] { return a2->appendSampleBuffer(pcmBuffer(800, 0, 8000)); });
  // The append itself still succeeds. The overlap shows in the writer's status, so callers must
  // look there and not only at what the append returns.
  ASSERT_TRUE(a2->appendSampleBuffer(pcmBuffer(800, 0, 8000)));
  Completion c2;
  w2->finishWriting(c2.callback());
  // The completion is called for a failed writer too, so a caller may wait for it whatever the
  // outcome.
  ASSERT_TRUE(c2.wait());
  EXPECT_EQ(w2->status(), MovieWriterStatus::Failed);
  ASSERT_TRUE(w2->error().has_value());
  // A failed movie leaves nothing behind, neither at its final path nor under the partial name.
  EXPECT_FALSE(fs::exists(url2));
  EXPECT_FALSE(fs::exists(w2->partialURL()));
  EXPECT_FALSE(a2->isReadyForMoreMediaData());
}

TEST(MovieWriter, CancelAndAbandonRemoveThePartialFile) {
  // The two rounds are an explicit cancel and a writer simply let go without finishing.
  for (bool cancel : {true, false}) {
    const auto url = moviePath("cancelled.mov");
    fs::path partial;
    {
      auto w = MovieWriter::create(url, MovieFileType::QuickTimeMovie);
      auto video = w->addVideoInput({.width = 64, .height = 48});
      ASSERT_TRUE(video && w->startWriting());
      // Kept outside the inner block, because the writer is destroyed at its end and the file is
      // looked for after that.
      partial = w->partialURL();
      appendWhenReady(*video,
                      [&] { return video->appendPixelBuffer(fx::testPatternImage(64, 48, 0), MediaTime::zero()); });
      if (cancel) {
        w->cancelWriting();
        EXPECT_EQ(w->status(), MovieWriterStatus::Cancelled);
        // Once cancelled, the input must refuse data even though the writer object is still there.
        EXPECT_FALSE(video->appendPixelBuffer(fx::testPatternImage(64, 48, 1), MediaTime::make(1, 10)));
      }
    }
    EXPECT_FALSE(fs::exists(url));
    EXPECT_FALSE(fs::exists(partial));
  }
}

TEST(MovieWriter, RefusesWhatItCannotWrite) {
  EXPECT_EQ(MovieWriter::create({}, MovieFileType::QuickTimeMovie), nullptr);
  MediaError error;
  // The folder "no" does not exist. The failure must show when the writer is created and fill in
  // the error, not wait for the first append.
  EXPECT_EQ(MovieWriter::create(platform::paths::temporaryDirectory() / "no" / "such.mov",
                                MovieFileType::QuickTimeMovie, &error),
            nullptr);
  EXPECT_EQ(error.domain, kMovieWriterErrorDomain);

  auto mp4 = MovieWriter::create(moviePath("r.mp4"), MovieFileType::MPEG4);
  // The container decides here: the QuickTime movies in the gap test take this same 16-bit PCM,
  // MP4 does not.
  EXPECT_EQ(mp4->addAudioInput({.formatID = kAudioFormatLinearPCM, .sampleRate = 8000, .channels = 1}), nullptr);
  auto mov = MovieWriter::create(moviePath("r.mov"), MovieFileType::QuickTimeMovie);
  // PCM again, in a container that takes it, but with 8 bits a sample.
  EXPECT_EQ(mov->addAudioInput({.formatID = kAudioFormatLinearPCM, .sampleRate = 8000, .channels = 1, .bitDepth = 8}),
            nullptr);
  EXPECT_EQ(mov->addAudioInput({.formatID = kAudioFormatULaw, .sampleRate = 8000, .channels = 1}), nullptr);
  EXPECT_EQ(mov->addAudioInput({.formatID = kAudioFormatMPEG4AAC, .sampleRate = 0, .channels = 1}), nullptr);
  EXPECT_EQ(mov->addVideoInput({.width = 0, .height = 120}), nullptr);
  // The refused inputs above must leave the writer usable: this one is still added and writing can
  // start. Only one video input is allowed, so the next is refused although its size is fine.
  auto video = mov->addVideoInput({.width = 161, .height = 121});
  ASSERT_TRUE(video);
  EXPECT_EQ(mov->addVideoInput({.width = 160, .height = 120}), nullptr);
  EXPECT_FALSE(video->isReadyForMoreMediaData());  // not writing yet
  ASSERT_TRUE(mov->startWriting());
  // Odd sizes are rounded up for 4:2:0; audio formats the input cannot read are refused.
  SampleBuffer floatAudio = pcmBuffer(100, 0, 8000);
  floatAudio.format.mFormatFlags |= kAudioFormatFlagIsFloat;
  EXPECT_FALSE(video->appendSampleBuffer(floatAudio));
  // Ends the started movie without finishing it, so that no partial file stays in the temporary
  // folder.
  mov->cancelWriting();
}

TEST(RGBImage, RowsArePaddedAndSizesChecked) {
  auto image = RGBImage::make(5, 3);
  ASSERT_TRUE(image);
  // Five pixels of three bytes need 15 bytes, but each row takes up a multiple of 64. Code that
  // walks the picture must step by bytesPerRow; row() gives just the 15 bytes of pixels without
  // the padding.
  EXPECT_GE(image->bytesPerRow(), 15);
  EXPECT_EQ(image->bytesPerRow() % 64, 0);
  EXPECT_EQ(image->row(2).size(), 15u);
  // Zero, negative and one past the limit all give null instead of an empty or huge picture.
  EXPECT_EQ(RGBImage::make(0, 3), nullptr);
  EXPECT_EQ(RGBImage::make(3, -1), nullptr);
  EXPECT_EQ(RGBImage::make(RGBImage::kMaxDimension + 1, 2), nullptr);
}

}  // namespace
