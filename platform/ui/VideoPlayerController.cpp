#include "platform/ui/VideoPlayerController.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Label.h"

namespace platform::ui {

VideoPlayerController::~VideoPlayerController() {
  if (timer_) RunLoop::main().cancel(timer_);
}

void VideoPlayerController::loadView() {
  auto v = std::make_shared<View>(Application::shared().screenBounds());
  v->setBackgroundColor(Color::black());
  v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  auto l = std::make_shared<Label>(Rect{10, v->bounds().height() / 2 - 10, v->bounds().width() - 20, 20});
  l->setText(url_);
  l->setTextColor(Color::white());
  l->setTextAlignment(TextAlignment::Center);
  l->setAutoresizingMask(FlexibleWidth | FlexibleTopMargin | FlexibleBottomMargin);
  v->addSubview(l);
  setView(v);
}

void VideoPlayerController::play() {
  if (state_ == PlaybackState::Playing || url_.empty()) return;
  if (state_ == PlaybackState::Stopped) remaining_ = duration_;
  state_ = PlaybackState::Playing;
  startedAt_ = monotonicSeconds();
  if (remaining_ <= 0) return;
  std::weak_ptr<ViewController> weak = weak_from_this();
  timer_ = RunLoop::main().scheduleAfter(
      std::chrono::duration_cast<RunLoop::Duration>(std::chrono::duration<double>(remaining_)), [weak] {
        if (auto self = std::static_pointer_cast<VideoPlayerController>(weak.lock())) {
          self->timer_ = 0;
          self->finishPlayback(PlaybackFinishReason::Ended);
        }
      });
}

void VideoPlayerController::pause() {
  if (state_ != PlaybackState::Playing) return;
  if (timer_) RunLoop::main().cancel(timer_);
  timer_ = 0;
  remaining_ = std::max(0.0, remaining_ - (monotonicSeconds() - startedAt_));
  state_ = PlaybackState::Paused;
}

void VideoPlayerController::stop() {
  if (timer_) RunLoop::main().cancel(timer_);
  timer_ = 0;
  state_ = PlaybackState::Stopped;
}

void VideoPlayerController::finishPlayback(PlaybackFinishReason reason) {
  if (state_ == PlaybackState::Stopped && reason == PlaybackFinishReason::Ended) return;
  auto keep = shared_from_this();
  stop();
  NotificationCenter::defaultCenter().post(kPlaybackDidFinish, std::any(this),
                                           Value{{"reason", static_cast<int>(reason)}});
}

}  // namespace platform::ui
