#pragma once
// The video player page: a URL, play / pause / stop, and a notification when playback ends.
// Headless: playback runs on the main loop's clock for the duration the caller gives (or until
// finishPlayback), then posts kPlaybackDidFinish with the reason under "reason".
#include <cstdint>
#include <string>

#include "platform/ui/ViewController.h"

namespace platform::ui {

enum class PlaybackState { Stopped, Playing, Paused };
enum class PlaybackFinishReason { Ended = 0, PlaybackError = 1, UserExited = 2 };

class VideoPlayerController : public ViewController {
 public:
  static constexpr const char* kPlaybackDidFinish = "VideoPlayerPlaybackDidFinish";
  explicit VideoPlayerController(std::string contentURL = {}) : url_(std::move(contentURL)) {}
  ~VideoPlayerController() override;
  std::string className() const override { return "VideoPlayerController"; }
  const std::string& contentURL() const { return url_; }
  void setContentURL(std::string u) { url_ = std::move(u); }
  // How long the clip plays (seconds of the clock); 0: until finishPlayback or stop.
  void setDuration(double s) { duration_ = s; }
  double duration() const { return duration_; }
  PlaybackState playbackState() const { return state_; }
  void play();
  void pause();
  void stop();
  // Ends playback now with a reason and posts the notification (object: this controller).
  void finishPlayback(PlaybackFinishReason reason);
  void loadView() override;

 private:
  std::string url_;
  double duration_ = 0;
  double remaining_ = 0;
  double startedAt_ = 0;
  PlaybackState state_ = PlaybackState::Stopped;
  uint64_t timer_ = 0;
};

}  // namespace platform::ui
