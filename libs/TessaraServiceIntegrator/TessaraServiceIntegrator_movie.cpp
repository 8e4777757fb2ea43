// Phone-side movie recording: what the live page shows goes into a movie on the phone and then into
// the photo album. One recording at a time; states 0 idle, 1 starting, 2 recording, 3 stopping.
//
// A recording belongs to one camera: the one whose live image came last before the start. Only that
// camera's images and audio feed it, in that camera's picture size and audio format; a camera that
// has sent no audio yet gives a movie without sound. Frames are timed by when they arrived on the
// main loop's monotonic clock (the first one at time zero), so pauses in the stream stay pauses in
// the movie, and the frame held back at the stop is still written.
//
// Threads: start, stop and the feed run on the main thread; the movie writer answers on the
// recording's serial queue "TSI_CALLBACKQUEUE", and the album's answer is brought back to that
// queue, so all four outcome codes reach the delegate there. The state is atomic (the feed reads it
// without the lock); every change of it happens under the session's lock.
#include <atomic>
#include <map>
#include <mutex>
#include <stdexcept>
#include <system_error>

#include "TessaraServiceIntegrator.h"
#include "libs/myDebugModule/myDebugPrint.h"
#include "libs/tessaraCameraModule/VideoRecorder.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Paths.h"
#include "platform/media/PhotoAlbum.h"

using platform::media::AudioStreamBasicDescription;
using platform::media::MediaError;
using platform::media::MediaTime;

namespace {

constexpr const char* kCallbackQueueName = "TSI_CALLBACKQUEUE";
constexpr const char* kMovieFileName = "TMP.MOV";
// Frames are placed on a 90 kHz clock, the movie writer's own video time base.
constexpr int32_t kTimescale = 90000;

void removeFile(const std::filesystem::path& file) {
  std::error_code ec;
  std::filesystem::remove(file, ec);
}

}  // namespace

class TessaraServiceIntegrator::MovieSession : public VideoRecorderDelegate,
                                               public std::enable_shared_from_this<MovieSession> {
 public:
  explicit MovieSession(const void* owner) : owner_(owner) {}

  int64_t status() const { return status_.load(); }
  std::shared_ptr<VideoRecorder> currentRecorder() const {
    std::lock_guard lock(mu_);
    return recorder_;
  }

  // ---- main thread ----

  void start(std::weak_ptr<TSIVideoRecorderDelegate> delegate) {
    std::shared_ptr<VideoRecorder> recorder;
    {
      std::lock_guard lock(mu_);
      delegate_ = std::move(delegate);
      int64_t idle = kRecordingIdle;
      if (!status_.compare_exchange_strong(idle, kRecordingStarting)) {
        trace("startRecordingWithDelegate", "Already recording");
        return;
      }
      held_.reset();
      firstFrame_.reset();
      lastPts_ = -1;
      bound_ = lastFrameKey_;
      Camera facts;
      if (auto it = cameras_.find(bound_); it != cameras_.end()) facts = it->second;
      boundWithAudio_ = hasAudio(facts.asbd);
      url_ = movieTemporaryURL();
      recorder_ = VideoRecorder::initWithURL(url_, facts.width, facts.height,
                                             boundWithAudio_ ? facts.asbd : AudioStreamBasicDescription{});
      queue_ = std::make_shared<platform::DispatchQueue>(kCallbackQueueName);
      recorder = recorder_;
    }
    myDebugPrint(kTrace, "%p <> startRecordingWithDelegate camera=%s audio=%d\n", owner_, bound_.c_str(),
                 boundWithAudio_ ? 1 : 0);
    try {
      recorder->setDelegate(std::weak_ptr<VideoRecorderDelegate>(shared_from_this()), queue_);
      recorder->prepareToRecord();
    } catch (const std::exception& e) {
      trace("startRecordingWithDelegate", e.what());
      onQueue([self = shared_from_this(), recorder] { self->failed(*recorder); });
    }
  }

  void stop() {
    std::shared_ptr<VideoRecorder> recorder;
    {
      std::lock_guard lock(mu_);
      int64_t recording = kRecording;
      if (!status_.compare_exchange_strong(recording, kRecordingStopping)) return;
      recorder = recorder_;
    }
    if (!recorder) return;
    if (held_) recorder->appendVideoPixelBuffer(std::move(held_), MediaTime::make(heldPts_, kTimescale));
    held_.reset();
    try {
      recorder->finishRecording();
    } catch (const std::exception& e) {
      trace("stopRecording", e.what());
    }
  }

  void takeImage(const std::string& key, const TSIImage& image) {
    if (key.empty() || !image) return;
    Camera& camera = cameras_[key];
    camera.width = static_cast<uint64_t>(image->width());
    camera.height = static_cast<uint64_t>(image->height());
    lastFrameKey_ = key;
    if (status_.load() != kRecording) return;
    // A recording started before any camera showed a picture takes the first camera that does.
    if (bound_.empty()) bound_ = key;
    if (key != bound_) return;
    const auto recorder = currentRecorder();
    if (!recorder) return;
    const auto now = platform::RunLoop::main().now();
    if (!firstFrame_) firstFrame_ = now;
    const int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now - *firstFrame_).count();
    int64_t pts = ns / 100000 * 9 + (ns % 100000) * 9 / 100000;
    // Two frames in the same tick still follow each other.
    if (pts <= lastPts_) pts = lastPts_ + 1;
    lastPts_ = pts;
    if (held_) recorder->appendVideoPixelBuffer(held_, MediaTime::make(heldPts_, kTimescale));
    held_ = image;
    heldPts_ = pts;
  }

  void takeAudio(const std::string& key, std::span<const uint8_t> audio, const AudioStreamBasicDescription& format) {
    if (key.empty()) return;
    cameras_[key].asbd = format;
    if (status_.load() != kRecording || key != bound_ || !boundWithAudio_) return;
    const auto recorder = currentRecorder();
    if (!recorder) return;
    if (auto buffer = VideoRecorder::cmSampleBufferFromAudioData(audio, format))
      recorder->appendAudioSampleBuffer(std::move(buffer));
  }

  // ---- the recording's queue ----

  void videoRecorderDidFinishPreparing(VideoRecorder& recorder) override {
    {
      std::lock_guard lock(mu_);
      if (&recorder != recorder_.get()) return;
      if (status_.load() != kRecordingStarting) {
        trace("videoRecorderDidFinishPreparing", "Expected to be in StartingRecording state");
        return;
      }
      status_.store(kRecording);
    }
    report(kMovieStarted);
  }

  void videoRecorder(VideoRecorder& recorder, const std::optional<MediaError>& /*error*/) override { failed(recorder); }

  void videoRecorderDidFinishRecording(VideoRecorder& recorder) override {
    std::filesystem::path movie;
    {
      std::lock_guard lock(mu_);
      if (&recorder != recorder_.get()) return;
      if (status_.load() != kRecordingStopping) {
        trace("videoRecorderDidFinishRecording", "Expected to be in StoppingRecording state");
        return;
      }
      recorder_.reset();
      movie = url_;
    }
    if (!platform::media::PhotoAlbum::isVideoAtPathCompatibleWithSavedPhotosAlbum(movie)) {
      removeFile(movie);
      finish(kMovieAlbumRefused);
      return;
    }
    platform::media::PhotoAlbum::writeVideoAtPathToSavedPhotosAlbum(
        movie, [self = shared_from_this(), movie](const std::optional<std::filesystem::path>& saved,
                                                  const std::optional<MediaError>& /*error*/) {
          removeFile(movie);
          const int64_t code = saved ? kMovieSaved : kMovieAlbumRefused;
          self->onQueue([self, code] { self->finish(code); });
        });
  }

 private:
  struct Camera {
    uint64_t width = 0, height = 0;
    AudioStreamBasicDescription asbd{};
  };

  static bool hasAudio(const AudioStreamBasicDescription& a) { return a.mSampleRate >= 1 && a.mChannelsPerFrame > 0; }

  void trace(const char* op, const char* what) const {
    myDebugPrint(kTrace, "%p <> %s %s (state %lld)\n", owner_, op, what, static_cast<long long>(status_.load()));
  }

  void onQueue(std::function<void()> task) {
    std::shared_ptr<platform::DispatchQueue> queue;
    {
      std::lock_guard lock(mu_);
      queue = queue_;
    }
    if (queue) queue->async(std::move(task));
  }

  void failed(VideoRecorder& recorder) {
    std::filesystem::path movie;
    {
      std::lock_guard lock(mu_);
      if (&recorder != recorder_.get()) return;
      recorder_.reset();
      movie = url_;
      status_.store(kRecordingIdle);
    }
    removeFile(movie);
    report(kMovieWriterFailed);
  }

  void finish(int64_t code) {
    {
      std::lock_guard lock(mu_);
      if (status_.load() != kRecordingStopping) {
        trace("finishRecording", "Expected to be in StoppingRecording state");
        return;
      }
      status_.store(kRecordingIdle);
    }
    report(code);
  }

  void report(int64_t code) {
    std::shared_ptr<TSIVideoRecorderDelegate> delegate;
    {
      std::lock_guard lock(mu_);
      delegate = delegate_.lock();
    }
    myDebugPrint(kTrace, "%p <> onTSIVideoRecorder code=0x%llX\n", owner_, static_cast<unsigned long long>(code));
    if (delegate) delegate->onTSIVideoRecorder(code, std::any());
  }

  const void* owner_;
  std::atomic<int64_t> status_{kRecordingIdle};
  mutable std::mutex mu_;
  std::weak_ptr<TSIVideoRecorderDelegate> delegate_;
  std::shared_ptr<VideoRecorder> recorder_;
  std::shared_ptr<platform::DispatchQueue> queue_;
  std::filesystem::path url_;
  // Main thread only.
  std::map<std::string, Camera> cameras_;
  std::string lastFrameKey_;
  std::string bound_;
  bool boundWithAudio_ = false;
  std::optional<platform::RunLoop::TimePoint> firstFrame_;
  int64_t lastPts_ = -1;
  TSIImage held_;
  int64_t heldPts_ = 0;
};

std::filesystem::path TessaraServiceIntegrator::movieTemporaryURL() {
  return platform::paths::temporaryDirectory() / kMovieFileName;
}

void TessaraServiceIntegrator::startRecordingWithDelegate(std::weak_ptr<TSIVideoRecorderDelegate> delegate) {
  myDebugPrint(kTrace, "%p >> %s\n", static_cast<void*>(this), __func__);
  if (!movie_) movie_ = std::make_shared<MovieSession>(this);
  movie_->start(std::move(delegate));
}

void TessaraServiceIntegrator::stopRecording() {
  myDebugPrint(kTrace, "%p >> %s\n", static_cast<void*>(this), __func__);
  if (movie_) movie_->stop();
}

int64_t TessaraServiceIntegrator::recordingStatus() const {
  return movie_ ? movie_->status() : kRecordingIdle;
}

void TessaraServiceIntegrator::movieTakeImage(const std::string& key, const TSIImage& image) {
  if (!movie_) movie_ = std::make_shared<MovieSession>(this);
  movie_->takeImage(key, image);
}

void TessaraServiceIntegrator::movieTakeAudio(const std::string& key, std::span<const uint8_t> audio,
                                              const platform::media::AudioStreamBasicDescription& format) {
  if (!movie_) movie_ = std::make_shared<MovieSession>(this);
  movie_->takeAudio(key, audio, format);
}

std::shared_ptr<VideoRecorder> TessaraServiceIntegrator::movieRecorder() const {
  return movie_ ? movie_->currentRecorder() : nullptr;
}

void TessaraServiceIntegrator::startMovieFeed() {
  std::weak_ptr<TessaraServiceIntegrator> self = weak_from_this();
  movieFeed_.image = [self](const tessaraDevice* device, const TSIImage& image) {
    auto s = self.lock();
    if (s && device) s->movieTakeImage(s->keyOf(*device), image);
  };
  movieFeed_.audio = [self](const tessaraDevice* device, std::span<const uint8_t> audio,
                            const platform::media::AudioStreamBasicDescription& format) {
    auto s = self.lock();
    if (s && device) s->movieTakeAudio(s->keyOf(*device), audio, format);
  };
}
