/*
 * Lays out one panel in either of two forms, a row of buttons copied from prototypes or a single
 * slider. The factories only store settings; the views are made in viewDidLoad, and the two update
 * functions load the view first so that there is something to lay out again. setViewFrame works
 * out the sizes that the layout steps read, so it has to run before them. The selected tag in
 * state_ and the number in theSliderValue outlive the controls and are applied to them when they
 * are built.
 */
#include "SubMenuIconViewController.h"

#include <algorithm>
#include <cmath>

#include "Classes/Utility/NotificationCenterHandler.h"
#include "platform/ui/Application.h"

using namespace platform::ui;

namespace {
constexpr double kFullScreenOpacity = 0.8;
}  // namespace

std::shared_ptr<SubMenuIconViewController> SubMenuIconViewController::initwithBtnArray(Buttons prototypes,
                                                                                       bool fullScreen) {
  // The object must be owned by a shared_ptr, because the layout functions call shared_from_this.
  auto c = std::make_shared<SubMenuIconViewController>();
  c->fullScreen_ = fullScreen;
  c->buttonArray_ = std::move(prototypes);
  c->isSliderController_ = false;
  return c;
}

std::shared_ptr<SubMenuIconViewController> SubMenuIconViewController::initSliderControlWithMaxImg(ImagePtr imgMax,
                                                                                                  ImagePtr imgMin,
                                                                                                  bool fullScreen,
                                                                                                  int64_t initVal) {
  auto c = std::make_shared<SubMenuIconViewController>();
  c->fullScreen_ = fullScreen;
  c->isSliderController_ = true;
  c->imgMax_ = std::move(imgMax);
  c->imgMin_ = std::move(imgMin);
  c->theSliderValue = initVal;
  return c;
}

// Sets the panel's frame and the button size from the device and fullScreen_. On a 320 by 568
// phone, full screen gives a 568 by 82 panel at y 320, just below the bottom edge in landscape;
// otherwise it is 320 by 65 at y 504.
void SubMenuIconViewController::setViewFrame() {
  auto& app = Application::shared();
  // The screen's sides: the portrait size is short by long, whatever the orientation shows.
  const Size screen = app.screenSize();
  const auto L = static_cast<int64_t>(std::max(screen.width, screen.height));
  const auto S = static_cast<int64_t>(std::min(screen.width, screen.height));
  const bool tall = L == 568;  // the taller phone screen
  if (app.isPad()) {
    iconWidth_ = iconHeight_ = 60;
    if (fullScreen_) {
      viewWidth_ = L;
      viewHeight_ = 160;
      yOffset_ = app.systemVersion() >= 7 ? 768 : 748;
    } else {
      viewWidth_ = 703;
      viewHeight_ = 176;
      yOffset_ = 703;
    }
    if (tall) yOffset_ += 88;
  } else {
    iconWidth_ = 64;
    iconHeight_ = 50;
    if (fullScreen_) {
      viewWidth_ = L;
      viewHeight_ = 82;
      yOffset_ = S;
    } else {
      viewWidth_ = S;
      viewHeight_ = 65;
      yOffset_ = tall ? 504 : 416;
    }
  }
  view()->setFrame(
      {0, static_cast<double>(yOffset_), static_cast<double>(viewWidth_), static_cast<double>(viewHeight_)});
}

void SubMenuIconViewController::viewDidLoad() {
  // The frame comes first because aniView_ is created with it.
  setViewFrame();
  if (!aniView_) {
    const bool portrait = isPad() ? true : !fullScreen_;
    aniView_ = FeatureMenuView::initWithFrame(view()->frame(), portrait, {});
  }
  // From here on view() is aniView_ itself, so later calls of setViewFrame move and resize the
  // menu directly.
  setView(aniView_);
  if (isSliderController_) {
    setSliderLayoutandAction();
  } else {
    setButtonLayoutandAction();
    // A choice set before the view was loaded had no buttons to mark; it was only kept in state_
    // and is shown now.
    setDefaultValue(state_);
  }
}

void SubMenuIconViewController::viewWillAppear(bool) {
  // setSliderDefaultValue changes only the stored number, so this is where a new default reaches
  // an existing slider.
  if (isSliderController_ && slider_) slider_->setValue(static_cast<double>(theSliderValue));
}

void SubMenuIconViewController::setButtonLayoutandAction() {
  const auto n = static_cast<int64_t>(buttonArray_.size());
  // Signed: a row wider than the view starts left of it.
  iconXOffset_ = (viewWidth_ - n * iconWidth_) / 2;
  // Integer division drops halves: on a phone the buttons start at y 33 in full screen, (82 + 34 -
  // 50) / 2, and at 7 otherwise, (65 - 50) / 2. Across, four 64-point buttons in 320 points start
  // at x 32, and six start at -32.
  iconYOffset_ = fullScreen_ ? (viewHeight_ + 34 - iconHeight_) / 2 : (viewHeight_ - iconHeight_) / 2;
  // The button keeps its action, and this controller keeps the button through aniView_. A strong
  // pointer in the action would close that circle and the controller would never be freed.
  std::weak_ptr<SubMenuIconViewController> weak =
      std::static_pointer_cast<SubMenuIconViewController>(shared_from_this());
  int64_t i = 0;
  for (const auto& p : buttonArray_) {
    if (!p) continue;
    // A new button is made rather than showing the prototype, so the objects in buttonArray_ stay
    // out of the view tree and are only read.
    auto b = Button::buttonWithType(ButtonType::Custom);
    b->setFrame({static_cast<double>(iconXOffset_ + i * iconWidth_), static_cast<double>(iconYOffset_),
                 static_cast<double>(iconWidth_), static_cast<double>(iconHeight_)});
    b->setBackgroundImage(p->backgroundImageForState(StateNormal), StateNormal);
    b->setBackgroundImage(p->backgroundImageForState(StateSelected), StateSelected);
    for (const auto& ta : p->targetActions())
      if (ta.events & TouchUpInside) b->addTarget(ta.target, ta.action, TouchUpInside, ta.selector);
    // Added beside the copied actions: those post the choice, this one moves the selection to the
    // tapped button.
    b->addTarget(
        this,
        [weak](Control& c) {
          if (auto self = weak.lock()) self->updateButtonStatus(c);
        },
        TouchUpInside, "updateButtonStatus:");
    b->setTag(p->tag());
    b->setTestId(p->testId());
    aniView_->addSubview(b);
    ++i;
  }
}

// Reads the view tree, not buttonArray_, which holds the prototypes. The result is a separate
// list, so removeShownButtons can take buttons out of the tree while looping over it.
SubMenuIconViewController::Buttons SubMenuIconViewController::shownButtons() const {
  Buttons out;
  if (!aniView_) return out;
  for (const auto& v : aniView_->subviews())
    if (auto b = std::dynamic_pointer_cast<Button>(v)) out.push_back(b);
  return out;
}

void SubMenuIconViewController::removeShownButtons() {
  for (const auto& b : shownButtons()) b->removeFromSuperview();
}

void SubMenuIconViewController::updateButtonStatus(Control& button) {
  setDefaultValue(button.tag());
}

void SubMenuIconViewController::setDefaultValue(int64_t value) {
  // The value is kept even when no shown button has it, so a later updateLayout can select it once
  // a matching button is offered.
  state_ = value;
  for (const auto& b : shownButtons()) b->setSelected(b->tag() == value);
}

void SubMenuIconViewController::updateLayout(Buttons prototypes, bool fullScreen) {
  view();  // loaded first, so the old buttons are there to go
  fullScreen_ = fullScreen;
  setViewFrame();
  view()->setAlpha(fullScreen ? kFullScreenOpacity : 1.0);
  // The old row has to go before the new one is added, since shownButtons could not tell the two
  // apart.
  removeShownButtons();
  buttonArray_ = std::move(prototypes);
  setButtonLayoutandAction();
  setDefaultValue(state_);
}

void SubMenuIconViewController::setSliderLayoutandAction() {
  slider_ = make<Slider>(Rect{0, 0, kSliderWidth, kSliderHeight});
  // On a 320 by 65 panel the centre is (160, 32.5), so the 252-point slider runs from x 34 to 286.
  slider_->setCenter({view()->frame().width() / 2, view()->frame().height() / 2});
  slider_->setTestId("subMenuSlider");
  std::weak_ptr<SubMenuIconViewController> weak =
      std::static_pointer_cast<SubMenuIconViewController>(shared_from_this());
  slider_->addTarget(
      this,
      [weak](Control& c) {
        if (auto self = weak.lock()) self->sliderValueChanged(c);
      },
      ValueChanged, "sliderValueChanged:withEvent:");
  if (imgMin_) slider_->setMinimumValueImage(imgMin_);
  if (imgMax_) slider_->setMaximumValueImage(imgMax_);
  // The range is set before the value, so that the value is placed on a scale of 0 to 100.
  slider_->setMaximumValue(100);
  slider_->setMinimumValue(0);
  slider_->setMinimumTrackTintColor(Color::white());
  slider_->setValue(static_cast<double>(theSliderValue));
  aniView_->addSubview(slider_);
}

void SubMenuIconViewController::updateLayoutWithFullScreen(bool fullScreen) {
  view();
  fullScreen_ = fullScreen;
  setViewFrame();
  view()->setAlpha(fullScreen ? kFullScreenOpacity : 1.0);
  // A button menu has no slider and stops here, with its frame and opacity already changed.
  if (!slider_) return;
  const double w = view()->frame().width(), h = view()->frame().height();
  if (fullScreen) {
    // For a slider, iconYOffset_ holds the centre, not a top edge. An 82-point panel with a
    // 33-point slider gives 41 + 16 = 57, below the middle.
    iconYOffset_ = viewHeight_ / 2 + static_cast<int64_t>(slider_->frame().height() * 0.5);
    slider_->setCenter({w * 0.5, static_cast<double>(iconYOffset_)});
  } else {
    slider_->setCenter({w * 0.5, h * 0.5});
  }
}

void SubMenuIconViewController::sliderValueChanged(Control& control) {
  auto* s = dynamic_cast<Slider*>(&control);
  // Value changes during the drag are dropped, so listeners get the final value instead of a
  // stream of them.
  if (!s || control.touchPhase() != TouchPhase::Ended) return;
  // tag_ starts at 0, so a slider menu reports nothing, and does not store the new value either,
  // until setTag has given it one of these two.
  if (tag_ != kBrightnessSlider && tag_ != kCameraSpeakerSlider) return;
  // Cuts the fraction off, so 57.9 is stored and posted as 57. viewWillAppear later puts the
  // slider back at this whole number.
  theSliderValue = static_cast<int64_t>(std::trunc(s->value()));
  NotificationCenterHandler::sharedInstance().postNotificationName(
      tag_ == kBrightnessSlider ? kHandleBrightnessChangeNotification : kHandleCamSpeakerChangeNotification,
      theSliderValue);
}

void SubMenuIconViewController::menuTouchesEnded(const Touches&) {
  NotificationCenterHandler::sharedInstance().postNotificationName(kHandleButtonFadeOutNotification);
}
