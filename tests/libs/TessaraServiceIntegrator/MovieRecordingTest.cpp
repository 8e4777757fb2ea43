// Phone-side movie recording through the integrator with the real movie writer and photo album:
// the states, the outcome codes and their queue, the binding to one camera, timing by arrival on
// the (virtual) monotonic clock, and the movie read back from the album with libavformat.
#include <sys/resource.h>

#include <csignal>
#include <mutex>
#include <thread>

#include "IntegratorFixture.h"
#include "libs/tessaraCameraModule/VideoRecorder.h"
#include "platform/foundation/Paths.h"
#include "platform/media/PhotoAlbum.h"
#include "support/media_fixtures.h"

namespace fs = std::filesystem;
namespace fx = tessara::testing::media;
using platform::media::AudioStreamBasicDescription;
using tessara::testing::IntegratorTest;
using TSI = TessaraServiceIntegrator;

namespace {

class MovieDelegate : public TSIVideoRecorderDelegate {
 public:
  void onTSIVideoRecorder(int64_t event, const std::any& param) override {
    std::lock_guard lock(mu_);
    codes_.push_back(event);
    threads_.push_back(std::this_thread::get_id());
    EXPECT_FALSE(param.has_value());
  }
  std::vector<int64_t> codes() const {
    std::lock_guard lock(mu_);
    return codes_;
  }
  std::vector<std::thread::id> threads() const {
    std::lock_guard lock(mu_);
    return threads_;
  }
  bool has(int64_t code) const {
    for (auto c : codes())
      if (c == code) return true;
    return false;
  }

 private:
  mutable std::mutex mu_;
  std::vector<int64_t> codes_;
  std::vector<std::thread::id> threads_;
};

AudioStreamBasicDescription muLaw8k() {
  AudioStreamBasicDescription a;
  a.mSampleRate = 8000;
  a.mFormatID = platform::media::kAudioFormatULaw;
  a.mChannelsPerFrame = 1;
  a.mBitsPerChannel = 8;
  a.mBytesPerFrame = 1;
  a.mBytesPerPacket = 1;
  a.mFramesPerPacket = 1;
  return a;
}

std::vector<fs::path> albumFiles() {
  std::vector<fs::path> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(platform::media::PhotoAlbum::folder(), ec))
    if (e.is_regular_file() && e.path().filename().string()[0] != '.') out.push_back(e.path());
  return out;
}

class MovieTest : public IntegratorTest {
 protected:
  void SetUp() override {
    IntegratorTest::SetUp();
    std::error_code ec;
    fs::remove_all(platform::media::PhotoAlbum::folder(), ec);
    fs::remove(TSI::movieTemporaryURL(), ec);
    loop().useVirtualClock(true);
  }
  void TearDown() override {
    // Whatever a test left running finishes before the integrator goes.
    if (integrator->recordingStatus() == TSI::kRecording) integrator->stopRecording();
    waitFor([&] { return integrator->recordingStatus() == TSI::kRecordingIdle; });
    IntegratorTest::TearDown();
  }
  static platform::RunLoop& loop() { return platform::RunLoop::main(); }
  static bool waitFor(const std::function<bool()>& pred, double seconds = 20) {
    return loop().runUntil(pred, std::chrono::milliseconds(static_cast<int>(seconds * 1000)));
  }
  // A live source arrives at its own pace; the virtual clock does not give the writer that time,
  // so each frame waits until the writer has taken what came before (it drops what it cannot take).
  void frame(const std::string& key, int index, int w = 320, int h = 240) {
    integrator->movieTakeImage(key, fx::testPatternImage(w, h, index));
    waitFor(
        [&] {
          auto r = integrator->movieRecorder();
          return !r || r->status() != VideoRecorder::kStatusRecording || r->isReadyForMoreVideo();
        },
        5);
  }
  void audio(const std::string& key, double seconds) {
    const auto bytes = fx::muLawTone(static_cast<int>(8000 * seconds), 440, 8000);
    integrator->movieTakeAudio(key, bytes, muLaw8k());
  }
  bool started(const std::shared_ptr<MovieDelegate>& d) {
    return waitFor([&] { return d->has(TSI::kMovieStarted) || d->has(TSI::kMovieWriterFailed); }) &&
           d->has(TSI::kMovieStarted);
  }
};

}  // namespace

TEST_F(MovieTest, SavedMovieHoldsEveryFrameOfTheBoundCameraOverItsRealDuration) {
  // Camera B streams too, with sound; camera A showed the last picture before the start.
  frame("B", 0);
  audio("B", 0.2);
  audio("A", 0.2);
  frame("A", 0);
  auto d = std::make_shared<MovieDelegate>();
  integrator->startRecordingWithDelegate(d);
  EXPECT_EQ(integrator->recordingStatus(), TSI::kRecordingStarting);
  ASSERT_TRUE(started(d));
  EXPECT_EQ(integrator->recordingStatus(), TSI::kRecording);

  // A: ten frames 0.09 s apart, a pause of 1.5 s, five frames 0.1 s apart; B in between, twice as
  // often; two of A's frames arrive in the same instant.
  int a = 0;
  auto step = [&](double seconds) {
    frame("B", 100 + a, 176, 144);
    audio("B", seconds);
    audio("A", seconds);
    loop().advanceSeconds(seconds / 2);
    frame("B", 200 + a, 176, 144);
    loop().advanceSeconds(seconds / 2);
  };
  for (int i = 0; i < 10; ++i) {
    frame("A", ++a);
    step(0.09);
  }
  loop().advanceSeconds(1.5 - 0.09);
  for (int i = 0; i < 5; ++i) {
    frame("A", ++a);
    if (i == 2) frame("A", ++a);  // same instant
    step(0.1);
  }
  ASSERT_TRUE(integrator->movieRecorder());
  EXPECT_EQ(integrator->movieRecorder()->droppedVideoFrameCount(), 0u);
  integrator->stopRecording();
  EXPECT_EQ(integrator->recordingStatus(), TSI::kRecordingStopping);
  ASSERT_TRUE(waitFor([&] { return d->has(TSI::kMovieSaved) || d->has(TSI::kMovieAlbumRefused); }));
  EXPECT_EQ(d->codes(), (std::vector<int64_t>{TSI::kMovieStarted, TSI::kMovieSaved}));
  EXPECT_EQ(integrator->recordingStatus(), TSI::kRecordingIdle);
  const auto threads = d->threads();
  EXPECT_EQ(threads[0], threads[1]) << "both outcomes on the recording's queue";
  EXPECT_NE(threads[0], std::this_thread::get_id());

  EXPECT_FALSE(fs::exists(TSI::movieTemporaryURL()));
  const auto files = albumFiles();
  ASSERT_EQ(files.size(), 1u);
  const auto info = fx::probeMovie(files[0]);
  ASSERT_TRUE(info.opened);
  EXPECT_EQ(info.videoFrames, a) << "every frame of A (also the one held at the stop), none of B";
  EXPECT_EQ(info.width, 320);
  EXPECT_EQ(info.height, 240);
  // First to last arrival: 9 x 0.09 + the pause of 1.5 s + 4 x 0.1 (the pause is kept).
  const double span = 9 * 0.09 + 1.5 + 4 * 0.1;
  EXPECT_NEAR(info.videoDurationSeconds, span, 0.12);
  EXPECT_TRUE(info.hasAudio);
}

TEST_F(MovieTest, StatesStopWhileStartingSecondStartAndAlbumRefusal) {
  // A refusing album: its folder cannot be made.
  const fs::path album = platform::paths::dataDirectory() / platform::media::PhotoAlbum::kFolderName;
  ASSERT_TRUE(platform::paths::writeFileAtomically(album, "not a folder"));
  frame("A", 0);
  auto first = std::make_shared<MovieDelegate>();
  integrator->startRecordingWithDelegate(first);
  // A stop while the writer prepares does nothing: the recording still begins.
  integrator->stopRecording();
  EXPECT_NE(integrator->recordingStatus(), TSI::kRecordingStopping);
  ASSERT_TRUE(started(first));
  EXPECT_EQ(integrator->recordingStatus(), TSI::kRecording);

  // A second start is ignored, and the delegate it brings takes the later outcomes.
  auto second = std::make_shared<MovieDelegate>();
  integrator->startRecordingWithDelegate(second);
  EXPECT_EQ(integrator->recordingStatus(), TSI::kRecording);
  for (int i = 1; i <= 5; ++i) {
    frame("A", i);
    loop().advanceSeconds(0.1);
  }
  integrator->stopRecording();
  ASSERT_TRUE(waitFor([&] { return !second->codes().empty(); }));
  EXPECT_EQ(second->codes(), (std::vector<int64_t>{TSI::kMovieAlbumRefused}));
  EXPECT_EQ(first->codes(), (std::vector<int64_t>{TSI::kMovieStarted}));
  EXPECT_EQ(integrator->recordingStatus(), TSI::kRecordingIdle);
  EXPECT_FALSE(fs::exists(TSI::movieTemporaryURL()));

  // After the refusal a new recording starts and is saved once the album is back.
  std::error_code ec;
  fs::remove(album, ec);
  auto third = std::make_shared<MovieDelegate>();
  integrator->startRecordingWithDelegate(third);
  ASSERT_TRUE(started(third));
  for (int i = 1; i <= 3; ++i) {
    frame("A", i);
    loop().advanceSeconds(0.1);
  }
  integrator->stopRecording();
  ASSERT_TRUE(waitFor([&] { return third->codes().size() == 2; }));
  EXPECT_EQ(third->codes()[1], TSI::kMovieSaved);
  ASSERT_EQ(albumFiles().size(), 1u);
  EXPECT_EQ(fx::probeMovie(albumFiles()[0]).videoFrames, 3) << "no frame held from the earlier recording";
}

TEST_F(MovieTest, WriterFailureEndsTheRecordingAndLeavesNoFile) {
  frame("A", 0);
  auto d = std::make_shared<MovieDelegate>();
  integrator->startRecordingWithDelegate(d);
  ASSERT_TRUE(started(d));
  // The disk "fills up": every write past 48 KiB fails.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit limited = old;
  limited.rlim_cur = 48 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  for (int i = 1; i <= 300 && !d->has(TSI::kMovieWriterFailed); ++i) {
    // Unpaced: a writer that has failed never becomes ready again.
    integrator->movieTakeImage("A", fx::testPatternImage(320, 240, i * 7));
    loop().advanceSeconds(1.0 / 15);
    if (i % 30 == 0) waitFor([&] { return d->has(TSI::kMovieWriterFailed); }, 0.5);
  }
  integrator->stopRecording();
  const bool failed = waitFor([&] { return d->has(TSI::kMovieWriterFailed); });
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  ASSERT_TRUE(failed);
  EXPECT_EQ(d->codes().back(), TSI::kMovieWriterFailed);
  EXPECT_FALSE(d->has(TSI::kMovieSaved));
  ASSERT_TRUE(waitFor([&] { return integrator->recordingStatus() == TSI::kRecordingIdle; }));
  const fs::path url = TSI::movieTemporaryURL();
  ASSERT_TRUE(waitFor([&] { return !fs::exists(url) && !fs::exists(url.parent_path() / ".TMP.MOV.partial"); }));
  EXPECT_TRUE(albumFiles().empty());
}

TEST_F(MovieTest, CameraThatSentNoAudioGivesAMovieWithoutSound) {
  audio("B", 0.5);
  frame("B", 0);
  frame("A", 0);
  auto d = std::make_shared<MovieDelegate>();
  integrator->startRecordingWithDelegate(d);
  ASSERT_TRUE(started(d));
  for (int i = 1; i <= 4; ++i) {
    frame("A", i);
    audio("B", 0.1);
    loop().advanceSeconds(0.1);
  }
  integrator->stopRecording();
  ASSERT_TRUE(waitFor([&] { return d->codes().size() == 2; }));
  EXPECT_EQ(d->codes()[1], TSI::kMovieSaved);
  const auto files = albumFiles();
  ASSERT_EQ(files.size(), 1u);
  const auto info = fx::probeMovie(files[0]);
  EXPECT_EQ(info.videoFrames, 4);
  EXPECT_FALSE(info.hasAudio);
}

TEST(PhotoAlbum, TakesOnlyMoviesWithVideo) {
  const fs::path junk = platform::paths::temporaryDirectory() / "junk.mov";
  ASSERT_TRUE(platform::paths::writeFileAtomically(junk, "not a movie at all"));
  EXPECT_FALSE(platform::media::PhotoAlbum::isVideoAtPathCompatibleWithSavedPhotosAlbum(junk));
  EXPECT_FALSE(platform::media::PhotoAlbum::isVideoAtPathCompatibleWithSavedPhotosAlbum(junk.parent_path() / "none"));
}
