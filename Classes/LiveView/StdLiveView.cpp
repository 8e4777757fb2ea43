// The phone live panel: construction, zoom, swipe pan/tilt, taps, reconnect, the information tick,
// the main timer, alert answers and tunnel failures.
#include "StdLiveView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "AudioMan.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Core/tessaraLiteAppDelegate.h"
#include "Classes/Utility/NSStringCategories.h"
#include "Classes/Utility/NotificationCenterHandler.h"
#include "Classes/Utility/myGoogleAnalyticsWrapper.h"
#include "Classes/Utility/myUIString.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"

using platform::Value;
using namespace platform::ui;

namespace {

// A value that is not an array gives an empty list and entries that are not strings are skipped,
// so a malformed camera record merely lacks features instead of failing the build of the panel.
std::vector<std::string> featureList(const Value& v) {
  std::vector<std::string> out;
  if (!v.is_array()) return out;
  for (const auto& e : v)
    if (e.is_string()) out.push_back(e.get<std::string>());
  return out;
}

// fmt must hold exactly one %ld to match the long argument. Text beyond 63 characters is cut off,
// not written past the buffer.
std::string format(const char* fmt, long value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, value);
  return buf;
}

std::string oneDecimal(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

int64_t relayBudget() {
  auto hub = TessaraGlobalHandler::sharedInstance();
  const int64_t budget = hub ? static_cast<int64_t>(hub->uiRelayCountdown()) : 0;
  // Without a hub the budget reads as 0 and is raised to the minimum, so the countdown cannot
  // begin at zero or below it.
  return budget > StdLiveView::kMinRelayBudget ? budget : StdLiveView::kMinRelayBudget;
}

}  // namespace

// Runs f once after the delay, and skips it if the panel has gone by then, since the timer holds
// only a weak pointer. The caller keeps the returned timer if it may need to cancel it.
std::shared_ptr<platform::Timer> StdLiveView::after(double seconds, std::function<void(StdLiveView&)> f) {
  std::weak_ptr<View> weak = weak_from_this();
  return platform::Timer::scheduled(
      seconds, false,
      [weak, f](platform::Timer&) {
        if (auto self = std::static_pointer_cast<StdLiveView>(weak.lock())) f(*self);
      },
      weak_from_this());
}

StdLiveView::StdLiveView(Rect frame) : View(frame) {}

StdLiveView::~StdLiveView() {
  platform::media::disposeSystemSound(soundID);
  // Timers can be held outside the panel, so dropping the members alone might leave them
  // scheduled; each one still set is invalidated first.
  for (auto* t : {&_timerHideComponent, &infotimer, &mainTimer, &_ptTutorialTimer, &ptzAnswerTimer_})
    if (*t) (*t)->invalidate();
}

double StdLiveView::screenHeight() {
  auto& app = Application::shared();
  const Size s = app.screenSize();
  // The screen's long side, whichever way the status bar turns it.
  return std::max(s.width, s.height);
}

bool StdLiveView::hasDeviceFeature(const std::string& name) const {
  return std::find(_deviceFeatureArray.begin(), _deviceFeatureArray.end(), name) != _deviceFeatureArray.end();
}

bool StdLiveView::hasModelFeature(const std::string& name) const {
  return std::find(_featureArray.begin(), _featureArray.end(), name) != _featureArray.end();
}

// Construction takes two steps because build uses weak_from_this and shared_from_this, which work
// only once a shared_ptr owns the panel. The constructor alone leaves the subviews unset, so
// panels are to be made through this method.
std::shared_ptr<StdLiveView> StdLiveView::initWithFrame(Rect frame, const Value& device, bool isLocalDevice) {
  auto panel = std::make_shared<StdLiveView>(frame);
  panel->build(device, isLocalDevice);
  return panel;
}

void StdLiveView::build(const Value& device, bool isLocalDevice) {
  auto hub = TessaraGlobalHandler::sharedInstance();
  const bool tall = isTallScreen();
  const double H = screenHeight();
  // The gesture actions below are stored in objects the panel owns. Capturing a strong pointer
  // would form a cycle and the panel would never be released, so they lock this weak one on each
  // call.
  std::weak_ptr<View> weakSelf = weak_from_this();
  auto self = [weakSelf] { return std::static_pointer_cast<StdLiveView>(weakSelf.lock()); };

  tunnelConnType = 0;
  _bIsFirstFrameArrived = false;
  _isLocalDevice = isLocalDevice;
  _isAnimationProcessing = false;
  isFirstTime = true;

  // Anything but an object becomes an empty one, so the lookups below find missing keys instead of
  // meeting a wrong type.
  tempdevdic = device.is_object() ? device : Value::object();
  // For a local camera _korvono is left unset; _mac is read for both kinds.
  if (!isLocalDevice) _korvono = platform::stringValue(tempdevdic, "korvono");
  _mac = platform::stringValue(tempdevdic, "mac");
  _featureArray = featureList(tempdevdic.value("feature", Value()));
  _deviceFeatureArray = featureList(tempdevdic.value("device_feature", Value()));
  _deviceGroupType = platform::stringValue(tempdevdic, "group");

  soundID = platform::media::createSystemSound("camera", "wav");

  cameraLiveView = std::make_shared<ImageView>(Rect{0, 0, 320, 240});
  cameraLiveView->setBackgroundColor(Color::clear());
  cameraLiveView->setContentMode(ContentMode::ScaleAspectFit);
  cameraLiveView->setTestId("live-picture");
  _liveScrollView = std::make_shared<ScrollView>(Rect{0, tall ? 44.0 : 0.0, 320, 240});
  _liveScrollView->setClipsToBounds(true);
  _liveScrollView->setMinimumZoomScale(1.0);
  _liveScrollView->setMaximumZoomScale(4.0);
  _liveScrollView->setScrollDelegate(std::static_pointer_cast<StdLiveView>(shared_from_this()));
  _liveScrollView->setScrollEnabled(true);
  _liveScrollView->setTestId("live-scroll");
  _liveScrollView->addSubview(cameraLiveView);
  _liveScrollView->setContentSize(cameraLiveView->frame().size);

  auto tapAction = [self](GestureRecognizer& g) {
    if (auto s = self()) s->singleTapGestureCaptured(g);
  };
  singleTap_ = std::make_shared<TapGestureRecognizer>();
  singleTap_->addTarget(this, tapAction);
  doubleTap_ = std::make_shared<TapGestureRecognizer>();
  doubleTap_->setNumberOfTapsRequired(2);
  doubleTap_->addTarget(this, [self](GestureRecognizer& g) {
    if (auto s = self()) s->doubleTapGestureCaptured(g);
  });
  // The single tap waits until the double tap has failed. Otherwise the first touch of a double
  // tap would already switch the layout before the zoom is reset.
  singleTap_->requireGestureRecognizerToFail(doubleTap_);
  _liveScrollView->addGestureRecognizer(singleTap_);
  _liveScrollView->addGestureRecognizer(doubleTap_);

  connectingview = ConnectingView::initWithFrame(cameraLiveView->frame());
  _liveScrollView->addSubview(connectingview);
  addSubview(_liveScrollView);
  setConnectingViewVisible(false);

  // The overlay lies on the picture (its box in the picture's top left corner), and its backing is
  // dark enough to read over a bright scene.
  infoview = InfoView::initWithFrame(_liveScrollView->frame());
  if (infoview->infoBackground) infoview->infoBackground->setAlpha(0.7);
  addSubview(infoview);
  infoview->setHidden(true);
  infoview->firstUpdateName(platform::stringValue(tempdevdic, "name"), platform::stringValue(tempdevdic, "model"),
                            platform::stringValue(tempdevdic, "korvono"));

  bMute = platform::UserDefaults::standard().boolForKey("mute");
  bPortrait = true;
  bHDenable = false;
  _isPTZOperating = false;
  b2WayProtect = true;
  // -1 stands for a status not yet known. do2WAYClick tests for 0 alone, so the start value does
  // not make it claim that talk is disabled.
  bSpeakerStatus = -1;

  const bool withPT = hasDeviceFeature("PTZ");
  // Gives each view its own recognizer, as a recognizer belongs to one view at a time. All of them
  // lead to singleTapGestureCaptured, which learns from the recognizer which view was touched.
  auto addTap = [&](const std::shared_ptr<View>& v) {
    auto tap = std::make_shared<TapGestureRecognizer>();
    tap->addTarget(this, tapAction);
    v->addGestureRecognizer(tap);
  };
  stdtoolBar = LiveViewToolBar::initWithFrame(Rect{0, tall ? 328.0 : 240.0, 320, 176}, withPT, false);
  stdtoolBar->setAutoresizingMask(FlexibleLeftMargin | FlexibleWidth | FlexibleTopMargin | FlexibleHeight);
  addTap(stdtoolBar);
  addSubview(stdtoolBar);
  fulltoolBar = LiveViewToolBar::initWithFrame(Rect{0, 239, H, 83}, withPT, true);
  fulltoolBar->setAutoresizingMask(FlexibleLeftMargin | FlexibleWidth | FlexibleTopMargin | FlexibleHeight);
  addTap(fulltoolBar);
  addSubview(fulltoolBar);
  fulltoolBar->setHidden(true);

  // The relay help buttons keep their 30-point icon inside a 44-point touch area.
  for (auto& bar : {stdtoolBar, fulltoolBar})
    if (auto qna = bar->qnaButton) {
      // For example, an icon frame at (100, 10) of 30 by 30 becomes (97, 3) of 44 by 44. Growing
      // it evenly would have put the left edge at 93.
      const Rect f = qna->frame();
      qna->setImage(Image::named("liveview_control_timeout_icon"));
      qna->setBackgroundImage(nullptr);
      // Four points further right: the count-down label ends where the icon began.
      qna->setFrame(Rect{f.x() - 3, f.y() - 7, f.width() + 14, f.height() + 14});
    }
  ptMode = static_cast<int32_t>(TessaraGlobalHandler::getPTUImode());
  stdtoolBar->updatePTZUIwithMode(ptMode, false);
  fulltoolBar->updatePTZUIwithMode(ptMode, false);

  // The indicator is centred on the picture: 320 / 2 - 46 puts its left edge at 114. Its 92 points
  // hold two labels of 45 with a gap of 2.
  _recordingIndicatorFrame = std::make_shared<View>(Rect{cameraLiveView->frame().width() / 2 - 46, 0, 92, 13});
  _recordingLabel = std::make_shared<Label>(Rect{0, 0, 45, 13});
  _recordingLabel->setText("● REC");
  _recordingLabel->setFont(Font::systemFont(13));
  _recordingLabel->setTextColor(Color::red());
  _recordingTime = std::make_shared<Label>(Rect{47, 0, 45, 13});
  _recordingTime->setText("0:00");
  _recordingTime->setFont(Font::systemFont(13));
  _recordingTime->setTextColor(Color::white());
  _recordingIndicatorFrame->addSubview(_recordingLabel);
  _recordingIndicatorFrame->addSubview(_recordingTime);
  _recordingIndicatorFrame->setHidden(true);
  addSubview(_recordingIndicatorFrame);

  const Value feature = Value(_featureArray), deviceFeature = Value(_deviceFeatureArray);
  _scrollView = std::make_shared<ScrollView>(Rect{0, tall ? 372.0 : 284.0, 320, 142});
  _scrollView->setShowsHorizontalScrollIndicator(false);
  _scrollView->setShowsVerticalScrollIndicator(false);
  _scrollView->setScrollsToTop(false);
  stdscrollView = LiveViewScrollView::initWithFrame(Rect{0, 0, 640, 142}, feature, deviceFeature, _isLocalDevice,
                                                    false, _deviceGroupType);
  _scrollView->addSubview(stdscrollView);
  // The bar is created 640 wide and then tells its real width. Scroll content and bar frame both
  // take that width, so scrolling ends where the bar ends.
  _scrollView->setContentSize(Size{stdscrollView->getFrameWidth(), _scrollView->frame().height()});
  {
    Rect f = stdscrollView->frame();
    f.size.width = stdscrollView->getFrameWidth();
    stdscrollView->setFrame(f);
  }
  addSubview(_scrollView);
  addTap(_scrollView);

  const double L = tall ? 568 : 480;
  // 236 + 84 = 320, so the strip ends at the bottom edge of a screen 320 points high in landscape.
  _fullscrollView = std::make_shared<ScrollView>(Rect{0, 236, L, 84});
  _fullscrollView->setShowsHorizontalScrollIndicator(false);
  _fullscrollView->setShowsVerticalScrollIndicator(false);
  _fullscrollView->setScrollsToTop(false);
  fullscrollView = LiveViewScrollView::initWithFrame(Rect{0, 0, 2 * L, 142}, feature, deviceFeature, _isLocalDevice,
                                                     true, _deviceGroupType);
  _fullscrollView->addSubview(fullscrollView);
  _fullscrollView->setContentSize(Size{fullscrollView->getFrameWidth(), 84});
  addSubview(_fullscrollView);
  _fullscrollView->setHidden(true);

  // Set before the label is made, because the label's first text shows this number.
  countdownsec = relayBudget();

  countDownLabel = std::make_shared<Label>(Rect{8, tall ? 340.0 : 252.0, 130, 18});
  countDownLabel->setFont(Font::boldSystemFont(15));
  // "Timeout: 60 secs" is wider than the label at 15 points: the text shrinks to fit.
  countDownLabel->setAdjustsFontSizeToFitWidth(true);
  countDownLabel->setMinimumScaleFactor(0.7);
  countDownLabel->setTextAlignment(TextAlignment::Center);
  countDownLabel->setTextColor(Color::white());
  // A dark backing keeps the count-down legible over any picture.
  countDownLabel->setBackgroundColor(Color::rgba(0, 0, 0, 0.6));
  countDownLabel->setText(format("Timeout: %ld secs", static_cast<long>(countdownsec)));
  addSubview(countDownLabel);
  countDownLabel->setHidden(true);

  updateButtonMute(false, false);
  infoview->setAudioStreamStatus(InfoView::AudioWaiting);

  indicatorview = indicatorView::initWithFrame(Rect{0, 0, cameraLiveView->frame().width(), 25});
  cameraLiveView->addSubview(indicatorview);
  indicatorview->setHidden(true);
  indicatorStatusDict = Value::object();

  if (withPT) showPTTutorialIfDue();

  if (hasDeviceFeature("LULLABY")) _lullabyConfig = TessaraGlobalHandler::loadDeviceLullabyConfigByMac(_mac);

  // The main timer also starts when the record says nothing about the firmware. Any fw_uptodate
  // value other than "1" holds it back.
  if (!tempdevdic.contains("fw_uptodate") || platform::stringValue(tempdevdic, "fw_uptodate") == "1") startMainTimer();

  if (hasDeviceFeature("PRIVACY")) {
    // The cover is a subview of the picture, so it scales and moves with the picture when the user
    // zooms.
    _privacyView = PrivacyView::initWithFrame(cameraLiveView->frame());
    cameraLiveView->addSubview(_privacyView);
    _privacyView->setHidden(true);
  }

  _currLayoutHudType = kHudPicture;
  _lastTimePTUIStatus = kHudPicture;
  (void)hub;
}

// Shows the tutorial at most three times per camera: the stored count is 0, 1 and 2 on the
// showings, and at 3 the method returns early. The count is kept under the filtered MAC, so each
// camera has its own.
void StdLiveView::showPTTutorialIfDue() {
  auto& defaults = platform::UserDefaults::standard();
  Value stored = defaults.objectForKey("pt_tutorial");
  // A missing or damaged entry is replaced by an empty object, so the count starts again from 0.
  if (!stored.is_object()) stored = Value::object();
  const std::string key = nsstring::filteredMAC(_mac);
  const int64_t seen = stored.contains(key) ? platform::intValue(stored[key]) : 0;
  if (seen > 2) return;
  // The count is raised and saved before the view appears, so a showing counts even if the user
  // leaves the page in the middle of it.
  stored[key] = seen + 1;
  defaults.setObject("pt_tutorial", stored);
  defaults.synchronize();

  const Size screen = Application::shared().screenSize();
  _ptTutorialView = std::make_shared<View>(Rect{0, 0, screen.width, screen.height});
  _ptTutorialView->setUserInteractionEnabled(true);
  _ptTutorialView->setTestId("live-pt-tutorial");
  auto tap = std::make_shared<TapGestureRecognizer>();
  std::weak_ptr<View> weak = weak_from_this();
  tap->addTarget(this, [weak](GestureRecognizer&) {
    if (auto s = std::static_pointer_cast<StdLiveView>(weak.lock())) s->stopPTTutorialTimer();
  });
  _ptTutorialView->addGestureRecognizer(tap);
  _ptTutorialImg = std::make_shared<ImageView>(Rect{0, isTallScreen() ? 44.0 : 0.0, 320, 240});
  _ptTutorialImg->setImage(Image::named("liveview_tutorial_image"));
  _ptTutorialImg->setContentMode(ContentMode::Top);
  _ptTutorialView->addSubview(_ptTutorialImg);
  addSubview(_ptTutorialView);
  startPTTutorialTimer();
}

// ---- zoom ----

std::shared_ptr<View> StdLiveView::viewForZoomingInScrollView(ScrollView&) {
  // The scroll view scales this view. The status indicator and the privacy cover are its subviews
  // and follow, while the connecting view lies beside it in the scroll view.
  return cameraLiveView;
}

// Callers first check that _startPan is empty. A second call would attach another recognizer and
// lose the pointer needed to remove the first.
void StdLiveView::createStartPan() {
  _startPan = std::make_shared<PanGestureRecognizer>();
  std::weak_ptr<View> weak = weak_from_this();
  _startPan->addTarget(this, [weak](GestureRecognizer& g) {
    if (auto s = std::static_pointer_cast<StdLiveView>(weak.lock())) s->panGestureCaptured(g);
  });
  _liveScrollView->addGestureRecognizer(_startPan);
}

void StdLiveView::scrollViewDidZoom(ScrollView& s) {
  if (s.isZooming()) {
    // Once the picture is enlarged, a drag has to move the picture and not the camera, so the
    // swipe recognizer is taken away.
    if (s.zoomScale() != s.minimumZoomScale() && _startPan) {
      _liveScrollView->removeGestureRecognizer(_startPan);
      _startPan.reset();
    }
    // The layout is switched only while a tool bar is still showing, since this callback comes
    // again and again during one pinch.
    if (!(stdtoolBar->isHidden() && fulltoolBar->isHidden())) setLiveViewHudType(kHudPicture);
    return;
  }
  // With the picture back at its smallest scale the swipe returns, but only for a PTZ camera whose
  // position has arrived, as a swipe is measured from that position.
  if (_ptDic.contains("MaxX") && _ptDic.contains("CurrentX") && hasDeviceFeature("PTZ") &&
      s.zoomScale() == s.minimumZoomScale() && !_startPan)
    createStartPan();
}

void StdLiveView::scrollViewDidEndZooming(ScrollView&, View*, double) {
  const std::string label = "ePTZ, " + platform::stringValue(tempdevdic, "model") + ", " +
                            platform::stringValue(tempdevdic, "hw_ver");
  myGoogleAnalyticsWrapper::sendEvent("Liveview", "ePTZ", label, 1);
}

// ---- swipe pan/tilt ----

bool StdLiveView::ptRangeKnown() const {
  // All six values must be there, and each axis must have a range that is not empty:
  // panGestureCaptured divides by MaxX - MinX and MaxY - MinY.
  for (const char* k : {"CurrentX", "CurrentY", "MinX", "MaxX", "MinY", "MaxY"})
    if (!_ptDic.contains(k)) return false;
  auto f = [&](const char* k) { return platform::doubleValue(_ptDic[k]); };
  return f("MaxX") != f("MinX") && f("MaxY") != f("MinY");
}

// Turns the way from the swipe's start to p into signed camera steps. It reads _oriPoint, so it
// must run before endSwipe clears that point.
StdLiveView::Steps StdLiveView::swipeSteps(Point p) const {
  const bool same = TessaraGlobalHandler::isPTDevicePanDirectionIsSameWithGesture();
  const double sx = same ? -1 : 1, sy = same ? 1 : -1;
  const bool fullScreen = stdtoolBar->isHidden();
  // The points that make one full swipe: in full screen 90 across for 35 steps and 84 down for 30,
  // otherwise 54 and 64.
  const double divX = fullScreen ? 90 : 54, divY = fullScreen ? 84 : 64;
  // The half step is added to the signed offset and the direction applied after: a swipe of one
  // width moves 35 steps one way and 34 the other, as the cameras have always been driven.
  auto step = [](double delta, double div, double per, double sign) {
    // With div 54 and sign 1, a delta of 54 gives (350 + 0.5) / 10 = 35.05, cut to 35, while -54
    // gives (-350 + 0.5) / 10 = -34.95, cut to -34. The cut goes towards zero, so very short
    // swipes give 0 steps.
    return static_cast<int64_t>(std::trunc(sign * ((delta / div * per * 10 + 0.5) / 10)));
  };
  return {step(_oriPoint.x - p.x, divX, 35, sx), step(_oriPoint.y - p.y, divY, 30, sy)};
}

void StdLiveView::panGestureCaptured(GestureRecognizer& g) {
  // A swipe is ignored while an earlier move waits for its answer, because CurrentX and CurrentY
  // may still be the old position. In ptMode 1 the camera is driven by the buttons that
  // singleTapGestureCaptured serves.
  if (_isPTZOperating || !hasDeviceFeature("PTZ") || ptMode == 1) return;
  const Point p = g.locationInView(_liveScrollView.get());
  const bool unzoomed = _liveScrollView->zoomScale() == 1.0;
  switch (g.state()) {
    case platform::ui::GestureState::Began:
      if (!unzoomed) return;
      // The hide timer is stopped so that the pan/tilt layout stays up for the whole swipe; the
      // end of the swipe starts it again.
      if (_timerHideComponent) _timerHideComponent->invalidate();
      _timerHideComponent.reset();
      setLiveViewHudType(kHudPanTilt);
      // (0, 0) stands for no swipe in progress, the state endSwipe restores. A start already
      // recorded is kept.
      if (_oriPoint.x == 0 && _oriPoint.y == 0) {
        _oriPoint = p;
        if (!_draggingImg) {
          // The marker is 35 points wide and high, so an offset of 17.5 centres it on the finger.
          _draggingImg = std::make_shared<ImageView>(Rect{p.x - 17.5, p.y - 17.5, 35, 35});
          _draggingImg->setClipsToBounds(true);
          _draggingImg->setAlpha(0.7);
          _draggingImg->setContentMode(ContentMode::ScaleAspectFit);
          _draggingImg->setImage(Image::named("liveview_point_button"));
          _draggingImg->setTestId("live-drag-point");
          _liveScrollView->addSubview(_draggingImg);
        }
      }
      if (!bPortrait) {
        connectingview->setFrame(cameraLiveView->frame());
        connectingview->updateFrame();
      }
      return;
    case platform::ui::GestureState::Changed: {
      if (!unzoomed || !_draggingImg || !ptRangeKnown()) return;
      const Steps s = swipeSteps(p);
      auto f = [&](const char* k) { return static_cast<float>(platform::doubleValue(_ptDic[k])); };
      // The previewed position as a fraction of the range. With MinX 0, MaxX 200, CurrentX 50 and
      // 10 steps, nx is 60 / 200 = 0.3. This only moves the display in both bars; the camera gets
      // its command when the swipe ends.
      const float nx = (f("CurrentX") + s.x - f("MinX")) / (f("MaxX") - f("MinX"));
      const float ny = (s.y + f("CurrentY") - f("MinY")) / (f("MaxY") - f("MinY"));
      stdtoolBar->ptMini->updateRedFrametoX(nx, ny);
      fulltoolBar->ptMini->updateRedFrametoX(nx, ny);
      return;
    }
    case platform::ui::GestureState::Ended: {
      // If the picture was zoomed during the swipe, the start point no longer fits the scale, so
      // the swipe is dropped and no command is sent.
      if (!unzoomed) {
        endSwipe();
        return;
      }
      // The target is the camera's own position moved by the steps: without that position it
      // would be a guess (a missing value read as 0 turns the camera towards 0).
      const bool known = _ptDic.contains("CurrentX") && _ptDic.contains("CurrentY");
      // Must come before endSwipe, which sets the start point to (0, 0); computed after it, the
      // steps would be measured from the corner.
      const Steps s = swipeSteps(p);
      endSwipe();
      closeCurrentSubMenuAnimated(true);
      setLiveViewHudType(kHudPicture);
      if (!known) {
        resetAutomaticallyHideTimer();
        return;
      }
      setConnectingViewVisible(false);
      // The command carries an absolute target, not a distance: with CurrentX 120 and -35 steps, x
      // is 85. Fractions are cut off.
      const auto x = static_cast<int64_t>(static_cast<float>(s.x) + platform::doubleValue(_ptDic["CurrentX"]));
      const auto y = static_cast<int64_t>(static_cast<float>(s.y) + platform::doubleValue(_ptDic["CurrentY"]));
      resetAutomaticallyHideTimer();
      if (auto hub = TessaraGlobalHandler::sharedInstance()) hub->camPTZCommand(deviceKey(), x, y);
      // Blocks further swipes until the move is answered or the timer below gives up waiting.
      _isPTZOperating = true;
      // A lost position answer must not block swipes for good.
      if (ptzAnswerTimer_) ptzAnswerTimer_->invalidate();
      ptzAnswerTimer_ = after(kPTZAnswerWait, [](StdLiveView& v) {
        v.ptzAnswerTimer_.reset();
        // If the flag is already clear the wait has ended in another way, and the late timer
        // leaves the display alone.
        if (!v._isPTZOperating) return;
        v._isPTZOperating = false;
        v.setConnectingViewVisible(true);
      });
      return;
    }
    case platform::ui::GestureState::Cancelled:
    case platform::ui::GestureState::Failed:
      endSwipe();
      return;
    default:
      return;
  }
}

// A swipe that ends without a move (cancelled, or the picture zoomed meanwhile) leaves no start
// behind: the next one measures from its own start, and no marker stays on the picture.
void StdLiveView::endSwipe() {
  _oriPoint = {0, 0};
  if (_draggingImg) _draggingImg->removeFromSuperview();
  _draggingImg.reset();
}

// ---- taps ----

void StdLiveView::showFullScreenBars() {
  fulltoolBar->setHidden(false);
  _fullscrollView->setHidden(false);
  // In the last 60 counts the countdown shows along with the bars, and the help button moves from
  // the standard bar to the full-screen one so that just one of the two can be tapped.
  if (countdownsec <= 60) {
    countDownLabel->setHidden(false);
    if (stdtoolBar->qnaButton) stdtoolBar->qnaButton->setHidden(true);
    if (fulltoolBar->qnaButton) fulltoolBar->qnaButton->setHidden(false);
  }
}

void StdLiveView::singleTapGestureCaptured(GestureRecognizer& g) {
  auto v = g.view();
  if (!v) return;
  const Point p = g.locationInView(v.get());
  // The view actually hit decides further down whether the tap was on the picture's scroll view or
  // on something else.
  auto t = v->hitTest(p);

  if (auto qna = fulltoolBar->qnaButton; qna && !qna->isHidden() && !fulltoolBar->isHidden()) {
    const Point inBar = g.locationInView(fulltoolBar.get());
    // The tap recognizer covers the whole bar, so a tap on the help button is passed on by hand.
    // The method does not return here, and the tap is still handled as a layout tap below.
    if (qna->frame().contains(inBar)) qna->sendActionsForControlEvents(TouchUpInside);
  }
  // While the direction buttons are up, a tap belongs to them. It returns before the hide timer is
  // reset and before the layout can change, so repeated taps keep the buttons on screen.
  if (ptMode == 1 && _currLayoutHudType == kHudPanTilt) {
    auto bar = bPortrait ? stdtoolBar : fulltoolBar;
    if (bar->ptBtnView) bar->ptBtnView->detectTouchButton(g.locationInView(bar->ptBtnView->view().get()));
    return;
  }
  resetAutomaticallyHideTimer();
  // With a sub menu open a tap does no more than close it; the layout changes with the next tap.
  if (_actSubMenu) {
    closeCurrentSubMenuAnimated(true);
    return;
  }
  // Without pan/tilt, or for a tap beside the picture, there is no pan/tilt layout to switch to.
  // Portrait then just closes the information overlay, while full screen shows or hides its bars.
  if (!hasDeviceFeature("PTZ") || t != _liveScrollView) {
    if (bPortrait) {
      if (!infoview->isHidden()) setLiveViewHudType(kHudPicture);
    } else if (fulltoolBar->isHidden()) {
      showFullScreenBars();
    } else {
      setLiveViewHudType(kHudPicture);
    }
    return;
  }
  // On the picture of a PTZ camera a tap switches between the picture and pan/tilt layouts. When
  // the information overlay is open, the tap returns to the layout used before it.
  if (infoview->isHidden()) {
    if (_currLayoutHudType == kHudPanTilt)
      setLiveViewHudType(kHudPicture);
    else if (_currLayoutHudType == kHudPicture)
      setLiveViewHudType(kHudPanTilt);
  } else {
    setLiveViewHudType(_lastTimePTUIStatus);
  }
}

void StdLiveView::doubleTapGestureCaptured(GestureRecognizer&) {
  if (_liveScrollView->zoomScale() <= 1) return;
  _liveScrollView->setZoomScale(1.0);
  // Zooming in removed the swipe recognizer, so it is put back here as soon as range and position
  // are known. The check for an existing one prevents a double attachment.
  if (!_startPan && _ptDic.contains("MaxX") && _ptDic.contains("CurrentX")) createStartPan();
}

// ---- reconnect, information tick, timers ----

void StdLiveView::reconnectNextVideo() {
  if (auto app = tessaraLiteAppDelegate::sharedAppDelegate()) app->didStartNetworking();
  _bIsFirstFrameArrived = false;
  setConnectingViewVisible(false);
  for (auto& bar : {stdscrollView, fullscrollView})
    if (bar->infoButton) bar->infoButton->setBackgroundImage(Image::named("liveview_control_info_normal"));
  // The tick count and the five-second window go on: the figures stay a sliding average.
  if (auto hub = TessaraGlobalHandler::sharedInstance()) {
    const Value resolution = platform::UserDefaults::standard().objectForKey("resolution");
    // The stored resolution is passed on only when it is a string; a missing or other value
    // becomes nullopt, meaning that no choice is sent.
    hub->camStartVideo(cameraType(), deviceKey(),
                       resolution.is_string() ? std::optional<std::string>(resolution.get<std::string>())
                                              : std::nullopt);
  }
  if (infotimer) infotimer->invalidate();
  infotimer.reset();
}

void StdLiveView::InfoUpdate() {
  // Five slots are filled in turn, with slot 0 stored in count5 and write5. A negative sec would
  // give a negative remainder and index before the arrays, so such a tick skips the averages.
  const int64_t slot = sec % 5;
  if (slot >= 0) {
    double* counts[] = {&count5, &count1, &count2, &count3, &count4};
    double* writes[] = {&write5, &write1, &write2, &write3, &write4};
    *counts[slot] = frameCount;
    *writes[slot] = totalbytes;
    // At sec 2 the slots 1 and 2 are averaged: 10 and 14 frames give 12. The count from tick 0
    // lies in slot 5 and joins when the window is full, from sec 5 on. Dividing by five earlier
    // would show too low a rate.
    if (slot != 0 && sec <= 4) {
      // The window is not full yet: the slots 1 to k filled so far.
      double frames = 0, bytes = 0;
      for (int64_t k = 1; k <= slot; ++k) {
        frames += *counts[k];
        bytes += *writes[k];
      }
      avgFrameCount = frames / static_cast<double>(slot);
      avgBitRate = bytes * 8 / (static_cast<double>(slot) * 1000);
    } else {
      // Slot 0 (the very first tick too, over four still empty slots) or a full window.
      avgFrameCount = (count1 + count2 + count3 + count4 + count5) / 5;
      // Bytes times 8 are bits, and 5000 is five seconds times 1000, so the result is in kilobits
      // per second. Five slots of 25000 bytes give 1000000 / 5000 = 200.
      avgBitRate = (write1 + write2 + write3 + write4 + write5) * 8 / 5000;
    }
    // The totals gather what arrives between two ticks. They are cleared after being stored, or
    // the next slot would count the same frames again.
    frameCount = 0;
    totalbytes = 0;
  }
  if (!infoview->isHidden()) infoview->alwaysUpdateFrameRate(oneDecimal(avgFrameCount), oneDecimal(avgBitRate));

  // The countdown runs only for connection type 3. It is judged before it is lowered, so 0 is
  // still shown for one tick and the connection ends on the next.
  if (tunnelConnType == 3) {
    const int64_t c = countdownsec;
    // At exactly 60 the label is made visible; from there on each tick only rewrites its text,
    // with the singular for 1 and 0.
    if (c == 60) hideCountdownInfo();
    if (c >= 2 && c <= 60)
      countDownLabel->setText(format("Timeout: %ld secs", static_cast<long>(c)));
    else if (c == 0 || c == 1)
      countDownLabel->setText(format("Timeout: %ld sec", static_cast<long>(c)));
    else if (c < 0) {
      scaleFrame();
      if (infotimer && infotimer->isValid()) {
        infotimer->invalidate();
        infotimer.reset();
        // The window is emptied so that the averages after a reconnect do not mix in figures from
        // the connection that has ended.
        count1 = count2 = count3 = count4 = count5 = 0;
        write1 = write2 = write3 = write4 = write5 = 0;
        sec = 0;
      }
      infoview->resetLabel();
      disconnAllFired();
      stopTalkIfRunning();
      // Refilled at once, because a count left negative would make a later tick end the connection
      // and raise the alert again.
      countdownsec = relayBudget();
      fulltoolBar->setHidden(true);
      // Must come before the expiry alert below, which would otherwise be closed together with the
      // older ones.
      tessaraLiteAppDelegate::closeAllAlertView();
      stopLiveViewRecording();
      myUIString::sharedInstance()->errorAlert("", platform::localizedString("RELAYTIMER_EXPIRE"),
                                               std::static_pointer_cast<StdLiveView>(shared_from_this()),
                                               kTagRelayExpired);
    }
    --countdownsec;
  }
  ++sec;
}

void StdLiveView::stopTalkIfRunning() {
  auto tagged = [&](const std::shared_ptr<LiveViewScrollView>& bar) { return bar->talkButton && bar->talkButton->tag() != 0; };
  const bool talking = tagged(stdscrollView) || tagged(fullscrollView);
  // Nothing is sent unless a talk is running and the camera has a talk feature, so this can be
  // called on any disconnect.
  if (!talking || !(hasDeviceFeature("2WA") || hasDeviceFeature("2WF"))) return;
  if (auto hub = TessaraGlobalHandler::sharedInstance()) hub->camStop2WayAudio(deviceKey());
  // The tags are cleared in both bars because do2WAYClick reads either one as a sign of a running
  // talk; one left over would make the next tap end a talk instead of starting one.
  for (auto& bar : {stdscrollView, fullscrollView})
    if (bar->talkButton) bar->talkButton->setTag(0);
  updateTwoWayButton(1);
}

void StdLiveView::hideCountdownInfo() {
  // The cast turns a negative count into a huge number, so this one test lets through 0 to 60 and
  // nothing else. Within that range the method shows the countdown rather than hiding it.
  if (static_cast<uint64_t>(countdownsec) > 60 || tunnelConnType != 3) return;
  if (stdtoolBar->isHidden()) {
    // In full screen the label and help button follow the tool bar: hidden while the bar is
    // hidden, shown with it.
    countDownLabel->setHidden(fulltoolBar->isHidden());
    if (fulltoolBar->qnaButton) fulltoolBar->qnaButton->setHidden(fulltoolBar->isHidden());
    if (stdtoolBar->qnaButton) stdtoolBar->qnaButton->setHidden(true);
  } else {
    countDownLabel->setHidden(false);
    if (stdtoolBar->qnaButton) stdtoolBar->qnaButton->setHidden(false);
    if (fulltoolBar->qnaButton) fulltoolBar->qnaButton->setHidden(true);
  }
}

void StdLiveView::mainTimeout() {
  // The timer has fired and is dropped. The alert below names the app delegate as its receiver, so
  // its answer does not depend on this panel.
  mainTimer.reset();
  myUIString::sharedInstance()->errorAlert("", platform::localizedString("MAINTIMER_EXPIRE"),
                                           tessaraLiteAppDelegate::sharedAppDelegate(), kTagMainTimer);
  disconnAllFired();
}

void StdLiveView::alertViewClickedButtonAtIndex(AlertView& alert, int64_t index) {
  // Handling the answer can lead away from the page and release the panel, so this pointer keeps
  // it alive until the method returns.
  auto keep = shared_from_this();
  myUIString::sharedInstance()->reSetAlert();
  alert.dismissWithClickedButtonIndex(index, true);
  const int64_t tag = alert.tag();
  auto hub = TessaraGlobalHandler::sharedInstance();
  // Button 1 on one of these three alerts means try again. Another button on the same alerts falls
  // through to the ways of leaving the page below.
  if ((tag == kTagRelayExpired || tag == 515 || tag == 521) && index == 1) {
    reconnectNextVideo();
    startMainTimer();
    for (auto& bar : {stdscrollView, fullscrollView})
      if (bar->hdButton) bar->hdButton->setBackgroundImage(Image::named("liveview_control_hd_normal"));
    // The new connection starts with a full budget; the rest of the old one would cut it short.
    countdownsec = relayBudget();
    enableToolBarPTZ(false);
    return;
  }
  if (tag == kTagTwoWayError) {
    handleTwoWayError();
    return;
  }
  // If the hub says it was launched, control goes back to the initiator. Otherwise the panel
  // disconnects, turns the device to portrait and asks for the camera list.
  if (hub && hub->isLaunched()) {
    hub->callBackToInitiater();
    return;
  }
  disconnAllFired();
  Application::shared().setDeviceOrientation(InterfaceOrientation::Portrait);
  NotificationCenterHandler::sharedInstance().postNotificationName("jumpToList");
}

void StdLiveView::handleTunnelErrorEvent(int64_t event, const Value& errCode) {
  // Events outside 513 to 521 are ignored here, without alert or disconnect.
  if (event < 513 || event > 521) return;
  // These three events matter only while tunnelConnType is still 0, the value build sets. With a
  // connection type known they are dropped, so event 514 does not tear down a running picture,
  // while 515 still does.
  if ((event == 514 || event == 517 || event == 518) && tunnelConnType != 0) return;
  myUIString::sharedInstance()->tsiErrorAlert(event, errCode, std::static_pointer_cast<StdLiveView>(shared_from_this()),
                                              true, kTagMainTimer);
  disconnAllFired();
}
