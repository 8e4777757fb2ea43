#pragma once
// The streaming movie player of recorded clips: it plays an HLS playlist. The playlist and its
// segments are fetched one after another through platform/net (device TLS policy, a byte cap per
// answer and an idle time-out from resources/settings/ui.json); each segment is demuxed by
// libavformat from memory and its pictures are shown at their own times on the main run loop's
// clock while the next segment is fetched. A segment's address is resolved against the playlist's
// and is taken only from the playlist's own scheme, host and port. At the end (or on a failure:
// a playlist or segment that cannot be fetched, stalls, or does not decode) the player posts
// kPlaybackDidFinish once, object: this player, "reason": 0 ended, 1 error, 2 user exited.
// With the full-screen control style the view carries a bar at its top with "Done" at the left, the
// only way a person leaves a clip shown full screen before its end: it stops the clip (no fetch
// goes on) and posts the notification with reason 2, on which the page showing it closes. An
// embedded player made full screen shows the same bar; its Done puts the player back in its page.
//
// A recorder's playlist address carries its sign-in cookie: the player never writes an address
// into a trace, a file name or an error text.
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/media/MovieReader.h"
#include "platform/net/UrlRequest.h"
#include "platform/ui/View.h"

namespace platform::net {
class UrlConnection;
}

namespace platform::ui {

class ImageView;

enum class MovieSourceType { Unknown, File, Streaming };
enum class MovieScalingMode { None, AspectFit, AspectFill, Fill };
enum class MovieControlStyle { None, Embedded, Fullscreen, Default };
enum class MovieRepeatMode { None, One };
enum class MoviePlaybackState { Stopped, Loading, Playing, Ended, Failed };

class MoviePlayerController : public std::enable_shared_from_this<MoviePlayerController> {
 public:
  static constexpr const char* kPlaybackDidFinish = "MPMoviePlayerPlaybackDidFinishNotification";
  enum FinishReason : int64_t { kEnded = 0, kPlaybackError = 1, kUserExited = 2 };

  explicit MoviePlayerController(std::string contentURL);
  ~MoviePlayerController();
  MoviePlayerController(const MoviePlayerController&) = delete;
  MoviePlayerController& operator=(const MoviePlayerController&) = delete;

  const std::string& contentURL() const { return url_; }
  // The player's own view: black, the picture scaled as the scaling mode says.
  const std::shared_ptr<View>& view();
  void setMovieSourceType(MovieSourceType t) { sourceType_ = t; }
  MovieSourceType movieSourceType() const { return sourceType_; }
  void setScalingMode(MovieScalingMode m);
  MovieScalingMode scalingMode() const { return scaling_; }
  void setControlStyle(MovieControlStyle s);
  MovieControlStyle controlStyle() const { return controlStyle_; }
  void setRepeatMode(MovieRepeatMode m) { repeat_ = m; }
  MovieRepeatMode repeatMode() const { return repeat_; }
  // Full screen: the view covers its window; back to its frame when leaving.
  void setFullscreen(bool fullscreen, bool animated);
  bool isFullscreen() const { return fullscreen_; }
  void setTlsPolicy(net::TlsPolicy p) { tls_ = std::move(p); }

  // Starts fetching and playing; nothing while loading or playing.
  void play();
  // Ends without a notification: fetches and pending pictures are dropped.
  void stop();

  MoviePlaybackState playbackState() const { return state_; }
  std::shared_ptr<const media::RGBImage> currentFrame() const { return frame_; }
  int framesShown() const { return framesShown_; }
  // The playlist's segment each shown picture came from, in the order shown.
  const std::vector<int>& shownSegments() const { return shownSegments_; }
  int segmentCount() const { return static_cast<int>(segments_.size()); }
  int segmentsLoaded() const { return segmentsLoaded_; }
  // Why playback failed, without any address (empty otherwise).
  const std::string& errorDescription() const { return error_; }

  // Galleries: shows a picture without a network.
  void previewFrame(std::shared_ptr<const media::RGBImage> picture);

  // A playlist's segment addresses, resolved against the playlist's address; addresses on another
  // scheme, host or port are left out. None when the text is not an HLS media playlist.
  struct Segment {
    std::string url;
    double duration = 0;
  };
  static std::optional<std::vector<Segment>> parsePlaylist(const std::string& text, const std::string& playlistURL);

  struct Loader;

 private:
  void fetch(const std::string& url, int64_t maxBytes);
  void onResponse(long status);
  void onData(std::span<const uint8_t> bytes);
  void onFinished();
  void onFailed(const std::string& why);
  void fetchNextSegment();
  void segmentArrived(std::vector<uint8_t> bytes);
  void scheduleNext();
  void showNext();
  void finish(FinishReason reason);
  void cancelWork();
  // Builds the full-screen controls once and shows them only with the full-screen style.
  void showControls();
  void doneTapped();

  struct Queued {
    std::shared_ptr<const media::RGBImage> picture;
    double at = 0;  // seconds from the start of playback
    int segment = 0;
  };

  std::string url_;
  std::shared_ptr<View> view_;
  std::shared_ptr<ImageView> picture_;
  std::shared_ptr<View> controlBar_;
  MovieSourceType sourceType_ = MovieSourceType::Unknown;
  MovieScalingMode scaling_ = MovieScalingMode::AspectFit;
  MovieControlStyle controlStyle_ = MovieControlStyle::Default;
  MovieRepeatMode repeat_ = MovieRepeatMode::None;
  bool fullscreen_ = false;
  Rect embeddedFrame_;
  std::weak_ptr<View> embeddedParent_;
  net::TlsPolicy tls_ = net::TlsPolicy::device();
  MoviePlaybackState state_ = MoviePlaybackState::Stopped;

  std::shared_ptr<Loader> loader_;
  std::shared_ptr<net::UrlConnection> connection_;
  std::vector<uint8_t> body_;
  int64_t maxBytes_ = 0;
  bool fetchingPlaylist_ = false;
  std::vector<Segment> segments_;
  int nextSegment_ = 0, segmentsLoaded_ = 0;
  double segmentBase_ = 0;  // where the next segment's pictures start, seconds from the start
  std::deque<Queued> queue_;
  bool started_ = false;
  RunLoop::TimePoint start_{};
  uint64_t timer_ = 0;
  std::shared_ptr<const media::RGBImage> frame_;
  int framesShown_ = 0;
  std::vector<int> shownSegments_;
  std::string error_;
};

}  // namespace platform::ui
