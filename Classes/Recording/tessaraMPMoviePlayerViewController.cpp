#include "tessaraMPMoviePlayerViewController.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Application.h"

using namespace platform::ui;

tessaraMPMoviePlayerViewController::tessaraMPMoviePlayerViewController(std::string contentURL)
    : player_(std::make_shared<MoviePlayerController>(std::move(contentURL))) {
  player_->setMovieSourceType(MovieSourceType::Streaming);
  player_->setControlStyle(MovieControlStyle::Fullscreen);
}

tessaraMPMoviePlayerViewController::~tessaraMPMoviePlayerViewController() {
  platform::NotificationCenter::defaultCenter().removeObserver(this);
  if (player_) player_->stop();
}

unsigned tessaraMPMoviePlayerViewController::supportedInterfaceOrientations() const {
  return MaskPortrait | MaskLandscapeLeft | MaskLandscapeRight;
}

void tessaraMPMoviePlayerViewController::loadView() {
  const Rect b = Application::shared().screenBounds();
  auto v = std::make_shared<View>(Rect{0, 0, b.width(), b.height()});
  v->setBackgroundColor(Color::black());
  v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  auto pv = player_->view();
  pv->setFrame(v->bounds());
  pv->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  v->addSubview(pv);
  setView(v);
}

void tessaraMPMoviePlayerViewController::viewDidAppear(bool animated) {
  ViewController::viewDidAppear(animated);
  if (!observing_) {
    observing_ = true;
    std::weak_ptr<ViewController> weak = weak_from_this();
    const void* player = player_.get();
    platform::NotificationCenter::defaultCenter().addObserver(
        this, MoviePlayerController::kPlaybackDidFinish, [weak, player](const platform::Notification& n) {
          const auto* object = std::any_cast<MoviePlayerController*>(&n.object);
          if (!object || *object != player) return;
          auto self = weak.lock();
          // A page shown full screen goes away when its clip is over; an embedded one is its page's.
          if (self && self->presentingViewController()) self->dismissViewControllerAnimated(true);
        });
  }
  player_->play();
}

void tessaraMPMoviePlayerViewController::viewDidDisappear(bool animated) {
  ViewController::viewDidDisappear(animated);
  platform::NotificationCenter::defaultCenter().removeObserver(this);
  observing_ = false;
  player_->stop();
}
