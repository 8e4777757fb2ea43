/*
 * Lays out a panel with a title bar that can slide it off the screen, and puts a warning mark on
 * toolbar buttons. The panel is built in two steps, object first and layout second, and the layout
 * may be run again for another orientation. A tap or a swipe on the title ends in slideAway, which
 * moves the panel, removes it and tells the delegate.
 */
#include "FeatureMenuView.h"

#include <algorithm>

#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ViewController.h"

using namespace platform::ui;

std::shared_ptr<FeatureMenuView> FeatureMenuView::initWithFrame(Rect frame, bool portrait,
                                                                std::weak_ptr<FeatureMenuViewDelegate> delegate) {
  // The layout needs shared_from_this for its gesture handlers, and that works only once
  // make_shared has finished; so it runs here and not in the constructor.
  auto v = std::make_shared<FeatureMenuView>(frame, portrait, std::move(delegate));
  v->subMenuMode(portrait);
  return v;
}

FeatureMenuView::FeatureMenuView(Rect frame, bool portrait, std::weak_ptr<FeatureMenuViewDelegate> delegate)
    : View(frame), _portrait(portrait), _delegate(std::move(delegate)) {
  // These fields, not the view's frame, are what subMenuMode rebuilds the frame from. A position
  // given through setFrame alone is lost at the next layout.
  _fXPosition = static_cast<float>(frame.x());
  _fYPosition = static_cast<float>(frame.y());
  _fWidth = static_cast<float>(frame.width());
  _fHeight = static_cast<float>(frame.height());
  setBackgroundColor(Color::rgba(0, 0.69, 0.816, portrait ? 1.0 : 0.8));
}

void FeatureMenuView::subMenuMode(bool portrait) {
  // The old bar goes together with its recognizers, so a repeated call leaves one title bar and
  // not two.
  if (_titleLabel) _titleLabel->removeFromSuperview();
  _portrait = portrait;
  auto& app = Application::shared();
  if (!app.isPad()) {
    // The screen's sides whatever the orientation shows: the portrait size is short by long.
    const Size screen = app.screenSize();
    const double shortSide = std::min(screen.width, screen.height), longSide = std::max(screen.width, screen.height);
    // A 320 by 568 phone gives 320 in portrait and 568 in landscape. A pad keeps the width the
    // panel was created with.
    _fWidth = static_cast<float>(portrait ? shortSide : longSide);
  }
  setFrame({_fXPosition, _fYPosition, _fWidth, _fHeight});
  const double width = _fWidth;
  const double T = portrait ? kPortraitTitleHeight : kLandscapeTitleHeight;
  _titleLabel = make<Label>(Rect{0, 0, width, T - 1});
  _titleLabel->setBackgroundColor(Color::clear());
  _titleLabel->setTextColor(Color::white());
  _titleLabel->setUserInteractionEnabled(true);
  _titleLabel->setTestId("featureMenuTitle");
  // The panel holds the label, the label its recognizers and they these handlers; a strong pointer
  // here would close the circle and keep the panel alive.
  std::weak_ptr<FeatureMenuView> weak = std::static_pointer_cast<FeatureMenuView>(shared_from_this());
  auto tap = std::make_shared<TapGestureRecognizer>();
  tap->setNumberOfTouchesRequired(1);
  tap->setNumberOfTapsRequired(1);
  tap->addTarget(this, [weak](GestureRecognizer& g) {
    if (auto self = weak.lock()) self->singleTapGestureCaptured(g);
  });
  _titleLabel->addGestureRecognizer(tap);
  auto swipe = std::make_shared<SwipeGestureRecognizer>();
  swipe->setDirection(SwipeDown);
  swipe->addTarget(this, [weak](GestureRecognizer& g) {
    if (auto self = weak.lock()) self->downSwipeGestureCaptured(g);
  });
  _titleLabel->addGestureRecognizer(swipe);
  _downArrowImg.reset();
  if (!portrait) {
    // With the landscape height of 34 the arrow covers y 13 to 21 and the line below it sits at y
    // 28.
    _downArrowImg = make<ImageView>(Rect{width * 0.5 - 10.5, T / 2 - 4, 14, 8});
    _downArrowImg->setImage(Image::named("liveview_down_arrow_icon_landscape"));
    _titleLabel->addSubview(_downArrowImg);
    auto line = make<Label>(Rect{0, T / 2 + 11, width, 1});
    line->setBackgroundColor(Color::white());
    line->setAlpha(0.3);
    _titleLabel->addSubview(line);
  }
  addSubview(_titleLabel);
}

void FeatureMenuView::retractFeatureMenuView() {
  if (_portrait) return;
  // On a phone the landscape width is the screen's long side, so moving down by it is at least one
  // full screen height.
  slideAway(bounds().width());
}

void FeatureMenuView::slideAway(double distance) {
  if (_retracting) return;
  _retracting = true;
  // The animation step owns the panel while it runs; the completion holds it weakly and does
  // nothing once the panel is gone.
  auto self = std::static_pointer_cast<FeatureMenuView>(shared_from_this());
  std::weak_ptr<FeatureMenuView> weak = self;
  View::animate(
      kRetractDuration,
      [self, distance] {
        const Point c = self->center();
        self->setCenter({c.x, c.y + distance});
      },
      [weak](bool finished) {
        auto me = weak.lock();
        if (!me) return;
        // Cleared before the delegate is told, so the panel can be slid again from there. The
        // delegate hears of an unfinished animation too, but the panel is then not removed.
        me->_retracting = false;
        if (finished) me->removeFromSuperview();
        if (auto d = me->_delegate.lock()) d->didFeatureMenuViewRemoved();
      });
}

void FeatureMenuView::touchesEnded(const Touches& t) {
  // A controller that answers as responder takes the touch for itself; otherwise it goes on to the
  // base view.
  if (auto responder = std::dynamic_pointer_cast<FeatureMenuTouchResponder>(viewController())) {
    responder->menuTouchesEnded(t);
    return;
  }
  View::touchesEnded(t);
}

void UIButton_TessaraFeatureButton::setStatus(Button& button, uint64_t status) {
  if (status == 1) {
    auto mark = Image::named("liveview_control_warning");
    button.setImage(mark, StateNormal);
    button.setImage(mark, StateHighlighted);
    // The mark sits in the button's top right corner, over its own picture.
    const Size s = mark->size();
    // A 55-point button with a 20-point mark gives 27.5 - 10 - 1 = 16.5. A mark as large as the
    // button gives 0, not a negative shift.
    const double dx = std::max(0.0, button.bounds().width() / 2 - s.width / 2 - 1);
    const double dy = std::max(0.0, button.bounds().height() / 2 - s.height / 2 - 1);
    button.setImageEdgeInsets({-dy, dx, 0, 0});
  } else {
    button.setImage(nullptr, StateNormal);
    button.setImage(nullptr, StateHighlighted);
    button.setImageEdgeInsets({});
  }
  button.setNeedsLayout();
}

uint64_t UIButton_TessaraFeatureButton::status(const Button& button) {
  // Reads back as 1 or 0: a status of 5, say, took the picture off and so returns as 0.
  return button.imageForState(StateNormal) ? 1 : 0;
}
