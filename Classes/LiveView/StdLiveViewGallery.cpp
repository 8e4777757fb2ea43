/*
 * Builds ready-to-show windows of the phone live view panel, one for each named screen, without a
 * real camera. A screen name passes through fedScreen, which makes the window and the panel, lets
 * a feed callback hand the panel its first data, and then calls stage to bring the panel into the
 * state the name asks for. Camera answers are imitated by calling the panel's own receive handlers
 * with made-up responses. The name's suffix picks size and orientation, its prefix the state.
 * Feeding comes before staging, and staging ends by advancing the main run loop so that slides
 * have finished before the window is shown.
 */
#include "StdLiveViewGallery.h"

#include <algorithm>
#include <cmath>

#include "Classes/Devices/JoinHintView.h"
#include "Classes/Utility/myUIString.h"
#include "SubMenuButtonCreater.h"
#include "SubMenuIconViewController.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/media/RGBImage.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"

using platform::Value;
using namespace platform::ui;

namespace {

// Height of the page bar and also the panel's top edge on upright screens; screens ending in
// "-full" have no bar and start at 0.
constexpr double kBarTop = 64;

// Names are parsed, not just listed: "-full" and "-480" select the size, and stage compares whole
// names or prefixes. A name added here without a matching branch in stage or fedScreen shows the
// plain streaming state.
const char* const kScreens[] = {"stdlive-connecting",
                                "stdlive-streaming",
                                "stdlive-streaming-480",
                                "stdlive-streaming-full",
                                "stdlive-info",
                                "stdlive-countdown",
                                "stdlive-countdown-full",
                                "stdlive-presets",
                                "stdlive-presets-full",
                                "stdlive-lullaby",
                                "stdlive-lullaby-full",
                                "stdlive-tutorial",
                                "stdlive-answers",
                                "stdlive-privacy",
                                "stdlive-recording",
                                "stdlive-status",
                                "stdlive-submenu-hd",
                                "stdlive-submenu-hd-full",
                                "stdlive-submenu-ptmode",
                                "stdlive-submenu-ptmode-full",
                                "stdlive-submenu-brightness",
                                "stdlive-submenu-speaker-full",
                                "stdlive-joinhint",
                                "stdlive-upgrade-alert",
                                "stdlive-talktip"};

bool isFull(const std::string& s) {
  return s.ends_with("-full");
}

// A drawn 640 x 480 frame: sky, a lawn and a door, so the picture is a real one.
std::shared_ptr<platform::media::RGBImage> drawnFrame() {
  auto img = platform::media::RGBImage::make(640, 480);
  for (int y = 0; y < img->height(); ++y) {
    auto row = img->row(y);
    for (int x = 0; x < img->width(); ++x) {
      // Position as a fraction of the picture, from 0 to just under 1, so the shapes below do not
      // depend on the pixel size.
      const double fx = double(x) / img->width(), fy = double(y) / img->height();
      double r = 90 + 100 * fy, g = 140 + 70 * fy, b = 200 + 40 * fy;
      if (fy > 0.65) r = 60 + 30 * fx, g = 120 + 40 * (1 - fy), b = 50 + 20 * fx;
      // Later shapes overwrite earlier ones, so the door has to come last: it reaches down to 0.7
      // while the lawn begins at 0.65. At x 320, y 240 both fractions are 0.5, the sky gives 140,
      // 175, 220, and the door replaces it with 120, 70, 40.
      if (fx > 0.42 && fx < 0.58 && fy > 0.3 && fy < 0.7) r = 120, g = 70, b = 40;
      // Three bytes per pixel. Clamping comes before the cast because converting a double outside
      // the range of uint8_t is undefined.
      row[x * 3] = static_cast<uint8_t>(std::clamp(r, 0.0, 255.0));
      row[x * 3 + 1] = static_cast<uint8_t>(std::clamp(g, 0.0, 255.0));
      row[x * 3 + 2] = static_cast<uint8_t>(std::clamp(b, 0.0, 255.0));
    }
  }
  return img;
}

// The phone page's sub menus as it opens them: slid into the panel, then laid out for the bar's
// orientation (the slide ends where the layout put the menu). The menus live as long as the
// gallery's process.
void openSubMenu(StdLiveView& p, const std::string& screen) {
  static std::vector<std::shared_ptr<SubMenuIconViewController>> kept;
  const bool full = isFull(screen);
  SubMenuButtonCreater maker;
  std::shared_ptr<SubMenuIconViewController> menu;
  // Prefix tests, so the "-full" variants take the same branch. A name matching none of the three
  // prefixes gets the speaker slider.
  const bool hd = screen.starts_with("stdlive-submenu-hd"), ptMode = screen.starts_with("stdlive-submenu-ptmode");
  const bool brightness = screen.starts_with("stdlive-submenu-brightness");
  if (hd) {
    menu = SubMenuIconViewController::initwithBtnArray(maker.getHDModeButtonArray(Value()), false);
  } else if (ptMode) {
    menu = SubMenuIconViewController::initwithBtnArray(maker.getPTModeButtonArray(), false);
  } else {
    menu = SubMenuIconViewController::initSliderControlWithMaxImg(
        Image::named(brightness ? "liveview_brightness_control_brighter_normal" : "liveview_lullaby_control_volume_on"),
        Image::named(brightness ? "liveview_brightness_control_darker_normal" : "liveview_lullaby_control_volume_off"),
        false, 50);
    menu->setTag(brightness ? SubMenuIconViewController::kBrightnessSlider
                            : SubMenuIconViewController::kCameraSpeakerSlider);
    menu->setSliderDefaultValue(brightness ? 70 : 40);
  }
  kept.push_back(menu);
  auto folder = std::dynamic_pointer_cast<FeatureMenuView>(menu->view());
  // The slide and layout below need a FeatureMenuView; with another kind of view the panel is left
  // as it was, though the menu is already kept.
  if (!folder) return;
  folder->subMenuMode(!full);
  p.addSubMenuView(folder, true, !full);
  if (hd) {
    // The menu was created from an array built with an empty Value; here it gets one built from
    // three resolutions. The default is set afterwards, so that 720P is among the entries the menu
    // was given.
    menu->updateLayout(maker.getHDModeButtonArray(Value::array(
                           {Value{{"RESOLUTION", "480P"}}, Value{{"RESOLUTION", "720P"}}, Value{{"RESOLUTION", "1080P"}}})),
                       full);
    menu->setDefaultValue(maker.getHDMappingValue("720P"));
  } else if (ptMode) {
    menu->updateLayout(maker.getPTModeButtonArray(), full);
  } else {
    menu->updateLayoutWithFullScreen(full);
  }
}

// Declared ahead because gallery() and buildFed() use them before their definitions further down.
std::shared_ptr<Window> fedScreen(const std::string& screen, const std::function<void(StdLiveView&)>& feed);
std::shared_ptr<Window> streamedScreen(const std::string& screen, bool tablet);
void clearPanels(const std::string& screen, Window& window);

}  // namespace

// Built once, on the first call, and shared from then on. It ties the screen names to the function
// that builds a window and the one that clears it; stage and buildFed also use it to test whether
// a name is known.
const Gallery& StdLiveViewGallery::gallery() {
  static const Gallery g({{{std::begin(kScreens), std::end(kScreens)}, streamedScreen, clearPanels}});
  return g;
}

Size StdLiveViewGallery::screenSize(const std::string& screen) {
  if (isFull(screen)) return {568, 320};
  if (screen.ends_with("-480")) return {320, 480};
  return {320, 568};
}

// Made-up camera record with the same list under both feature keys. The korvono value equals the
// id streamedScreen passes along with its frame, so change the two together.
Value StdLiveViewGallery::device() {
  const Value features =
      Value::array({"PTZ", "STATUS", "LULLABY", "SDCARD", "2WA", "HD", "SNAPSHOT", "INFO", "PRIVACY"});
  return Value{{"mac", "B0:C5:54:0D:E0:01"}, {"korvono", "TSDEMO01"}, {"name", "Front door"},
               {"model", "TC-D100"},         {"hw_ver", "A1"},         {"group", "CAMERA"},
               {"feature", features},        {"device_feature", features}};
}

// Puts an existing panel into the state of the named screen. An unknown name returns false with
// the panel untouched. The order matters: common values first, then the landscape layout, then the
// screen's own changes, which may override the common ones, and last the wait for the slides. The
// connecting screen returns early and skips all of that.
bool StdLiveViewGallery::stage(StdLiveView& p, const std::string& screen) {
  if (!gallery().has(screen)) return false;
  auto& loop = platform::RunLoop::main();
  if (screen != "stdlive-tutorial") p.stopPTTutorialTimer();
  if (screen == "stdlive-connecting") {
    p.setConnectingViewVisible(false);
    p.connectingview->setString("Connecting...");
    return true;
  }
  p.setConnectingViewVisible(true);
  // A signed-in account's relay budget: the count-down shows only in its last minute.
  p.countdownsec = 600;
  p._ptDic = Value{{"CurrentX", 20}, {"CurrentY", 5}, {"MinX", -170}, {"MaxX", 170}, {"MinY", -30}, {"MaxY", 90}};
  p._presetDic = Value{{"door", {{"x", 20}, {"y", 5}}}, {"window", {{"x", -40}, {"y", 10}}},
                       {"gate", {{"x", 90}, {"y", 0}}}};
  // The white frame's place as fractions of the ranges in _ptDic: x is 20 - (-170) = 190 of a span
  // of 340, about 0.56, and y is 5 - (-30) = 35 of 120, about 0.29. These are written out by hand,
  // so a change to _ptDic needs the same change here, for both tool bars.
  p.stdtoolBar->ptMini->updateWhiteFrametoX(190.0f / 340, 35.0f / 120);
  p.fulltoolBar->ptMini->updateWhiteFrametoX(190.0f / 340, 35.0f / 120);
  // The orientation and the landscape frame are set before resizeRightFired, so the panel already
  // has its new size when that runs. The frame repeats what screenSize returns for "-full" names.
  if (isFull(screen)) {
    Application::shared().setStatusBarOrientation(InterfaceOrientation::LandscapeRight);
    p.setFrame(Rect{0, 0, 568, 320});
    p.resizeRightFired();
  }
  if (screen == "stdlive-streaming-full") p.setLiveViewHudType(StdLiveView::kHudPanTilt);
  if (screen == "stdlive-info") {
    p.setLiveViewHudType(StdLiveView::kHudInfo);
    p.infoview->thenUpdateResolution("640 x 480", "MJPEG");
    p.infoview->alwaysUpdateFrameRate("15.0", "812.4");
  }
  if (screen.starts_with("stdlive-countdown")) {
    p.tunnelConnType = 3;
    // Replaces the 600 set above with a value inside the last minute. The running timer is then
    // stopped and dropped before InfoUpdate is called by hand, so that timer cannot fire during
    // the wait at the end.
    p.countdownsec = 42;
    if (p.infotimer) p.infotimer->invalidate();
    p.infotimer.reset();
    p.InfoUpdate();
    if (isFull(screen)) p.setLiveViewHudType(StdLiveView::kHudPanTilt);
    p.hideCountdownInfo();
  }
  // The camera's answers, as its events bring them.
  auto answer = [&p](uint64_t code, Value others) {
    p.onCameraDidReceiveData(CameraResponseData{code, Value{{"TSI Event", code}, {"Others", others}}, "", 1});
  };
  if (screen == "stdlive-answers") {
    // The settings read: resolution 720P, night view auto; the speaker group never came.
    p.enableToolBarPTZ(true);
    answer(0x511, Value{{"TYPE", "PROFILE"}, {"PROFILE", {{"CURR_RESOLUTION", "720P"}, {"ALL_RESOLUTION", {"480P", "720P"}}}}});
    answer(0x511, Value{{"TYPE", "SPEAKER"}});
    answer(0x508, Value::object());
    // The bar scrolled to the warning-marked talk button.
    if (auto talk = p.stdscrollView->talkButton) {
      // Largest useful offset. With content 600 wide in a 320 view it is 280: a button at 400 asks
      // for 323 and gets 280, one at 50 asks for -27 and gets 0. Taking the maximum with 0 last
      // also covers content narrower than the view, where this value is negative.
      const double most = p._scrollView->contentSize().width - p._scrollView->bounds().width();
      p._scrollView->setContentOffset({std::max(0.0, std::min(most, talk->frame().x() - 77)), 0});
    }
  }
  if (screen == "stdlive-privacy") answer(0x527, Value{{"PRIVACY", true}});
  // Talk-back under way: its tip lies over the streamed picture.
  if (screen == "stdlive-talktip") answer(0x515, Value::object());
  if (screen == "stdlive-recording") {
    p.onLiveViewRecordingDidReceiveData(LiveViewRecordingResponseData{256, {}, ""});
    // Waits for the answer's posted task only: a stream that feeds the panel keeps the loop busy,
    // and on a loaded machine it would never fall idle.
    loop.runUntil([&p] { return p.isRecording; });
    // With the one tick of the slide wait: an even count, the blinking label shown.
    for (int i = 0; i < 11; ++i) p.blinkIndicatorFrame();
  }
  if (screen == "stdlive-status") {
    answer(0x511, Value{{"TYPE", "MD"}, {"Thermal_Detect_Config", {{"enable", "1"}, {"unit", "C"}}},
                        {"MD", {{"MotionDetection_Status", "1"}}}, {"SD", {{"SoundDetection_Status", "1"}}}});
    answer(0x524, Value{{"UPDATE_CAM_STATUS", {{"md1", 1}, {"audio_detected", 1}, {"tpC", 23}, {"tpF", 73}}}});
    p.setLiveViewIndicatorType(StdLiveView::kHudInfo);
    p.adjustStatusIndicator();
  }
  if (screen.starts_with("stdlive-submenu-")) openSubMenu(p, screen);
  if (screen.starts_with("stdlive-presets")) p.showPresetList();
  if (screen.starts_with("stdlive-lullaby")) p.showLullabyPlayPanel();
  // Let the slides end (and the delayed count-down placement run).
  loop.advanceSeconds(1.1);
  return true;
}

void StdLiveViewGallery::addPageBar(View& window, const std::string& title) {
  auto bar = std::make_shared<View>(Rect{0, 0, window.bounds().width(), kBarTop});
  bar->setBackgroundColor(Color::rgba(0.21, 0.30, 0.39, 1));
  // The 60 point inset on both sides keeps the title centred in the window: 200 wide on a 320
  // window. It ends at 56, inside the bar's 64.
  auto label = std::make_shared<Label>(Rect{60, 26, window.bounds().width() - 120, 30});
  label->setText(title);
  label->setTextColor(Color::white());
  label->setFont(Font::boldSystemFont(18));
  label->setTextAlignment(TextAlignment::Center);
  bar->addSubview(label);
  window.addSubview(bar);
}

// Builds a screen with the caller's own feed instead of the drawn frame. The name is checked
// before the reset, so an unknown one returns null and leaves the application state alone.
// fedScreen itself does neither step.
std::shared_ptr<Window> StdLiveViewGallery::buildFed(const std::string& screen,
                                                  const std::function<void(StdLiveView&)>& feed) {
  if (!gallery().has(screen)) return nullptr;
  Application::shared().reset();
  return fedScreen(screen, feed);
}

namespace {

std::shared_ptr<Window> fedScreen(const std::string& screen, const std::function<void(StdLiveView&)>& feed) {
  auto& app = Application::shared();
  app.setIdiom(UserInterfaceIdiom::Phone);
  const Size size = StdLiveViewGallery::screenSize(screen);
  // The screen is kept upright even for landscape windows: a 568 x 320 window still gives 320 x
  // 568, while the window keeps its own size.
  app.setScreenSize({320, std::max(size.width, size.height)});
  // The tutorial shows on a camera's first openings only.
  platform::UserDefaults::standard().removeObjectForKey("pt_tutorial");
  auto window = std::make_shared<Window>(Rect{{0, 0}, size});
  window->setBackgroundColor(Color::black());
  const double top = isFull(screen) ? 0 : kBarTop;
  auto panel =
      StdLiveView::initWithFrame(Rect{0, top, size.width, size.height - top}, StdLiveViewGallery::device(), false);
  window->addSubview(panel);
  if (!isFull(screen)) StdLiveViewGallery::addPageBar(*window, "Front door");
  // An empty feed is allowed and skipped. The connecting screen is never fed, so it has no
  // picture.
  if (screen != "stdlive-connecting" && feed) feed(*panel);
  StdLiveViewGallery::stage(*panel, screen);
  // The window keeps the panel; its timers stop with it.
  window->makeKeyAndVisible();
  // Runs before the upgrade alert is raised below, so the reset cannot affect that alert.
  myUIString::sharedInstance()->reSetAlert();
  if (screen == "stdlive-joinhint") {
    // The join-the-cloud bar at the page's bottom, for a local camera not yet on the account.
    auto hint = JoinHintView::initWithOnJoinClickHandler({});
    hint->setTag(JoinHintView::kBarTag);
    hint->setFrame(Rect{0, size.height - JoinHintView::kBarTopAboveBottom, size.width, JoinHintView::kBarHeight});
    window->addSubview(hint);
  }
  if (screen == "stdlive-upgrade-alert")
    myUIString::sharedInstance()->errorAlert(platform::localizedString("TITLE_NEW_FW_AVAILABLE"),
                                             platform::localizedString("NEW_FW_AVAILABLE"), {}, 2311);
  window->layoutIfNeeded();
  return window;
}

// The phone panel is drawn on a phone also when a tablet is asked for.
std::shared_ptr<Window> streamedScreen(const std::string& screen, bool) {
  // The feed sends a camera response first and then a single drawn picture; fedScreen runs it
  // before staging.
  return fedScreen(screen, [](StdLiveView& panel) {
    panel.onCameraDidReceiveData(CameraResponseData{0x503, {}, "", 1});
    panel.didIPCamVideoImg("TSDEMO01", drawnFrame(), 0, 38000, nullptr);
  });
}

void clearPanels(const std::string&, Window& window) {
  myUIString::sharedInstance()->reSetAlert();
  // Looks at the window's direct subviews only; the page bar and the join hint fail the cast and
  // are passed over.
  for (const auto& v : window.subviews())
    if (auto p = std::dynamic_pointer_cast<StdLiveView>(v)) p->disconnAllFired();
}

}  // namespace
