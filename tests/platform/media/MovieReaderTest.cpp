// The movie reader on files the movie writer made: every picture back in order with its time, and
// files that are not movies, or movies cut short, as errors instead of crashes.
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "platform/foundation/Paths.h"
#include "platform/media/MovieReader.h"
#include "platform/media/MovieWriter.h"
#include "support/media_fixtures.h"

namespace fx = tessara::testing::media;
namespace fs = std::filesystem;
using namespace platform::media;
using namespace std::chrono_literals;

namespace {

// Writes frames pictures at times i / fps and returns only after the writer has finished, so
// callers can open or cut the file at once. The checks are EXPECT because ASSERT cannot be used in
// a function that returns a value.
fs::path writeMovie(const char* name, int frames, int fps) {
  const auto url = platform::paths::temporaryDirectory() / name;
  fs::remove(url);
  auto w = MovieWriter::create(url, MovieFileType::MPEG4);
  auto video = w->addVideoInput({.width = 160, .height = 120});
  EXPECT_TRUE(w->startWriting());
  w->startSessionAtSourceTime(MediaTime::zero());
  for (int i = 0; i < frames; ++i) {
    // The input may be busy with earlier pictures, so each append first waits, for at most 5 s.
    EXPECT_TRUE(video->waitUntilReadyForMoreMediaData(5s));
    EXPECT_TRUE(video->appendPixelBuffer(fx::testPatternImage(160, 120, i), MediaTime::make(i, fps)));
  }
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;
  w->finishWriting([&] {
    std::lock_guard lock(mu);
    done = true;
    cv.notify_all();
  });
  std::unique_lock lock(mu);
  // Testing done under the lock covers a finish that came before the wait began; a bare wait would
  // then miss the notification and run into the timeout.
  EXPECT_TRUE(cv.wait_for(lock, 20s, [&] { return done; }));
  return url;
}

TEST(MovieReader, ReadsEveryPictureInOrderWithItsTime) {
  const auto url = writeMovie("read.mp4", 10, 5);
  MediaError err;
  auto r = MovieReader::open(url, &err);
  ASSERT_TRUE(r) << err.localizedDescription << " " << err.localizedFailureReason;
  EXPECT_EQ(r->width(), 160);
  EXPECT_EQ(r->height(), 120);
  // The last picture starts at 9 / 5 = 1.8 s and lasts 0.2 s, which makes 2.0 s.
  EXPECT_NEAR(r->duration(), 2.0, 0.05);
  int n = 0;
  while (auto f = r->nextFrame()) {
    ASSERT_TRUE(f->picture);
    EXPECT_EQ(f->picture->width(), 160);
    EXPECT_NEAR(f->time, n / 5.0, 1e-6);
    ++n;
  }
  EXPECT_EQ(n, 10);
  // An empty frame ends the loop both at the end and on an error; failed() tells the two apart.
  // Asking again after the end must stay empty.
  EXPECT_FALSE(r->failed());
  EXPECT_FALSE(r->nextFrame());
}

TEST(MovieReader, NotAMovieAndAMovieCutShortAreErrors) {
  const auto junk = platform::paths::temporaryDirectory() / "junk.mp4";
  {
    // The inner block closes the stream, so all the bytes are in the file before it is opened for
    // reading.
    std::ofstream out(junk, std::ios::binary);
    out << std::string(4096, 'x');
  }
  MediaError err;
  EXPECT_FALSE(MovieReader::open(junk, &err));
  EXPECT_EQ(err.domain, kMovieReaderErrorDomain);
  EXPECT_FALSE(MovieReader::open(platform::paths::temporaryDirectory() / "absent.mp4", &err));

  // The first part of a movie whose index comes first: what is readable plays, nothing crashes.
  const auto url = writeMovie("cut.mp4", 30, 10);
  const auto size = fs::file_size(url);
  fs::resize_file(url, size * 2 / 3);
  // Either outcome is accepted: the cut movie opens and gives fewer than its 30 pictures, or it is
  // refused with a description.
  if (auto r = MovieReader::open(url, &err)) {
    int n = 0;
    while (r->nextFrame()) ++n;
    EXPECT_LT(n, 30);
  } else {
    EXPECT_FALSE(err.localizedDescription.empty());
  }
}

}  // namespace
