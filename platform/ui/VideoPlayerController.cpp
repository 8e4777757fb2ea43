/*
 * Downloads a clip into a cache file, then decodes it one picture ahead and shows each picture at
 * its time. play starts the download, the connection's callbacks fill the file, and onFinished
 * hands over to startPlaying; from there scheduleNext and showNext alternate on a single timer.
 * state_ gates these steps, so late callbacks are dropped. Failure, normal end and leaving the
 * page all pass through finishPlayback, which releases the work before it posts. The page must be
 * owned by a shared_ptr, because loader and timer reach it through weak references.
 */
#include "platform/ui/VideoPlayerController.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include <unistd.h>

#include "platform/foundation/Localization.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/net/CurlEasy.h"
#include "platform/net/UrlConnection.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace platform::ui {

namespace fs = std::filesystem;

namespace {
// The renderer's image of a decoded picture (rows packed as it takes them).
ImagePtr imageOf(const media::RGBImage& p) {
  const size_t row = static_cast<size_t>(p.width()) * 3;
  // Rows without padding can go over in one piece.
  if (static_cast<size_t>(p.bytesPerRow()) == row) return Image::fromRGB24(p.width(), p.height(), {p.data(), p.byteCount()});
  // Padded rows are copied one by one without their tail: at width 10 and 32 bytes per row, 30
  // bytes are kept and 2 dropped.
  std::vector<uint8_t> packed(row * static_cast<size_t>(p.height()));
  for (int y = 0; y < p.height(); ++y) std::copy_n(p.row(y).data(), row, packed.data() + row * static_cast<size_t>(y));
  return Image::fromRGB24(p.width(), p.height(), packed);
}
}  // namespace

// The URL connection's delegate: a separate object, so the page's own lifetime stays its own.
struct VideoPlayerController::Loader : net::UrlConnectionDelegate {
  // Weak because the controller owns the loader; a strong reference back would keep both alive for
  // good.
  std::weak_ptr<ViewController> page;
  VideoPlayerController* self() {
    auto p = page.lock();
    // The cast holds because startDownload sets page from a VideoPlayerController.
    return p ? static_cast<VideoPlayerController*>(p.get()) : nullptr;
  }
  void didReceiveResponse(net::UrlConnection&, const net::UrlResponse& r) override {
    if (auto* s = self()) s->onResponse(r);
  }
  void didReceiveData(net::UrlConnection&, std::span<const uint8_t> bytes) override {
    if (auto* s = self()) s->onData(bytes);
  }
  void didFinishLoading(net::UrlConnection&) override {
    if (auto* s = self()) s->onFinished();
  }
  void didFailWithError(net::UrlConnection&, const net::UrlError& e) override {
    if (auto* s = self()) s->onFailed("load failed (" + std::to_string(e.code) + "): " + e.description);
  }
};

VideoPlayerController::VideoPlayerController(std::string contentURL, std::string nibName)
    : ViewController(std::move(nibName)), url_(std::move(contentURL)) {}

// Cleans up directly and posts nothing: finishPlayback needs shared_from_this, which no longer
// works in a destructor.
VideoPlayerController::~VideoPlayerController() {
  cancelWork();
  removeFile();
}

void VideoPlayerController::setAccount(net::Credentials account, std::string host, int port) {
  account_ = std::move(account);
  accountHost_ = std::move(host);
  accountPort_ = port;
}

void VideoPlayerController::loadView() {
  const Rect b = Application::shared().screenBounds();
  auto v = std::make_shared<View>(Rect{0, 0, b.width(), b.height()});
  v->setBackgroundColor(Color::black());
  v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  picture_ = std::make_shared<ImageView>(Rect{0, 0, b.width(), b.height()});
  picture_->setContentMode(ContentMode::ScaleAspectFit);
  picture_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  picture_->setTestId("playerFrame");
  v->addSubview(picture_);
  // Leaves 30 points on each side up to a limit: a 320 point screen gives 260, a 768 point one
  // gives 420.
  const double barWidth = std::min(b.width() - 60, 420.0);
  status_ = std::make_shared<Label>(Rect{30, b.height() / 2 - 34, b.width() - 60, 22});
  status_->setTextColor(Color::white());
  status_->setTextAlignment(TextAlignment::Center);
  status_->setAutoresizingMask(FlexibleWidth | FlexibleTopMargin | FlexibleBottomMargin);
  status_->setTestId("playerStatus");
  status_->setHidden(true);
  v->addSubview(status_);
  bar_ = std::make_shared<ProgressView>(Rect{(b.width() - barWidth) / 2, b.height() / 2, barWidth, 4});
  bar_->setAutoresizingMask(FlexibleLeftMargin | FlexibleRightMargin | FlexibleTopMargin | FlexibleBottomMargin);
  bar_->setTestId("playerProgress");
  bar_->setHidden(true);
  v->addSubview(bar_);
  setView(v);
  // The view may be loaded after the download or playback has begun, so it catches up with the
  // current progress and picture here.
  showProgress();
  if (frame_) picture_->setImage(imageOf(*frame_));
}

void VideoPlayerController::play() {
  if (url_.empty()) return;
  if (state_ == PlaybackState::Loading || state_ == PlaybackState::Playing) return;
  auto& loop = RunLoop::main();
  // A pause from 12 s to 20 s on the loop's clock moves start_ on by 8 s, so the waiting picture
  // keeps the delay it had left.
  if (state_ == PlaybackState::Paused) {
    // Times of the pictures still to come move on by the pause.
    start_ += loop.now() - pausedAt_;
    state_ = PlaybackState::Playing;
    scheduleNext();
    return;
  }
  startDownload();
}

void VideoPlayerController::startDownload() {
  // Must come before file_ gets its new name: the old file is closed first, then deleted under its
  // old name.
  cancelWork();
  removeFile();
  error_.clear();
  progress_ = 0;
  expected_ = -1;
  received_ = 0;
  framesShown_ = 0;
  frame_.reset();
  // The process id and this counter keep file names apart between processes and between players in
  // one process.
  static std::atomic<uint64_t> serial{0};
  const fs::path folder = paths::cachesDirectory() / "player";
  // A folder that cannot be created is not reported here; it shows up as a failed fopen below.
  std::error_code ec;
  fs::create_directories(folder, ec);
  file_ = folder / ("clip-" + std::to_string(::getpid()) + "-" + std::to_string(serial++) + ".movie");
  out_ = std::fopen(file_.c_str(), "wb");
  // Set before out_ is checked, because onFailed does nothing while the state is Stopped and the
  // error would be lost.
  state_ = PlaybackState::Loading;
  showProgress();
  if (!out_) {
    onFailed("cannot write " + file_.string());
    return;
  }
  net::UrlRequest req;
  req.url = url_;
  req.timeoutSeconds = kDownloadTimeout;
  req.followRedirects = false;
  req.splitMultipart = false;
  req.tls = tls_;
  // The account goes only to the host and port it belongs to (a redirect elsewhere gets none).
  if (account_) {
    const auto parts = net::CurlEasy::parse(url_);
    if (!parts.host.empty() && parts.host == accountHost_ && parts.port == accountPort_) req.credentials = account_;
  }
  loader_ = std::make_shared<Loader>();
  loader_->page = weak_from_this();
  connection_ = net::UrlConnection::start(std::move(req), loader_);
}

void VideoPlayerController::onResponse(const net::UrlResponse& r) {
  if (state_ != PlaybackState::Loading) return;
  // Just 200 will do; a partial answer (206) or a redirect (302) ends playback with an error.
  if (r.statusCode != 200) {
    onFailed("the server answered " + std::to_string(r.statusCode));
    return;
  }
  expected_ = r.expectedContentLength;
  showProgress();
}

void VideoPlayerController::onData(std::span<const uint8_t> bytes) {
  if (state_ != PlaybackState::Loading || !out_) return;
  if (std::fwrite(bytes.data(), 1, bytes.size(), out_) != bytes.size()) {
    onFailed("cannot write " + file_.string());
    return;
  }
  received_ += bytes.size();
  // Without an announced length, progress_ stays 0 and the page shows no percentage. With one, 250
  // of 1000 bytes give 0.25.
  if (expected_ > 0) {
    if (received_ > static_cast<uint64_t>(expected_)) {
      onFailed("more bytes than announced");
      return;
    }
    progress_ = static_cast<double>(received_) / static_cast<double>(expected_);
  }
  showProgress();
}

void VideoPlayerController::onFinished() {
  if (state_ != PlaybackState::Loading) return;
  connection_.reset();
  if (out_) {
    // Buffered bytes may reach the disk only now, so a full disk can first show here. The file
    // must be flushed and closed before the reader opens it.
    const bool ok = std::fflush(out_) == 0;
    std::fclose(out_);
    out_ = nullptr;
    if (!ok) return onFailed("cannot write " + file_.string());
  }
  // A body that ended before its announced length is a broken download, not a short clip.
  if (expected_ >= 0 && received_ != static_cast<uint64_t>(expected_))
    return onFailed("the download ended early");
  progress_ = 1;
  showProgress();
  startPlaying();
}

void VideoPlayerController::onFailed(const std::string& why) {
  if (state_ == PlaybackState::Stopped) return;
  // Stored before the notification goes out, so an observer can read errorDescription().
  error_ = why;
  finishPlayback(PlaybackFinishReason::PlaybackError);
}

void VideoPlayerController::startPlaying() {
  media::MediaError err;
  reader_ = media::MovieReader::open(file_, &err);
  if (!reader_) return onFailed(err.localizedDescription + (err.localizedFailureReason.empty() ? "" : ": ") +
                                err.localizedFailureReason);
  duration_ = reader_->duration();
  // The first picture is read ahead because its time is needed to schedule it; a movie without one
  // fails before playback counts as started.
  next_ = reader_->nextFrame();
  if (!next_) return onFailed("the movie has no picture");
  state_ = PlaybackState::Playing;
  // Picture times count from this moment: a picture at 0.5 s is due at start_ plus 0.5 s.
  start_ = RunLoop::main().now();
  showProgress();
  scheduleNext();
}

// Keeps at most one timer pending by cancelling the previous one; timer_ 0 means none. It serves
// both the next picture and the end of the movie.
void VideoPlayerController::scheduleNext() {
  auto& loop = RunLoop::main();
  if (timer_) loop.cancel(timer_);
  timer_ = 0;
  if (state_ != PlaybackState::Playing) return;
  // A pending timer must not keep a closed page alive.
  std::weak_ptr<ViewController> weak = weak_from_this();
  auto fire = [weak] {
    if (auto p = weak.lock()) {
      auto* self = static_cast<VideoPlayerController*>(p.get());
      // This timer has fired, so its id is forgotten before showNext sets a new one.
      self->timer_ = 0;
      self->showNext();
    }
  };
  if (!next_) {
    // The last picture stays for its frame's length (the movie's end), then playback ends.
    const double end = std::max(duration_, frameTime_);
    // With a duration of 10 s and the last picture at 9.96 s, playback ends at 10 s; a duration
    // shorter than the last picture's time gives way to that time.
    const auto at = start_ + std::chrono::duration_cast<RunLoop::Duration>(std::chrono::duration<double>(end));
    timer_ = loop.schedule(std::max(at, loop.now()), fire);
    return;
  }
  const auto at = start_ + std::chrono::duration_cast<RunLoop::Duration>(std::chrono::duration<double>(next_->time));
  // A picture that is already late is shown as soon as possible, not skipped. Since due times
  // count from start_, one delay does not add to the next.
  timer_ = loop.schedule(std::max(at, loop.now()), fire);
}

void VideoPlayerController::showNext() {
  if (state_ != PlaybackState::Playing) return;
  if (!next_) {
    // No next picture can mean the end or a decoding failure; the reader tells which.
    if (reader_ && reader_->failed()) return onFailed("the movie does not decode to its end");
    finishPlayback(PlaybackFinishReason::Ended);
    return;
  }
  frame_ = std::move(next_->picture);
  frameTime_ = next_->time;
  ++framesShown_;
  // picture_ is null until the view is loaded; frames are still counted and kept, and loadView
  // shows the latest one.
  if (picture_ && frame_) {
    picture_->setImage(imageOf(*frame_));
  }
  next_ = reader_->nextFrame();
  scheduleNext();
}

void VideoPlayerController::showProgress() {
  if (!bar_ || !status_) return;
  const bool loading = state_ == PlaybackState::Loading;
  bar_->setHidden(!loading);
  status_->setHidden(!loading);
  if (!loading) return;
  bar_->setProgress(progress_);
  // The small addition offsets rounding: 0.29 * 100 comes out just under 29 and would show as 28.
  // Rounding down keeps 99.9 from showing as 100.
  const int percent = static_cast<int>(std::floor(progress_ * 100 + 1e-9));
  status_->setText(localizedString("PLAYER_DOWNLOADING") + (expected_ > 0 ? "  " + std::to_string(percent) + " %" : ""));
}

// Applies to playback, not to a download. The reader and the picture read ahead are kept, so play
// can go on from them.
void VideoPlayerController::pause() {
  if (state_ != PlaybackState::Playing) return;
  auto& loop = RunLoop::main();
  if (timer_) loop.cancel(timer_);
  timer_ = 0;
  pausedAt_ = loop.now();
  state_ = PlaybackState::Paused;
}

// Can be called repeatedly, since each handle is cleared once released. It leaves state_, the
// shown picture and the file on disk to its callers.
void VideoPlayerController::cancelWork() {
  if (timer_) RunLoop::main().cancel(timer_);
  timer_ = 0;
  if (connection_) connection_->cancel();
  connection_.reset();
  loader_.reset();
  if (out_) std::fclose(out_);
  out_ = nullptr;
  reader_.reset();
  next_.reset();
}

void VideoPlayerController::removeFile() {
  if (file_.empty()) return;
  std::error_code ec;
  // The error code overload does not throw if the file cannot be removed. file_ keeps its name, so
  // a second call is harmless.
  fs::remove(file_, ec);
}

void VideoPlayerController::stop() {
  cancelWork();
  removeFile();
  state_ = PlaybackState::Stopped;
  showProgress();
}

void VideoPlayerController::finishPlayback(PlaybackFinishReason reason) {
  // Makes each playback post once: whichever end comes first sets Stopped, and later ones return
  // here.
  if (state_ == PlaybackState::Stopped) return;
  // An observer may release the page during the notification; this reference holds it until the
  // method is done.
  auto keep = shared_from_this();
  cancelWork();
  // The picture shown stays; the file is not needed any more.
  removeFile();
  // Set before posting, so an observer may call play() again from inside the notification.
  state_ = PlaybackState::Stopped;
  showProgress();
  // The object is a raw VideoPlayerController pointer, so an observer must ask the std::any for
  // exactly that type.
  NotificationCenter::defaultCenter().post(kPlaybackDidFinish, std::any(this),
                                           Value{{"reason", static_cast<int>(reason)}});
}

void VideoPlayerController::previewDownloading(double progress) {
  (void)view();
  // showProgress displays the bar just while Loading, so the state is borrowed for one call.
  // Resetting it without a refresh leaves the bar visible, and an expected_ above 0 makes the
  // percentage appear.
  state_ = PlaybackState::Loading;
  progress_ = std::clamp(progress, 0.0, 1.0);
  expected_ = 100;
  showProgress();
  state_ = PlaybackState::Stopped;
}

void VideoPlayerController::previewFrame(std::shared_ptr<const media::RGBImage> picture) {
  (void)view();
  frame_ = std::move(picture);
  if (picture_ && frame_) picture_->setImage(imageOf(*frame_));
  showProgress();
}

void VideoPlayerController::viewDidDisappear(bool animated) {
  ViewController::viewDidDisappear(animated);
  // A paused clip counts as left by the user too. After a stop nothing is posted, and just the
  // file is removed.
  if (state_ != PlaybackState::Stopped) {
    finishPlayback(PlaybackFinishReason::UserExited);
  } else {
    removeFile();
  }
}

}  // namespace platform::ui
