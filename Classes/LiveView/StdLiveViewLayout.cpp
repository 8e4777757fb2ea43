// The phone live panel's layout side: sub menus sliding over the picture, the HUD types and the
// automatic hiding of the controls, portrait and landscape frames, the status strip over the
// visible picture, the main and tutorial timers and the full stop of the stream.
#include <algorithm>
#include <mutex>

#include "AudioMan.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Core/tessaraLiteAppDelegate.h"
#include "StdLiveView.h"
#include "platform/ui/Application.h"

using platform::Value;
using namespace platform::ui;

namespace {

// This reads the status bar's orientation, not bPortrait. The preset and lullaby panels choose
// their frame and layout from it when they are built.
bool statusBarPortrait() {
  return !isLandscape(Application::shared().statusBarOrientation());
}

// A positive dy moves the view down. The shift is relative to where the view stands now, so each
// move needs an equal one back.
void moveCenter(View& v, double dy) {
  const Point c = v.center();
  v.setCenter({c.x, c.y + dy});
}

}  // namespace

// ---- sub menus ----

void StdLiveView::slideBars(bool down) {
  // Both full screen bars move by their own height from their present place. Every slide down must
  // be paired with one slide up, or the bars drift away from their resting place. Opening a menu
  // makes the first move and both ways of closing it make the second.
  const double sign = down ? 1 : -1;
  if (auto bg = fulltoolBar->toolBarbg()) moveCenter(*bg, sign * bg->bounds().height());
  moveCenter(*fullscrollView, sign * fullscrollView->bounds().height());
}

// Only one menu is open at a time. With none open the new one slides in at once; otherwise the
// opening is handed to the closing of the old menu as its last step. The unnamed flag has no
// effect.
void StdLiveView::addSubMenuView(const std::shared_ptr<FeatureMenuView>& v, bool, bool portrait) {
  if (!v) return;
  std::weak_ptr<View> weak = weak_from_this();
  // The step may run two animations later, so it keeps the new menu alive but holds the panel
  // weakly and gives up if the panel is gone.
  auto open = [weak, v, portrait] {
    auto self = std::static_pointer_cast<StdLiveView>(weak.lock());
    if (!self) return;
    self->addSubview(v);
    // In landscape the picture fills the whole 320 points of height, so the menu lies over it and
    // is made slightly see-through.
    v->setAlpha(portrait ? 1.0 : 0.8);
    self->_actSubMenu = v;
    v->setDelegate(std::static_pointer_cast<StdLiveView>(self));
    if (auto d = self->subMenuAppearenceDelegate.lock()) d->subMenuWillAppear();
    // The bars leave first and the menu rises in the completion. A landscape menu is built at y
    // 320, just under the picture, and is 122 high, so it ends with its top at 198.
    View::animate(
        kSlideTime, [self] { self->slideBars(true); },
        [v](bool) { View::animate(kSlideTime, [v] { moveCenter(*v, -v->bounds().height()); }); });
  };
  if (_actSubMenu) {
    deleteSubMenuView(_actSubMenu, true, portrait, open);
    return;
  }
  open();
}

// Every way of closing ends here. tellDelegate is false when another menu follows at once, so the
// delegate does not hear that the menus are gone between the two.
void StdLiveView::finishClose(const std::shared_ptr<View>& closing, bool tellDelegate) {
  // The caller may pass the open menu itself (closeCurrentSubMenuAnimated): hold it before the
  // reference is cleared below.
  const std::shared_ptr<View> v = closing;
  // These two checks look at _actSubMenu, so they must come before it is cleared. Dropping
  // _lullabyPanelView also matters to showLullabyPlayPanel, which does nothing while that pointer
  // is set.
  if (std::dynamic_pointer_cast<PresetListView>(_actSubMenu)) _presetListView.reset();
  if (std::dynamic_pointer_cast<LullabyPanelView>(_actSubMenu)) _lullabyPanelView.reset();
  if (v == _actSubMenu) _actSubMenu.reset();
  if (v) v->removeFromSuperview();
  if (tellDelegate)
    if (auto d = subMenuAppearenceDelegate.lock()) d->subMenuDidDisappear();
}

// Closing runs the opening backwards: the menu sinks by its height, then the bars come up, then
// finishClose removes it. A call made while another close is still running is ignored, and the
// running one completes the work.
void StdLiveView::deleteSubMenuView(const std::shared_ptr<View>& v, bool animated, bool) {
  if (!v || _isAnimationProcessing) return;
  // Without animation the menu need not be moved, as it is taken out of the panel right away; only
  // the bars have to be put back.
  if (!animated) {
    slideBars(false);
    finishClose(v, true);
    return;
  }
  _isAnimationProcessing = true;
  std::weak_ptr<View> weak = weak_from_this();
  View::animate(
      kSlideTime, [v] { moveCenter(*v, v->bounds().height()); },
      [weak, v](bool) {
        auto self = std::static_pointer_cast<StdLiveView>(weak.lock());
        if (!self) return;
        View::animate(
            kSlideTime, [self] { self->slideBars(false); },
            [weak, v](bool) {
              auto self = std::static_pointer_cast<StdLiveView>(weak.lock());
              if (!self) return;
              self->finishClose(v, true);
              self->_isAnimationProcessing = false;
            });
      });
}

// This overload closes one menu to make room for the next. It always animates, keeps the delegate
// quiet and calls done after the old menu is removed.
void StdLiveView::deleteSubMenuView(const std::shared_ptr<View>& v, bool, bool, std::function<void()> done) {
  if (!v || _isAnimationProcessing) return;
  _isAnimationProcessing = true;
  std::weak_ptr<View> weak = weak_from_this();
  View::animate(
      kSlideTime, [v] { moveCenter(*v, v->bounds().height()); },
      [weak, v, done](bool) {
        auto self = std::static_pointer_cast<StdLiveView>(weak.lock());
        if (!self) return;
        View::animate(
            kSlideTime, [self] { self->slideBars(false); },
            [weak, v, done](bool) {
              auto self = std::static_pointer_cast<StdLiveView>(weak.lock());
              if (!self) return;
              self->finishClose(v, false);
              // The flag is released before done runs, so a close started from there would not be
              // turned away.
              self->_isAnimationProcessing = false;
              if (done) done();
            });
      });
}

// The result says whether a menu was open when asked, not that it is already gone: an animated
// close finishes later.
bool StdLiveView::closeCurrentSubMenuAnimated(bool animated) {
  if (!_actSubMenu) return false;
  deleteSubMenuView(_actSubMenu, animated, bPortrait);
  return true;
}

void StdLiveView::showPresetList() {
  if (_presetListView) {
    _presetListView->removeFromSuperview();
    _presetListView.reset();
  }
  const bool portrait = statusBarPortrait();
  // The panel starts below its final place and addSubMenuView lifts it by its height. In portrait
  // on the short screen the top goes from 416 to 240, exactly under the 240 high picture; on the
  // tall screen it goes from 504 to 328, below the picture's end at 284.
  const Rect frame = portrait ? Rect{0, isTallScreen() ? 504.0 : 416.0, Application::shared().screenSize().width, 176}
                              : Rect{0, 320, bounds().width(), 122};
  auto self = std::static_pointer_cast<StdLiveView>(shared_from_this());
  _presetListView = PresetListView::initWithFrame(frame, _presetDic, portrait, self);
  // A position that has not been reported yet counts as 0 on that axis.
  _presetListView->setCurrentPos({platform::doubleValue(_ptDic.value("CurrentX", Value(0))),
                                  platform::doubleValue(_ptDic.value("CurrentY", Value(0)))});
  addSubMenuView(_presetListView, true, portrait);
}

void StdLiveView::showLullabyPlayPanel() {
  // A panel that already exists is kept as it is; finishClose drops the pointer so that the next
  // call can build a new one.
  if (_lullabyPanelView) return;
  const bool portrait = statusBarPortrait();
  // The portrait lullaby controls need their layout's full height to show the bottom row.
  const Rect frame = portrait ? Rect{0, isTallScreen() ? 504.0 : 416.0, Application::shared().screenSize().width,
                                     kLullabyPortraitHeight}
                              : Rect{0, 320, bounds().width(), 122};
  auto self = std::static_pointer_cast<StdLiveView>(shared_from_this());
  _lullabyPanelView = LullabyPanelView::initWithFrame(frame, portrait, self);
  _lullabyPanelView->setLullabyPanelDelegate(self);
  // The panel is new each time it opens, so the song lists, settings, card status and playing
  // state are all handed over from what this view has kept, before it slides in.
  _lullabyPanelView->setSDCardPlayList(_arLullabySDCardList);
  _lullabyPanelView->setLullabyConfig(_lullabyConfig, _arLullabyList);
  _lullabyPanelView->setSdcardStatus(_camSDcardStatus);
  _lullabyPanelView->setIsPlayingMusic(_camIsPlayingMusic);
  _lullabyPanelView->setIsSupportSDCard(hasModelFeature("SDCARD"));
  addSubMenuView(_lullabyPanelView, true, portrait);
}

// ---- automatic hiding and HUD types ----

void StdLiveView::resetAutomaticallyHideTimer() {
  // The lock is static, so all panels share it. It keeps the stopping of the old timer and the
  // storing of the new one together.
  static std::mutex lock;
  std::lock_guard guard(lock);
  if (_timerHideComponent && _timerHideComponent->isValid()) _timerHideComponent->invalidate();
  // Each call starts the wait afresh, which is why the lullaby handlers call this on user actions.
  // While a picture command is pending, _isPTZOperating selects the other waiting time.
  _timerHideComponent = after(_isPTZOperating ? kHideTimePTZ : kHideTime, [](StdLiveView& v) {
    v._timerHideComponent.reset();
    v.hideUIComponentAboveLiveView();
  });
}

void StdLiveView::hideUIComponentAboveLiveView() {
  const bool pt = hasDeviceFeature("PTZ");
  // In portrait the bars stay; only the pan/tilt controls are withdrawn, and not while the
  // information overlay is showing.
  if (bPortrait) {
    if (pt && infoview->isHidden() && _currLayoutHudType == kHudPanTilt) setLiveViewHudType(kHudPicture);
    return;
  }
  closeCurrentSubMenuAnimated(false);
  if (pt) {
    // With the information overlay up, setLiveViewHudType has already stored the type shown before
    // it. Storing again here would replace, say, kHudPanTilt with kHudInfo.
    if (infoview->isHidden()) _lastTimePTUIStatus = _currLayoutHudType;
    // For a camera without pan/tilt, the first expiry with the bars hidden brings them up instead
    // of hiding them. isFirstTime is used up by that, so later expiries go to the plain picture.
    setLiveViewHudType(kHudPicture);
  } else if (fulltoolBar->isHidden() && isFirstTime) {
    isFirstTime = false;
    showFullScreenBars();
  } else {
    setLiveViewHudType(kHudPicture);
  }
}

void StdLiveView::setLiveViewHudType(uint64_t t) {
  // Other values are only recorded; no view changes for them.
  if (t != kHudPicture && t != kHudInfo && t != kHudPanTilt) {
    _currLayoutHudType = t;
    return;
  }
  // This has to read the old type before the last line of the method overwrites it.
  if (t == kHudInfo) _lastTimePTUIStatus = _currLayoutHudType;
  infoview->setHidden(t != kHudInfo);
  for (auto& bar : {stdscrollView, fullscrollView})
    if (bar->infoButton) bar->infoButton->setSelected(t == kHudInfo);
  stdtoolBar->updatePTZUIwithMode(ptMode, t == kHudPanTilt);
  fulltoolBar->updatePTZUIwithMode(ptMode, t == kHudPanTilt);
  // Only landscape bars come and go with the type. For the information overlay they are left as
  // they were.
  if (!bPortrait && t != kHudInfo) {
    const bool show = t == kHudPanTilt;
    _fullscrollView->setHidden(!show);
    fulltoolBar->setHidden(!show);
    // In the last minute of the count-down its label and the full screen question button follow
    // the bars, while the portrait bar's question button does the opposite.
    if (countdownsec <= 60) {
      countDownLabel->setHidden(!show);
      if (stdtoolBar->qnaButton) stdtoolBar->qnaButton->setHidden(show);
      if (fulltoolBar->qnaButton) fulltoolBar->qnaButton->setHidden(!show);
    }
  }
  _currLayoutHudType = t;
}

// The strip is hidden for the plain picture. For kHudInfo the device's stored setting decides, and
// it is shown when there is no hub to ask. Other types leave it alone.
void StdLiveView::setLiveViewIndicatorType(uint64_t type) {
  if (type == kHudInfo) {
    auto hub = TessaraGlobalHandler::sharedInstance();
    indicatorview->setHidden(!(hub ? hub->getDeviceUserDefaultKey(_mac, "status_indicator") : true));
  } else if (type == kHudPicture) {
    indicatorview->setHidden(true);
  }
}

// The argument goes straight to setHidden: true takes the cover away, as disconnAllFired does.
void StdLiveView::setConnectingViewVisible(bool hidden) {
  connectingview->setHidden(hidden);
}

// ---- rotation and frames ----

void StdLiveView::resizeLeftFired() {
  resizeHorizenFired();
}

void StdLiveView::resizeRightFired() {
  resizeHorizenFired();
}

void StdLiveView::resizeHorizenFired() {
  // The orientation is set first because scaleFrame, adjustStatusIndicator and the HUD code all
  // read bPortrait.
  bPortrait = false;
  // The menu is closed without animation, since its frame was computed for the orientation being
  // left.
  closeCurrentSubMenuAnimated(false);
  stdtoolBar->setHidden(true);
  _scrollView->setHidden(true);
  fulltoolBar->setHidden(true);
  _fullscrollView->setHidden(true);
  // The label moves with every turn: a count-down that reaches its last minute after the turn
  // must not stay where the other orientation had it (off screen).
  if (countdownsec <= 60) countDownLabel->setHidden(true);
  countDownLabel->setFrame(Rect{isTallScreen() ? 52.0 : 8.0, 217, 130, 18});
  after(0.3, [](StdLiveView& v) { v.hideCountdownInfo(); });
  // The frames come first: adjustStatusIndicator measures the camera view that scaleFrame has just
  // resized.
  scaleFrame();
  adjustStatusIndicator();
  resetAutomaticallyHideTimer();
}

void StdLiveView::resizePortraitFired() {
  // The mirror of resizeHorizenFired: same order of steps, but the portrait bars are shown at once
  // and the full screen ones hidden.
  bPortrait = true;
  closeCurrentSubMenuAnimated(false);
  stdtoolBar->setHidden(false);
  _scrollView->setHidden(false);
  fulltoolBar->setHidden(true);
  _fullscrollView->setHidden(true);
  if (countdownsec <= 60) countDownLabel->setHidden(true);
  countDownLabel->setFrame(Rect{8, isTallScreen() ? 340.0 : 252.0, 130, 18});
  after(0.3, [](StdLiveView& v) { v.hideCountdownInfo(); });
  scaleFrame();
  adjustStatusIndicator();
  resetAutomaticallyHideTimer();
}

void StdLiveView::scaleFrame() {
  if (bPortrait) {
    const Rect f{0, isTallScreen() ? 44.0 : 0.0, 320, 240};
    _liveScrollView->setFrame(f);
    // A zoom left from the other orientation is undone before the content gets its new size.
    _liveScrollView->setZoomScale(1.0);
    _liveScrollView->setContentSize({320, 240});
    cameraLiveView->setFrame({0, 0, 320, 240});
    connectingview->setFrame(cameraLiveView->frame());
    // The frame is 82 wide, so half the width less 41 centres it: 160 - 41 = 119.
    _recordingIndicatorFrame->setFrame({cameraLiveView->frame().width() * 0.5 - 41, 0, 82, 13});
  } else {
    const double H = screenHeight();
    _liveScrollView->setFrame({0, 0, H, 320});
    _liveScrollView->setZoomScale(1.0);
    _liveScrollView->setContentSize({H, 320});
    cameraLiveView->setFrame({0, 0, H, 320});
    connectingview->setFrame(cameraLiveView->frame());
    // For H = 568 this gives x 478 and a right edge at 560, 8 points from the screen's edge.
    _recordingIndicatorFrame->setFrame({H - 90, 10, 82, 13});
  }
  connectingview->updateFrame();
  infoview->setFrame(_liveScrollView->frame());
}

// The strip is placed against the visible picture, not the view around it. The picture is fitted
// whole into the view, so empty margins may remain at the sides or above and below, and those are
// added to the offsets.
void StdLiveView::adjustStatusIndicator() {
  auto image = cameraLiveView->image();
  if (!image || !hasModelFeature("STATUS")) return;
  const double W = cameraLiveView->frame().width(), V = cameraLiveView->frame().height();
  const double w = image->size().width, h = image->size().height;
  // An empty image would make the divisions below meaningless.
  if (w <= 0 || h <= 0) return;
  const float s = std::min(static_cast<float>(W / w), static_cast<float>(V / h));
  // A 640 x 480 image in a 568 x 320 view has s = 0.667 and a visible width of about 427, leaving
  // 70.7 on each side. The strip then starts at -82.7 and, being 568 wide, ends at 485.3, which is
  // 12 points inside the picture's right edge. In a 320 x 240 view the margins are 0 and it ends
  // at 308.
  indicatorview->setFrame({-12 - (W - s * w) / 2, (V - s * h) / 2 + 12, W, 25});
  indicatorview->reArrangeIndicator(bPortrait);
}

// ---- timers ----

void StdLiveView::startMainTimer() {
  // A second start does not prolong the wait. stopMainTimer clears the pointer, which makes a new
  // start possible.
  if (mainTimer) return;
  mainTimer = after(kMainTimeout, [](StdLiveView& v) { v.mainTimeout(); });
}

void StdLiveView::stopMainTimer() {
  if (mainTimer) mainTimer->invalidate();
  mainTimer.reset();
}

void StdLiveView::startPTTutorialTimer() {
  if (_ptTutorialTimer) return;
  // Running out and being stopped by hand take the same path, so the tutorial views go away either
  // way.
  _ptTutorialTimer = after(kTutorialTime, [](StdLiveView& v) { v.stopPTTutorialTimer(); });
}

void StdLiveView::stopPTTutorialTimer() {
  // The timer, image and view are checked one by one, so this may be called when only some or none
  // of them exist.
  if (_ptTutorialTimer) {
    _ptTutorialTimer->invalidate();
    _ptTutorialTimer.reset();
  }
  if (_ptTutorialImg) {
    _ptTutorialImg->removeFromSuperview();
    _ptTutorialImg.reset();
  }
  if (_ptTutorialView) {
    _ptTutorialView->removeFromSuperview();
    _ptTutorialView.reset();
  }
}

// ---- full stop ----

void StdLiveView::disconnAllFired() {
  // The calls below reach the app delegate and the host, which may let go of the panel; this
  // reference keeps it alive until the method ends.
  auto keep = shared_from_this();
  AudioMan::stopLiveAudio(true);
  setConnectingViewVisible(true);
  if (auto app = tessaraLiteAppDelegate::sharedAppDelegate()) app->didStopNetworking();
  cameraLiveView->setImage(nullptr);
  stopMainTimer();
  auto hub = TessaraGlobalHandler::sharedInstance();
  // A record without a group streams a camera's video as well: stopping must reach it.
  if (_deviceGroupType == "CAMERA" || _deviceGroupType.empty()) {
    if (hub) {
      hub->camStopVideo(cameraType(), deviceKey(), nullptr);
      hub->camStopAudio(cameraType(), deviceKey());
    }
    // The portrait bar's button is asked first and the full screen one only if that is missing. A
    // tag of 1 is what makes talkieOver run.
    auto talk = stdscrollView->talkButton ? stdscrollView->talkButton : fullscrollView->talkButton;
    if (talk && talk->tag() == 1) talkieOver();
  } else if (_deviceGroupType == "NVR") {
    // A recorder's channel is addressed by the Camera-ID from the device record, and only its
    // video is stopped.
    if (hub) hub->camStopVideo(3, _korvono, tempdevdic.value("Camera-ID", Value()));
  }
  if (infotimer) {
    infotimer->invalidate();
    infotimer.reset();
    infoview->resetLabel();
  }
  infoview->setHidden(true);
  fulltoolBar->setHidden(true);
  countDownLabel->setHidden(true);
  _fullscrollView->setHidden(true);
  if (stdtoolBar->qnaButton) stdtoolBar->qnaButton->setHidden(true);
  if (fulltoolBar->qnaButton) fulltoolBar->qnaButton->setHidden(true);
  enableToolBarPTZ(false);
  tunnelConnType = 0;
  stopPTTutorialTimer();
  updateButtonMute(false, false);
  // The host is told last, when the streams, timers and bars have been dealt with.
  if (auto h = host.lock()) h->panelDidStopAll();
}
