#pragma once
// The video player page. It fetches its address through platform/net into a file under the
// application's caches folder (shown as a determinate progress bar when the answer states its
// length), then decodes the file's video with platform/media's MovieReader and shows each picture
// at its own time on the main run loop's clock. It ends by posting kPlaybackDidFinish (object: this
// controller, "reason": a PlaybackFinishReason) once: Ended after the last picture, PlaybackError
// when the address cannot be fetched or the file does not decode, UserExited when the page goes
// away while loading or playing. The downloaded file is removed when the page closes.
//
// A device's clip: the account is answered only to a Basic or Digest challenge of the host and
// port the account belongs to (setAccount), never written into an address; the connection takes
// the device TLS policy (the first certificate seen is kept); a redirect is not followed (the
// caller resolves the clip's redirect itself), it fails playback.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/foundation/RunLoop.h"
#include "platform/media/MovieReader.h"
#include "platform/net/UrlRequest.h"
#include "platform/ui/ViewController.h"

namespace platform::net {
class UrlConnection;
}

namespace platform::ui {

class ImageView;
class Label;
class ProgressView;

enum class PlaybackState { Stopped, Loading, Playing, Paused };
enum class PlaybackFinishReason { Ended = 0, PlaybackError = 1, UserExited = 2 };

class VideoPlayerController : public ViewController {
 public:
  static constexpr const char* kPlaybackDidFinish = "VideoPlayerPlaybackDidFinish";
  // Idle time-out of the download (seconds of the loop's clock).
  static constexpr double kDownloadTimeout = 30;

  explicit VideoPlayerController(std::string contentURL = {}, std::string nibName = {});
  ~VideoPlayerController() override;
  std::string className() const override { return "VideoPlayerController"; }
  const std::string& contentURL() const { return url_; }
  // A new address for the next play(); one that is loading or playing goes on.
  void setContentURL(std::string u) { url_ = std::move(u); }
  // The account of a device, answered only to challenges of that host and port.
  void setAccount(net::Credentials account, std::string host, int port);
  // The TLS policy of the download (default: the device policy).
  void setTlsPolicy(net::TlsPolicy policy) { tls_ = std::move(policy); }

  PlaybackState playbackState() const { return state_; }
  // Starts the download, then plays; nothing while loading or playing, or without an address.
  void play();
  void pause();
  void stop();  // ends without a notification and removes the downloaded file
  // Ends playback now with a reason and posts the notification (object: this controller).
  void finishPlayback(PlaybackFinishReason reason);

  // What a person sees: the download's progress (0…1), the picture shown and its time.
  double downloadProgress() const { return progress_; }
  std::shared_ptr<const media::RGBImage> currentFrame() const { return frame_; }
  double currentFrameTime() const { return frameTime_; }
  int framesShown() const { return framesShown_; }
  double duration() const { return duration_; }
  // Where the download lands (empty before play); gone once the page closes.
  const std::filesystem::path& downloadPath() const { return file_; }
  // Why the last playback failed (empty otherwise): a URL error or a media error text.
  const std::string& errorDescription() const { return error_; }

  void loadView() override;
  void viewDidDisappear(bool animated) override;

  // Screen galleries: the page as it looks while downloading (progress 0…1) or showing a picture,
  // without a network or a file.
  void previewDownloading(double progress);
  void previewFrame(std::shared_ptr<const media::RGBImage> picture);

  // The loader's callbacks (public for the loader object only).
  struct Loader;

 protected:
  // The page's own view under the picture (subclasses add their title there).
  ImageView* pictureView() const { return picture_.get(); }

 private:
  void startDownload();
  void onResponse(const net::UrlResponse& r);
  void onData(std::span<const uint8_t> bytes);
  void onFinished();
  void onFailed(const std::string& why);
  void startPlaying();
  void showNext();
  void scheduleNext();
  void showProgress();
  void cancelWork();
  void removeFile();

  std::string url_;
  std::optional<net::Credentials> account_;
  std::string accountHost_;
  int accountPort_ = -1;
  net::TlsPolicy tls_ = net::TlsPolicy::device();
  PlaybackState state_ = PlaybackState::Stopped;

  std::shared_ptr<Loader> loader_;
  std::shared_ptr<net::UrlConnection> connection_;
  std::filesystem::path file_;
  std::FILE* out_ = nullptr;
  int64_t expected_ = -1;
  uint64_t received_ = 0;
  double progress_ = 0;

  std::unique_ptr<media::MovieReader> reader_;
  std::optional<media::MovieReader::Frame> next_;
  RunLoop::TimePoint start_{};
  RunLoop::TimePoint pausedAt_{};
  uint64_t timer_ = 0;
  std::shared_ptr<const media::RGBImage> frame_;
  double frameTime_ = 0;
  int framesShown_ = 0;
  double duration_ = 0;
  std::string error_;

  std::shared_ptr<ImageView> picture_;
  std::shared_ptr<ProgressView> bar_;
  std::shared_ptr<Label> status_;
};

}  // namespace platform::ui
