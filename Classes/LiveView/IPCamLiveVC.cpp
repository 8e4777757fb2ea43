/*
 * Runs the live page of one camera or recorder channel: it builds the views, starts and stops the
 * stream through the hub, and arranges the toolbar by what the device can do. The arguments come
 * first and settle the device id, its kind, the mode and the feature levels. loadView then fills
 * the page's view fields, viewWillAppear starts the video and viewWillDisappear ends it, unless
 * the page hands over to full screen. A repeating timer shows the rates and counts the relay time
 * down. Timers, animations and taps reach the page through weak pointers, so they do nothing once
 * it is gone.
 */
#include "IPCamLiveVC.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

#include "AudioMan.h"
#include "Classes/Core/AppGlobals.h"
#include "Classes/Core/HubPages.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Core/tessaraDevices.h"
#include "Classes/Core/tessaraLiteAppDelegate.h"
#include "Classes/LiveView/FeatureMenuView.h"
#include "Classes/LiveView/PrivacyView.h"
#include "Classes/UIKit/UIBarButtonItem_StyledButton.h"
#include "Classes/UIKit/UIScrollPagingView.h"
#include "Classes/Utility/NotificationCenterHandler.h"
#include "Classes/Utility/myActivityIndicatorView.h"
#include "Classes/Utility/myGoogleAnalyticsWrapper.h"
#include "Classes/Utility/myUIString.h"
#include "platform/foundation/AppInfo.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/media/RGBImage.h"
#include "platform/ui/Application.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SplitViewController.h"

using platform::Value;
using namespace platform::ui;

namespace {

// The cast to unsigned char is needed because toupper is undefined for negative char values, which
// bytes above 127 can be.
std::string upper(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Compares without regard to case, so "Brightness" also matches an entry written in capitals. A
// dictionary that is no object, a missing list, a list that is no array and entries that are no
// strings all count as not found.
bool listHas(const Value& dict, const char* list, const std::string& code) {
  if (!dict.is_object() || !dict.contains(list) || !dict.at(list).is_array()) return false;
  const std::string want = upper(code);
  for (const auto& e : dict.at(list))
    if (e.is_string() && upper(e.get<std::string>()) == want) return true;
  return false;
}

// The resolution asked for when video starts; none lets the hub choose.
std::optional<std::string> savedResolution(const std::string& key) {
  // An empty saved value is treated as no choice, so the hub gets none and not an empty
  // resolution.
  const std::string r = platform::UserDefaults::standard().stringForKey(key);
  if (r.empty()) return std::nullopt;
  return r;
}

// A toolbar button that looks off while it is off: its pictures have no disabled state of their
// own, and an enabled-looking button that ignores taps misleads.
class ToolbarButton : public Button {
 public:
  using Button::Button;
  void setEnabled(bool e) override {
    Button::setEnabled(e);
    setAlpha(e ? 1.0 : 0.4);
  }
};

// One toolbar button: its picture, its test id, 55 x 55 like the pictures.
std::shared_ptr<Button> toolButton(View& parent, const char* image, const char* id) {
  // The button starts at the parking place; adjustPosition gives it its slot in the row later.
  auto b = std::make_shared<ToolbarButton>(Rect{IPCamLiveVC::kParkedX, 0, 55, 55});
  // The picture is the background: the foreground holds the warning mark of a level-1 feature.
  b->setBackgroundImage(Image::named(image));
  b->setTestId(id);
  parent.addSubview(b);
  return b;
}

// The three layouts share one shape: the picture on top, the toolbar (not in a tile) below it
// (modes 1 and 4) or over its bottom (full screen), the info panel, the privacy cover's place.
std::shared_ptr<View> buildLayout(ViewController* owner, int kind) {
  // The layout writes straight into the page's fields. An owner of another class gets just the
  // black view.
  auto* page = dynamic_cast<IPCamLiveVC*>(owner);
  // 0 beside the list (703 x 704), 1 full screen (1024 x 768), 2 a tile (its size comes from the multi view).
  const Size size = kind == 0 ? Size{703, 704} : kind == 1 ? Size{1024, 768} : Size{512, 352};
  auto v = std::make_shared<View>(Rect{0, 0, size.width, size.height});
  v->setBackgroundColor(Color::black());
  v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  if (!page) return v;
  // Beside the list the picture is 527 high and the 177-point toolbar fills the rest: 527 + 177 =
  // 704. Full screen gives the picture the whole view, and the bar then starts at 768 - 177 = 591,
  // on top of it.
  const Rect video = kind == 0 ? Rect{0, 0, 703, 527} : Rect{0, 0, size.width, size.height};
  page->_liveScrollView = std::make_shared<ScrollView>(video);
  page->_liveScrollView->setBackgroundColor(Color::rgba(0.1, 0.1, 0.12, 1));
  page->_liveScrollView->setTestId("live-scroll");
  v->addSubview(page->_liveScrollView);
  page->_liveImage = std::make_shared<ImageView>(Rect{0, 0, video.width(), video.height()});
  page->_liveImage->setContentMode(ContentMode::ScaleAspectFit);
  page->_liveImage->setUserInteractionEnabled(true);
  page->_liveImage->setTestId("live-picture");
  page->_liveScrollView->addSubview(page->_liveImage);
  page->_liveLabel = std::make_shared<Label>(Rect{20, video.height() / 2 - 20, video.width() - 40, 40});
  page->_liveLabel->setTextAlignment(TextAlignment::Center);
  page->_liveLabel->setTextColor(Color::white());
  page->_liveLabel->setFont(Font::boldSystemFont(kind == 2 ? 15 : 20));
  page->_liveLabel->setNumberOfLines(2);
  page->_liveLabel->setHidden(true);
  page->_liveLabel->setTestId("live-label");
  v->addSubview(page->_liveLabel);
  // Status indicators over the picture (placed by adjustStatusIndicator).
  auto indicator = [&](const char* image, const char* id) {
    auto i = std::make_shared<ImageView>(Rect{0, 0, 40, 40});
    i->setImage(Image::named(image));
    i->setHidden(true);
    i->setTestId(id);
    v->addSubview(i);
    return i;
  };
  page->_ptzImageSD = indicator("liveview_status_sound", "live-sd");
  page->_ptzImageMD = indicator("liveview_status_motion", "live-md");
  page->_ptzImageTD = indicator("liveview_status_temperature", "live-td");
  page->_ptzLabelTD = std::make_shared<Label>(Rect{0, 0, 62, 30});
  page->_ptzLabelTD->setTextColor(Color::white());
  // Readable over a bright sky as over a dark room.
  page->_ptzLabelTD->setBackgroundColor(Color::rgba(0, 0, 0, 0.6));
  page->_ptzLabelTD->setTextAlignment(TextAlignment::Center);
  page->_ptzLabelTD->layer().cornerRadius = 6;
  page->_ptzLabelTD->setTestId("live-temperature");
  page->_ptzLabelTD->setHidden(true);
  v->addSubview(page->_ptzLabelTD);

  // The toolbar: a paging view whose one page is the toolbar view. A tile builds its buttons too
  // (the page's state keeps them), but never shows a toolbar.
  const double barHeight = 177;
  const Rect bar = kind == 0 ? Rect{0, 527, 703, barHeight} : Rect{0, size.height - barHeight, size.width, barHeight};
  page->_ptzScrollView = UIScrollPagingView::create(bar);
  page->_ptzScrollView->setTestId("live-toolbar");
  page->_ptzView = std::make_shared<View>(Rect{0, 0, bar.width(), barHeight});
  page->_ptzView->setBackgroundColor(Color::rgba(0.16, 0.17, 0.18, 1));
  View& tb = *page->_ptzView;
  page->_ptzButtonMute = toolButton(tb, "liveview_control_mobile_sound_unmute", "live-mute");
  page->_ptzButtonSpeaker = toolButton(tb, "liveview_control_camera_speaker_normal", "live-speaker");
  page->_ptzButtonSnapshot = toolButton(tb, "liveview_control_snapshot_normal", "live-snapshot");
  page->_ptzButtonHD = toolButton(tb, "liveview_control_720p_normal", "live-hd");
  page->_ptzButtonLullaby = toolButton(tb, "liveview_control_lullaby_normal", "live-lullaby");
  page->_ptzButtonMRecording = toolButton(tb, "liveview_control_manual_recording_normal", "live-recording");
  page->_ptzButtonPTMode = toolButton(tb, "liveview_control_pt_gesture_normal", "live-ptmode");
  page->_ptzButtonPT = toolButton(tb, "liveview_control_pt_preset_normal", "live-presets");
  page->_ptzButtonWalkieTalkie = toolButton(tb, "liveview_control_2way_normal", "live-2way");
  page->_ptzButtonIR = toolButton(tb, "liveview_control_nightview_auto_normal", "live-ir");
  page->_ptzButtonViewMode = toolButton(tb, "liveview_control_viewmode_normal", "live-viewmode");
  page->_ptzButtonWLED = toolButton(tb, "liveview_control_whitelight_normal", "live-wled");
  page->_ptzButtonFullScreen = toolButton(tb, "liveview_control_fullscreen_normal", "live-fullscreen");
  page->_ptzButtonBrightness = toolButton(tb, "liveview_control_brightness_normal", "live-brightness");
  page->_ptzButtonInfo = toolButton(tb, "liveview_control_info_normal", "live-info-button");
  // The relay count-down row above the buttons.
  page->_ptzLabelRelayTimeout = std::make_shared<Label>(Rect{15, 14, 190, 30});  // beside the 44-point buttons
  page->_ptzLabelRelayTimeout->setTextColor(Color::white());
  page->_ptzLabelRelayTimeout->setFont(Font::systemFont(16));
  page->_ptzLabelRelayTimeout->setTestId("live-relay-timeout");
  tb.addSubview(page->_ptzLabelRelayTimeout);
  page->_ptzButtonRelayHelp = std::make_shared<Button>(Rect{205, 7, 44, 44});
  page->_ptzButtonRelayHelp->setImage(Image::named("liveview_control_timeout_icon"));
  page->_ptzButtonRelayHelp->setTestId("live-relay-help");
  tb.addSubview(page->_ptzButtonRelayHelp);
  page->_ptzButtonRelayResume = std::make_shared<Button>(Rect{260, 7, 130, 44});
  page->_ptzButtonRelayResume->setBackgroundColor(Color::rgba(0.7, 0.2, 0.0, 1));
  page->_ptzButtonRelayResume->setTitleColor(Color::white());
  page->_ptzButtonRelayResume->layer().cornerRadius = 6;
  page->_ptzButtonRelayResume->setTestId("live-relay-resume");
  tb.addSubview(page->_ptzButtonRelayResume);
  if (kind != 2) v->addSubview(page->_ptzScrollView);
  return v;
}

}  // namespace

// ---- creation ----

void IPCamLiveVC::registerLayouts() {
  const std::pair<const char*, int> layouts[] = {
      {"IPCamLiveVC_Standard_iPad", 0}, {"IPCamLiveVC_Fullscreen_iPad", 1}, {"IPCamLiveVC_Simple_iPad", 2}};
  // loadView calls this for each page, so names already registered are left as they are. The kind
  // is copied into the builder because the loop variable is gone by the time a layout is loaded.
  for (const auto& [name, kind] : layouts)
    if (!Layouts::has(name))
      Layouts::registerLayout(name, [kind = kind](ViewController* owner) { return buildLayout(owner, kind); });
}

// One flag for the whole process, not one for each page, handed out by reference. checkRelayTime
// writes it and then applies it to the help button and the count-down label of its own page.
bool& IPCamLiveVC::timeoutHiddenFlag() {
  static bool hidden = true;
  return hidden;
}
// Shared by all pages in the same way: false from the check that finds no relay time left, true
// again from the next check that finds some.
bool& IPCamLiveVC::resumeHiddenFlag() {
  static bool hidden = true;
  return hidden;
}

std::shared_ptr<IPCamLiveVC> IPCamLiveVC::create(const std::string& nibName, const Value& infoDict, int64_t mode,
                                                 int64_t connType, bool startStreamFlag, int64_t initRelayTime,
                                                 int64_t leftRelayTime, bool hdFlag) {
  // The arguments go in through setPageArguments, so a page made here and a page given a
  // dictionary directly reach the same state by the same path.
  auto page = std::make_shared<IPCamLiveVC>();
  page->setPageArguments(Value{{"nibName", nibName},
                               {"InfoDict", infoDict},
                               {"Mode", mode},
                               {"ConnType", connType},
                               {"StartStreamFlag", startStreamFlag},
                               {"InitRelayTime", initRelayTime},
                               {"LeftRelayTime", leftRelayTime},
                               {"HDFlag", hdFlag}});
  return page;
}

IPCamLiveVC::~IPCamLiveVC() {
  for (auto* t : {&camTimer_, &snapshotTimer_, &waitConnectionTypeTimer_, &ptTutorialTimer_})
    if (*t) (*t)->invalidate();
  for (auto* t : {&_timerHideComponent, &_recordingTimer, &_blinkTimer, &_ptMDTimer, &_ptSDTimer})
    if (*t) (*t)->invalidate();
  NotificationCenterHandler::sharedInstance().removeObserver(this);
  platform::cancelPreviousPerformRequests(this);
  // The player is shared by the whole process. Without this test the end of a page that plays no
  // sound would silence another page that does.
  if (audioStarted_) AudioMan::stopLiveAudio(true);
  for (const auto id : {snapshotSoundID_, walkieTalkieBeginSoundID_, walkieTalkieEndSoundID_})
    platform::media::disposeSystemSound(id);
}

void IPCamLiveVC::setPageArguments(const Value& arguments) {
  // Anything but an object becomes an empty one, so takeArguments falls back to its defaults
  // instead of failing on a lookup.
  arguments_ = arguments.is_object() ? arguments : Value::object();
  takeArguments();
}

void IPCamLiveVC::takeArguments() {
  // Sets the page's state from the arguments in an order that matters: id and kind, then the mode,
  // then what a recorder mode overrides, and last the feature levels, which read infoDict_ and
  // tessaraID_. It can run again on the same page: the state is reset, while the sounds are
  // created only when their ids are still 0.
  const Value nib = arguments_.value("nibName", Value());
  if (nib.is_string() && !nib.get<std::string>().empty()) layoutName_ = nib.get<std::string>();
  const Value info = arguments_.value("InfoDict", Value::object());
  infoDict_ = info.is_object() ? info : Value::object();
  // The device number when there is one (a cloud device), else the MAC address (a local one).
  tessaraID_ = platform::stringValue(infoDict_, "korvono");
  // The kind follows from which id was found: 2 for a cloud device, 1 for a local one. A
  // dictionary with only "mac" therefore gives the MAC address as id and kind 1. The recorder
  // modes replace the kind further down.
  camMode_ = 2;
  if (tessaraID_.empty()) {
    tessaraID_ = platform::stringValue(infoDict_, "mac");
    camMode_ = 1;
  }
  mode_ = platform::intValue(arguments_.value("Mode", Value(1)));
  // The range test relies on kModePage being the lowest mode and kModeRecorderFullScreen the
  // highest; a mode added outside them would be turned into kModePage.
  if (mode_ < kModePage || mode_ > kModeRecorderFullScreen) mode_ = kModePage;
  lastConnType_ = platform::intValue(arguments_.value("ConnType", Value(0)));
  ptzZoomLevel_ = 1;
  startStreamFlag_ = shouldStartAudio_ = platform::boolValue(arguments_.value("StartStreamFlag", Value(true)));
  initRelayTime_ = platform::intValue(arguments_.value("InitRelayTime", Value(0)));
  // Without a LeftRelayTime the whole initial time counts as left.
  leftRelayTime_ = platform::intValue(arguments_.value("LeftRelayTime", Value(initRelayTime_)));
  useHDFlag_ = true;
  streamingFlag_ = firstVideoCome_ = false;
  ptCurrentUIMode_ = TessaraGlobalHandler::getPTUImode();
  // A page in kModePage alone starts with this false; viewWillAppear passes the flag on when it
  // asks for the page bar, so that bar is not enabled there until the flag turns true.
  isCamNotifyDone_ = mode_ != kModePage;
  shouldSnapshot_ = _audioRecording = subMenuAnimating_ = false;
  _speakerOn = true;
  _ptIndicatorArray.clear();
  if (mode_ == kModeRecorderChannel || mode_ == kModeRecorderFullScreen) {
    // For a recorder the stored connection type replaces the ConnType argument, and the kind found
    // from the id above is overridden as well.
    lastConnType_ = platform::intValueOf(platform::UserDefaults::standard().stringForKey("g_NVRConnectionType"));
    camMode_ = CameraHandler::kTypeRecorder;
  }
  computeFeatureLevels();
  if (!snapshotSoundID_) snapshotSoundID_ = platform::media::createSystemSound("camera", "wav");
  if (!walkieTalkieBeginSoundID_)
    walkieTalkieBeginSoundID_ = platform::media::createSystemSound("WalkieTalkie_03", "wav");
  if (!walkieTalkieEndSoundID_) walkieTalkieEndSoundID_ = platform::media::createSystemSound("WalkieTalkie_04", "wav");
}

bool IPCamLiveVC::findAtFeature(const std::string& code) const {
  return listHas(infoDict_, "feature", code);
}
bool IPCamLiveVC::findAtDeviceFeature(const std::string& code) const {
  return listHas(infoDict_, "device_feature", code);
}

int64_t IPCamLiveVC::levelOf(const std::string& code) const {
  // The levels are 0 for not offered, 1 for offered as an upgrade and 2 for usable. With PTZ in
  // "feature" and in "device_feature" the result is 2; with it in "feature" alone a cloud camera
  // gets 1 and a local one 0. A code found in "device_feature" alone is 0. Without a hub the form
  // of the id decides whether the camera counts as a cloud one.
  auto hub = TessaraGlobalHandler::sharedInstance();
  const bool cloud = hub ? hub->isRemoteDevice(tessaraID_) : CameraHandler::isKorvoNumber(tessaraID_);
  if (!findAtFeature(code)) return 0;
  if (findAtDeviceFeature(code)) return 2;
  // The model has it and the firmware does not report it: a local camera cannot offer it, a cloud
  // one offers the upgrade.
  return cloud ? 1 : 0;
}

void IPCamLiveVC::computeFeatureLevels() {
  // Starts again from the defaults, so no level of an earlier device stays behind when the
  // arguments are taken a second time.
  levels_ = FeatureLevels{};
  levels_.lullaby = levelOf("LULLABY");
  levels_.ptz = levelOf("PTZ");
  levels_.fishEye = levelOf("FISHEYE");
  levels_.ir = levelOf("IR");
  levels_.wled = levelOf("WLED");
  levels_.brightness = levelOf("Brightness");
  const int64_t wa = levelOf("2WA"), wf = levelOf("2WF");
  // The two codes share one button, and either of them reported by the firmware is enough for
  // level 2. A cloud camera whose model lists 2WA while its firmware reports 2WF has wa 1 and wf
  // 0, yet ends at 2.
  if (wa != 0 || wf != 0) levels_.walkieTalkie = (findAtDeviceFeature("2WA") || findAtDeviceFeature("2WF")) ? 2 : 1;
  levels_.hd = 2;
  // The level is tested beside the lists: a local camera whose model names PTZ but whose firmware
  // does not report it has level 0 and is not taken as wide.
  wideRatio_ = levels_.ptz != 0 && findAtFeature("PTZ") && findAtFeature("PIR");
  if (levels_.lullaby != 0) lullabyConfig_ = TessaraGlobalHandler::loadDeviceLullabyConfigByMac(tessaraID_);
}

// ---- the view ----

void IPCamLiveVC::loadView() {
  // Registration has to come before the load, which finds a layout by its name. Loading also fills
  // the page's view fields, which viewDidLoad uses straight away. A layout name nobody registered
  // falls back to the standard one.
  registerLayouts();
  auto v = Layouts::load(layoutName_, this);
  if (!v) v = Layouts::load("IPCamLiveVC_Standard_iPad", this);
  setView(v);
}

// Completes the views that buildLayout made. What differs by mode is settled here: who gets the
// toolbar's content, which back button is shown and which title is set. The places of the
// toolbar's buttons come later, from adjustPosition in viewWillAppear.
void IPCamLiveVC::viewDidLoad() {
  initInfoView();
  makeSubMenus();
  wireToolbar();
  observeAnswers();
  // Tool controls: the relay row starts hidden; the resume button says what it does.
  _ptzLabelRelayTimeout->setText(platform::localizedString("LABEL_TIMEOUT"));
  _ptzButtonRelayResume->setTitle(platform::localizedString("BUTTON_RESUME"));
  _ptzLabelRelayTimeout->setHidden(true);
  _ptzButtonRelayHelp->setHidden(true);
  _ptzButtonRelayResume->setHidden(true);
  // The privacy cover, for a model that has privacy mode.
  if (findAtFeature("PRIVACY")) {
    // Made hidden, with the picture's frame. When this branch is skipped, showPrivacyCover makes
    // the cover itself the first time one has to be shown.
    _privacyView = PrivacyView::initWithFrame(_liveScrollView->frame());
    _privacyView->setBackgroundColor(Color::black());
    _privacyView->setHidden(true);
    _privacyView->setTestId("live-privacy");
    view()->addSubview(_privacyView);
  }
  if (mode_ == kModeTile) setLiveViewHudType(256);
  if (mode_ != kModeTile) {
    _ptzScrollView->setShouldShowDotOnSinglePage(false);
    _ptzScrollView->addContentView(_ptzView);
    // In full screen the bar lies over the picture, so the video is left to shine through it.
    if (mode_ == kModeFullScreen || mode_ == kModeRecorderFullScreen) _ptzScrollView->setAlpha(0.8);
  }
  if (mode_ == kModeFullScreen || mode_ == kModeRecorderFullScreen) setTitle(pageTitle());
  // The page holds its bar items and they hold these handlers; a strong pointer in a handler would
  // keep the page alive.
  std::weak_ptr<ViewController> weak = weak_from_this();
  if (mode_ == kModeRecorderChannel) {
    auto back = std::make_shared<BarButtonItem>(platform::localizedString("UI_BTN_NAVIBACK"),
                                                BarButtonItemStyle::Bordered, [weak](BarButtonItem&) {
                                                  if (auto page = std::dynamic_pointer_cast<IPCamLiveVC>(weak.lock()))
                                                    page->nvrBackButonClick(nullptr);
                                                });
    // The bar's own blue would not read on the teal bar: black does, as on the bar's back button.
    if (auto b = std::dynamic_pointer_cast<Button>(back->barView())) b->setTitleColor(Color::black());
    navigationItem().setLeftBarButtonItem(back);
  }
  if (mode_ == kModeFullScreen || mode_ == kModeRecorderFullScreen)
    navigationItem().setLeftBarButtonItem(
        UIBarButtonItem_StyledButton::styledBackBarButtonItemWithTarget(this, [weak](Control&) {
          if (auto page = std::dynamic_pointer_cast<IPCamLiveVC>(weak.lock())) page->fullScreenBackButtonClick(nullptr);
        }));
  else
    navigationItem().setHidesBackButton(true);
  // Full duplex is stored at once for a model with 2WF and without 2WA. It goes under the MAC
  // address and not under tessaraID_, which for a cloud device is the device number.
  if (findAtFeature("2WF") && !findAtFeature("2WA"))
    if (auto hub = TessaraGlobalHandler::sharedInstance())
      hub->saveDeviceFullDuplexEnabled(platform::stringValue(infoDict_, "mac"), true);
  // Tiles and recorder pages send no entry event.
  if (mode_ == kModePage || mode_ == kModeFullScreen) {
    const char* category = mode_ == kModePage ? "Liveview" : "Full_Screen_Liveview";
    const std::string action = mode_ == kModePage ? "Enter_Liveview" : "Enter_Full_Screen_Liveview";
    myGoogleAnalyticsWrapper::sendEvent(category, action,
                                        action + ", " + platform::stringValue(infoDict_, "model") + ", " +
                                            platform::stringValue(infoDict_, "hw_ver") + ", " +
                                            platform::stringValue(infoDict_, "korvono"),
                                        1);
  }
  if (mode_ == kModePage)
    if (auto hub = TessaraGlobalHandler::sharedInstance()) hub->setIsCountForRatting(true);
}

// Falls back from name to model to id, so a camera with an empty name and the model "X1" is shown
// as "X1". Recorder pages show the model at once and do not look at the name.
std::string IPCamLiveVC::pageTitle() const {
  if (mode_ == kModeRecorderChannel || mode_ == kModeRecorderFullScreen)
    return platform::stringValue(infoDict_, "model");
  std::string t = platform::stringValue(infoDict_, "name");
  if (t.empty()) t = platform::stringValue(infoDict_, "model");
  if (t.empty()) t = tessaraID_;
  return t;
}

// The order of the steps counts. The name is refreshed before the title is drawn, the connecting
// overlay exists before a start can animate it, and the toolbar is laid out before the device
// answers. Then either a recorder channel is started, or a camera, or the page just takes over the
// state the hub already knows.
void IPCamLiveVC::viewWillAppear(bool) {
  auto hub = TessaraGlobalHandler::sharedInstance();
  Application::shared().setIdleTimerDisabled(true);
  // The list's entry may have been renamed since the page was made.
  if (mode_ != kModeTile && hub) {
    if (camMode_ == 2 && hub->remoteDevice()) {
      // The list's current index may point at another device by now, so the name is taken over
      // only when the ids agree.
      if (const Value* d = hub->remoteDevice()->dictionaryAt(hub->currRemoteDeviceIndex());
          d && platform::stringValue(*d, "korvono") == tessaraID_ && d->contains("name"))
        infoDict_["name"] = (*d)["name"];
    } else if (camMode_ == 1 && hub->localDevice()) {
      if (const auto* r = hub->localDevice()->recordAt(hub->currLocalDeviceIndex()); r && r->mac() == tessaraID_)
        if (r->name()) infoDict_["name"] = *r->name();
    }
  }
  makeConnectingOverlay();
  view()->addSubview(_indicatorView);
  const std::string title = pageTitle();
  currentDeviceTitle = title;
  if (mode_ == kModePage || mode_ == kModeRecorderChannel) {
    auto label = std::make_shared<Label>(Rect{0, 12, view()->bounds().width(), 20});
    label->setBackgroundColor(Color::clear());
    label->setAutoresizingMask(FlexibleWidth);
    label->setTextColor(Color::white());
    label->setFont(Font::boldSystemFont(20));
    label->setShadowColor(Color::gray());
    label->setTextAlignment(mode_ == kModePage ? TextAlignment::Left : TextAlignment::Center);
    label->setText(title);
    navigationItem().setTitleView(label);
    askForPageBar(mode_ == kModeRecorderChannel ? true : isCamNotifyDone_);
  } else {
    setTitle(title);
  }
  if (_liveScrollView) _liveScrollView->setZoomScale(static_cast<double>(ptzZoomLevel_), false);
  displayMuteButtonWithToggle(false);
  adjustPosition();
  adjustInfoView();
  if (isConnecting_) _indicatorView->startAnimatingWithString("");

  // With the start flag the page registers with the hub before it asks for anything, since the
  // answers go to the registered page.
  if (startStreamFlag_ && hub) {
    if (mode_ == kModeRecorderChannel || mode_ == kModeRecorderFullScreen) {
      camMode_ = CameraHandler::kTypeRecorder;
      registerWithHub(true);
      // startRequestFlag_ keeps a second appearance from asking for the same video again;
      // stopStream clears it. A recorder page in full screen just registers, as the page it came
      // from leaves its stream running.
      if (mode_ == kModeRecorderChannel && !startRequestFlag_) {
        sendVideoStart();
        startRequestFlag_ = isConnecting_ = true;
        _indicatorView->startAnimatingWithString("");
      }
    } else {
      // The hub's own knowledge of the device replaces the kind that takeArguments derived from
      // the presence of a device number.
      camMode_ = hub->isRemoteDevice(tessaraID_) ? 2 : 1;
      registerWithHub();
      continueStart();
    }
  } else if (hub) {
    // A page that does not start the stream draws its state from the configuration the hub holds.
    // The key is the MAC address for a local device and the device number otherwise.
    const std::string key =
        camMode_ == 1 ? platform::stringValue(infoDict_, "mac") : platform::stringValue(infoDict_, "korvono");
    updateDeviceStatus(hub->camGetConfigureInfo(key));
  }

  // A missing "online" counts as 1. An offline tile gets its message and no tick timer, and it
  // stops waiting for a connection type that will not come.
  if (mode_ == kModeTile && platform::intValue(infoDict_.value("online", Value(1))) == 0) {
    char text[160];
    std::snprintf(text, sizeof text, "%s offline", tessaraID_.c_str());
    showMessage(text, "", true);
    if (waitConnectionTypeTimer_) waitConnectionTypeTimer_->invalidate();
    waitConnectionTypeTimer_.reset();
  } else {
    // viewWillDisappear drops the timer, so a page that returns gets a new one. Without the test
    // two timers could run side by side and count the relay time down twice as fast.
    if (!camTimer_) {
      camTimer_ = pageTimer(kTickInterval, true, &IPCamLiveVC::triggerCamTimer);
    }
    // Full screen opens with a free picture: the sub menu, the toolbar and the info panel are put
    // away. The top bar is still shown at this point and is hidden once the page has appeared.
    if (mode_ == kModeFullScreen || mode_ == kModeRecorderFullScreen) {
      closeCurrentSubMenuAnimated(false);
      _ptzScrollView->setHidden(true);
      setTopBarHidden(false);
      _infoView->setHidden(true);
      if (_ptzButtonInfo) _ptzButtonInfo->setSelected(false);
    } else {
      setTopBarHidden(false);
    }
    setLiveViewHudType(256);
  }
}

void IPCamLiveVC::viewDidAppear(bool) {
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (mode_ == kModeFullScreen || mode_ == kModeRecorderFullScreen) setTopBarHidden(true);
  // Back into view: this page takes the device's answers back.
  registerWithHub();
  if (_privacyView && hub) {
    const std::string key =
        camMode_ == 1 ? platform::stringValue(infoDict_, "mac") : platform::stringValue(infoDict_, "korvono");
    const Value info = hub->camGetConfigureInfo(key);
    // The stored configuration is used only once it carries CONFIG_DONE. While PRIVACY is on the
    // page bar is still asked for, but the device status is not applied from here.
    if (info.is_object() && info.contains("CONFIG_DONE")) {
      askForPageBar(mode_ == kModePage ? true : isCamNotifyDone_);
      const Value& privacy = info.contains("PRIVACY") ? info.at("PRIVACY") : Value();
      if (!platform::boolValue(privacy)) updateDeviceStatus(info);
    }
  }
  if (levels_.ptz == 2 && mode_ != kModeTile) {
    auto& d = platform::UserDefaults::standard();
    Value counts = d.objectForKey("pt_tutorial");
    if (!counts.is_object()) counts = Value::object();
    // The showings are counted for each camera under its MAC address, without colons and in lower
    // case: "AA:0B:1C" becomes "aa0b1c". Both spellings of an address thus share one count.
    std::string mac;
    for (char c : platform::stringValue(infoDict_, "mac"))
      if (c != ':') mac += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const int64_t count = counts.contains(mac) ? platform::intValue(counts[mac]) : 0;
    // The counts 0, 1 and 2 pass and are stored as 1, 2 and 3, so a camera's tutorial is shown
    // three times. It is counted when it is shown, not when it is closed.
    if (count <= 2) {
      counts[mac] = count + 1;
      d.setObject("pt_tutorial", counts);
      d.synchronize();
      const Rect pic = _liveImage->frame();
      _ptTutorialView = std::make_shared<View>(Rect{0, 0, pic.width(), pic.height()});
      _ptTutorialView->setBackgroundColor(Color::rgba(35 / 255.0, 35 / 255.0, 35 / 255.0, 0.8));
      _ptTutorialView->setTestId("live-tutorial");
      auto img = std::make_shared<ImageView>(Rect{222, 112, 260, 304});
      img->setImage(Image::named("liveview_tutorial_image"));
      img->setContentMode(ContentMode::Top);
      img->setCenter({pic.width() / 2, pic.height() / 2});
      _ptTutorialView->addSubview(img);
      // A tap on the tutorial ends it at once, before its time-out.
      auto tap = std::make_shared<TapGestureRecognizer>();
      std::weak_ptr<ViewController> weak = weak_from_this();
      tap->addTarget(this, [weak](GestureRecognizer& g) {
        if (g.state() != GestureState::Ended) return;
        if (auto page = std::dynamic_pointer_cast<IPCamLiveVC>(weak.lock())) page->stopPTTutorialTimer();
      });
      _ptTutorialView->addGestureRecognizer(tap);
      view()->addSubview(_ptTutorialView);
      startPTTutorialTimer();
    }
  }
  auto& d = platform::UserDefaults::standard();
  // Only the presence of the value is tested, not the version stored in it, so the hint is
  // prepared once and not again after an update.
  if (d.objectForKey("MYAPP_VIRGIN").is_null()) {
    if (!_MyAppHintPop) {
      // Made by class name: the account pages register it (a plain page until they do).
      _MyAppHint = HubPages::make("MyAppsHintVC");
      if (!_MyAppHint) _MyAppHint = std::make_shared<ViewController>("MyAppsHintVC_iPad");
      _MyAppHintPop = std::make_shared<PopoverController>(std::make_shared<NavigationController>(_MyAppHint));
    }
    d.setObject("MYAPP_VIRGIN", platform::app::infoString("CFBundleVersion"));
    d.synchronize();
  }
  if (mode_ == kModeFullScreen || mode_ == kModeRecorderFullScreen) checkRelayTime();
}

// Also runs when the page merely hands over to full screen. What belongs to the visible page ends
// in either case: the recording, the tick timer, the spinners and the tutorial. The stream and the
// tunnel end only when `stop` comes out true.
void IPCamLiveVC::viewWillDisappear(bool) {
  Application::shared().setIdleTimerDisabled(false);
  if (_liveRecording) doStartStopLiveViewRecording(nullptr);
  if (_twoWayAudioIndicatorView) _twoWayAudioIndicatorView->stopAnimating();
  if (_irIndicatorView) _irIndicatorView->stopAnimating();
  stopCamTimer();
  if (_timerHideComponent) _timerHideComponent->invalidate();
  _timerHideComponent.reset();
  // Which modes end the stream: a page or a recorder channel unless it goes to full screen, and a
  // tile unless it goes to full screen and also has the focus. The two full screen modes leave it
  // at false, so the stream outlives them.
  bool stop = false;
  if (mode_ == kModeTile) stop = !(toFullScreen_ && isMultiViewFocus_);
  if (mode_ == kModePage || mode_ == kModeRecorderChannel) stop = !toFullScreen_;
  if (stop) {
    // The stop requests go out first and the tunnel is closed after them; the other way round
    // there would be no connection left to carry them.
    stopStream();
    if (mode_ == kModeTile) ++tunnelsClosed_;
    if (auto hub = TessaraGlobalHandler::sharedInstance()) hub->camClose(camMode_, tessaraID_, mode_ == kModeTile);
    myGoogleAnalyticsWrapper::sendEvent("Liveview", "PT_Control", ptCurrentUIMode_ != 0 ? "2" : "1", 1);
    myGoogleAnalyticsWrapper::sendEvent("Liveview", "Resolution_Type",
                                        platform::UserDefaults::standard().stringForKey("resolution") + ", " +
                                            platform::stringValue(infoDict_, "model") + ", " +
                                            platform::stringValue(infoDict_, "hw_ver"),
                                        1);
  }
  stopPTTutorialTimer();
}

void IPCamLiveVC::makeConnectingOverlay() {
  if (_indicatorView) return;
  const Rect b = view()->bounds();
  const bool withBar = mode_ == kModePage || mode_ == kModeRecorderChannel;
  // Where a toolbar is shown the overlay leaves its 177 points free: on a view 704 high it covers
  // 527, exactly the picture. The size is taken from the view at the first call, and later calls
  // keep the overlay that exists.
  _indicatorView = myActivityIndicatorView::create({0, 0, b.width(), b.height() - (withBar ? 177 : 0)}, 0.8,
                                                   Color::rgba(0.5, 0.5, 0.5, 1));
  _indicatorView->setTestId("live-connecting");
}

// Can be called at any time after the view is loaded: it makes the overlay when there is none,
// attaches it when it is not in this view, and starts it.
void IPCamLiveVC::startConnectingOverlay() {
  makeConnectingOverlay();
  if (_indicatorView->superview() != view()) view()->addSubview(_indicatorView);
  _indicatorView->startAnimatingWithString("");
}

// A recorder channel's registration with its channel starts that channel's live view at the
// recorder; every other registration carries no parameter.
void IPCamLiveVC::registerWithHub(bool withChannel) {
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (!hub || tessaraID_.empty()) return;
  Value param;
  // The parameter stays null for cameras and for a recorder registration without the channel. A
  // dictionary without "nvrCamIndex" means channel 0.
  if (withChannel && camMode_ == CameraHandler::kTypeRecorder)
    param = Value{{"Camera-ID", platform::intValue(infoDict_.value("nvrCamIndex", Value(0)))}};
  hub->camSetDelegate(camMode_, tessaraID_, std::dynamic_pointer_cast<CameraDelegate>(shared_from_this()), param);
}

// Gives callers a pointer that keeps the page alive. It needs a page already owned by a shared
// pointer, so it cannot be used in the constructor or the destructor.
std::shared_ptr<IPCamLiveVC> IPCamLiveVC::self() {
  return std::dynamic_pointer_cast<IPCamLiveVC>(shared_from_this());
}

// The camera start of modes 1 to 3 after registration: the first-tap alerts, then the video
// through the privacy state.
void IPCamLiveVC::continueStart() {
  // At most one alert is put up, the promotion before the plain firmware notice. Either one
  // returns without asking for video and leaves waitingFirstTapAnswer_ set, so the start has to go
  // on from the alert's answer.
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (!hub) return;
  auto app = tessaraLiteAppDelegate::sharedAppDelegate();
  const Value config = hub->getTessaraConfig();
  const std::string model = platform::stringValue(infoDict_, "model");
  bool promoted = false;
  if (const Value& models = platform::settings("liveview").value("promotion_models", Value::array()); models.is_array())
    for (const auto& m : models)
      if (m.is_string() && m.get<std::string>() == model) promoted = true;
  // The model test stands first so that the first-tap check, which concerns the promotion, is not
  // asked for models outside the list. Even then the alert needs a configuration marked as
  // published.
  if (promoted && app && app->checkPromoteGen2FirstTap(tessaraID_, false) && config.is_object() &&
      platform::boolValue(config.value("published", Value(false)))) {
    waitingFirstTapAnswer_ = true;
    myUIString::sharedInstance()->errorAlert(
        platform::localizedString("TITLE_NEW_FW_AVAILABLE"), platform::localizedString("fw_gen2_promotion"),
        std::dynamic_pointer_cast<AlertViewDelegate>(shared_from_this()), kTagPromotion);
    return;
  }
  if (platform::stringValue(infoDict_, "fw_uptodate") == "0" && app && app->checkDeviceFirstTap(tessaraID_, false)) {
    waitingFirstTapAnswer_ = true;
    myUIString::sharedInstance()->errorAlert(
        platform::localizedString("TITLE_NEW_FW_AVAILABLE"), platform::localizedString("NEW_FW_AVAILABLE"),
        std::dynamic_pointer_cast<AlertViewDelegate>(shared_from_this()), kTagFirmware);
    return;
  }
  // A tile asks for video each time it gets here, a page only when no request is pending. Full
  // screen asks for nothing, since the stream of the page before it is still running.
  if (mode_ == kModeTile || (mode_ == kModePage && !startRequestFlag_)) {
    requestVideo();
    startRequestFlag_ = isConnecting_ = true;
    if (_indicatorView) _indicatorView->startAnimatingWithString("");
  }
}

// Every start of a camera's video asks for its privacy state first when it has privacy mode: the
// answer (0x527) starts the video or shows the cover, so a camera in privacy mode never streams.
void IPCamLiveVC::requestVideo() {
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (!hub) return;
  // Recorder channels skip the question. For the others waitingPrivacy_ marks the open question,
  // and stopStream clears it together with the other request flags.
  if (camMode_ != CameraHandler::kTypeRecorder && hub->camCheckPrivacyMode(camMode_, tessaraID_)) {
    waitingPrivacy_ = true;
    hub->camGetPrivacyModeWithKey(tessaraID_);
    return;
  }
  sendVideoStart();
}

// The video request itself, at the resolution the user chose last for this camera (none lets the
// hub choose).
void IPCamLiveVC::sendVideoStart() {
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (!hub) return;
  const auto key = getSavedResolutionKey();
  hub->camStartVideo(camMode_, tessaraID_, key ? savedResolution(*key) : std::nullopt);
}

// Does nothing when the list page is gone, or for tiles and full screen. A recorder channel passes
// true whatever the argument says. A camera page passes the argument on, but not while it records,
// so the segments stay as they are until the recording ends.
void IPCamLiveVC::askForPageBar(bool enable) {
  auto list = pageCTL_.lock();
  if (!list) return;
  if (mode_ == kModeRecorderChannel)
    list->setSegmentEnable(true, 8, *this);
  else if (mode_ == kModePage && !_liveRecording)
    list->setSegmentEnable(enable, 0, *this);
}

// ---- stream, audio and tunnel ----

void IPCamLiveVC::startStream() {
  // The three refusals, an offline camera, a shown privacy cover and a missing hub, all come
  // before the flags are set. A refused start therefore does not leave the page marked as
  // connecting.
  if (platform::intValue(infoDict_.value("online", Value(1))) == 0) return;
  if (privacyCoverShown()) return;
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (!hub) return;
  startRequestFlag_ = isConnecting_ = true;
  if (_indicatorView) _indicatorView->startAnimatingWithString("");
  registerWithHub();
  if (camMode_ == CameraHandler::kTypeRecorder) {
    sendVideoStart();
    return;
  }
  requestVideo();
}

namespace {
// Stop requests to a recorder carry the channel as text, while registerWithHub sends it as a
// number. A missing index gives "0".
std::string channelText(const Value& info) {
  return std::to_string(platform::intValue(info.value("nvrCamIndex", Value(0))));
}
}  // namespace

// The complete stop: it also forgets the pending request and the open privacy question, so the
// next appearance may start the video anew. shouldStartAudio_ goes back to true because the sound
// stops here too and has to be asked for again.
void IPCamLiveVC::stopStream() {
  firstVideoCome_ = false;
  shouldStartAudio_ = true;
  startRequestFlag_ = streamingFlag_ = isConnecting_ = waitingPrivacy_ = false;
  if (_indicatorView) _indicatorView->stopAnimating();
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (hub) {
    // A recorder is sent the channel with its video stop and no audio stop; a camera needs one
    // request for each of the two streams.
    if (camMode_ == CameraHandler::kTypeRecorder) {
      hub->camStopVideo(camMode_, tessaraID_, Value(channelText(infoDict_)));
    } else {
      hub->camStopVideo(camMode_, tessaraID_, Value());
      hub->camStopAudio(camMode_, tessaraID_);
    }
  }
  AudioMan::stopLiveAudio(true);
  audioStarted_ = false;
}

// Stops the picture and leaves the sound alone: no audio stop is sent and the player goes on. That
// is why shouldStartAudio_ is set to false here, where the other stops set it to true. The request
// flags also stay as they are.
void IPCamLiveVC::stopVideo() {
  streamingFlag_ = firstVideoCome_ = shouldStartAudio_ = false;
  if (auto hub = TessaraGlobalHandler::sharedInstance())
    hub->camStopVideo(camMode_, tessaraID_,
                      camMode_ == CameraHandler::kTypeRecorder ? Value(channelText(infoDict_)) : Value());
}

// The stop used when the relay time has run out. Unlike stopStream it leaves the request flags and
// the connecting overlay untouched. For a recorder it returns after the video stop, before the
// player is reached.
void IPCamLiveVC::wrapperToStopVideo() {
  streamingFlag_ = firstVideoCome_ = false;
  shouldStartAudio_ = true;
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (!hub) return;
  if (camMode_ == CameraHandler::kTypeRecorder) {
    hub->camStopVideo(camMode_, tessaraID_, Value(channelText(infoDict_)));
    return;
  }
  hub->camStopVideo(camMode_, tessaraID_, Value());
  hub->camStopAudio(camMode_, tessaraID_);
  AudioMan::stopLiveAudio(true);
  audioStarted_ = false;
}

// Sound is asked for only by a camera page that has the focus, so several tiles do not all send
// theirs. shouldStartAudio_ is cleared even when nothing was sent. audioStarted_ is not set here:
// this is a request, not yet sound.
void IPCamLiveVC::startAudio() {
  if (audioStarted_) return;
  if (camMode_ != CameraHandler::kTypeRecorder && isMultiViewFocus_)
    if (auto hub = TessaraGlobalHandler::sharedInstance()) hub->camStartAudio(camMode_, tessaraID_);
  shouldStartAudio_ = false;
}

// Ends the sound while the video goes on. The queued packets are thrown away with the player, so
// none of the old sound is heard after a later start.
void IPCamLiveVC::stopAudio() {
  shouldStartAudio_ = true;
  if (camMode_ != CameraHandler::kTypeRecorder)
    if (auto hub = TessaraGlobalHandler::sharedInstance()) hub->camStopAudio(camMode_, tessaraID_);
  AudioMan::stopLiveAudio(true);
  audioStarted_ = false;
}

void IPCamLiveVC::forceCloseTunnel() {
  ++tunnelsClosed_;
  if (auto hub = TessaraGlobalHandler::sharedInstance()) hub->camClose(camMode_, tessaraID_, true);
}

// Sends a start with the new resolution without stopping the video first. The choice is not saved
// here; savedResolution will not know of it unless the caller stores it.
void IPCamLiveVC::ChangeResolution(const std::string& resolution) {
  if (auto hub = TessaraGlobalHandler::sharedInstance()) hub->camStartVideo(camMode_, tessaraID_, resolution);
}

// The id "1234" gives the key "1234_SavedResolution". An empty id gives none, as all devices
// without an id would otherwise share one saved choice.
std::optional<std::string> IPCamLiveVC::getSavedResolutionKey() const {
  if (tessaraID_.empty()) return std::nullopt;
  return tessaraID_ + "_SavedResolution";
}

// ---- snapshots of a tile ----

void IPCamLiveVC::startSnapshot() {
  // Two phases. While the connection type is 0, not known yet, one snapshot is asked for and
  // waitConnectionStateForSnapshot looks again later. Once the type is known that method calls
  // back here, and the repeating timer starts with the interval for that type.
  if (lastConnType_ != 0) {
    const double interval = lastConnType_ == 1 ? kSnapshotLocalInterval : kSnapshotOtherInterval;
    if (snapshotTimer_) snapshotTimer_->invalidate();
    shouldSnapshot_ = true;
    snapshotTimer_ = pageTimer(interval, true, &IPCamLiveVC::doSnapshot);
    return;
  }
  doSnapshot();
  // An offline camera is not waited for: its type would stay unknown and the retries would go on
  // without end.
  if (platform::intValue(infoDict_.value("online", Value(1))) != 0) {
    if (waitConnectionTypeTimer_) waitConnectionTypeTimer_->invalidate();
    waitRetried_ = false;
    waitConnectionTypeTimer_ = pageTimer(kConnTypeFirstWait, false, &IPCamLiveVC::waitConnectionStateForSnapshot);
  }
}

// A timer of this page that calls one of its operations while the page lives (it holds the page
// weakly, and ends with it).
std::shared_ptr<platform::Timer> IPCamLiveVC::pageTimer(double seconds, bool repeats,
                                                        void (IPCamLiveVC::*operation)()) {
  std::weak_ptr<ViewController> weak = weak_from_this();
  return platform::Timer::scheduled(
      seconds, repeats,
      [weak, operation](platform::Timer&) {
        if (auto page = std::dynamic_pointer_cast<IPCamLiveVC>(weak.lock())) (page.get()->*operation)();
      },
      weak_from_this());
}

// Each look is a one-shot timer that sets up the next one when the type is still 0. The chain ends
// when the type is known or when stopSnapshotTimers cancels the timer that is waiting.
void IPCamLiveVC::waitConnectionStateForSnapshot() {
  if (lastConnType_ != 0) {
    if (waitConnectionTypeTimer_) waitConnectionTypeTimer_->invalidate();
    waitConnectionTypeTimer_.reset();
    startSnapshot();
    return;
  }
  // Still not known: the tunnel is closed, a snapshot asked again (it builds the tunnel anew) and the
  // type looked at again 10 s on.
  ++tunnelsClosed_;
  if (auto hub = TessaraGlobalHandler::sharedInstance()) hub->camClose(camMode_, tessaraID_, true);
  doSnapshot();
  waitConnectionTypeTimer_ = pageTimer(kConnTypeRetryWait, false, &IPCamLiveVC::waitConnectionStateForSnapshot);
}

// The request is posted and so runs on a later turn of the main loop, by which time the page may
// be gone; hence the weak pointer. The page registers first, so the picture that comes back finds
// it as the delegate.
void IPCamLiveVC::doSnapshot() {
  std::weak_ptr<ViewController> weak = weak_from_this();
  platform::RunLoop::main().post([weak] {
    auto page = std::dynamic_pointer_cast<IPCamLiveVC>(weak.lock());
    if (!page) return;
    page->registerWithHub();
    ++page->snapshotsAsked_;
    if (auto hub = TessaraGlobalHandler::sharedInstance()) hub->camGetSnapshot(page->camMode_, page->tessaraID_);
  });
}

// Leaves snapshot mode. With shouldSnapshot_ false, checkRelayTime again stops the video, and not
// the snapshot timer, when the relay time runs out.
void IPCamLiveVC::stopSnapshot() {
  firstVideoCome_ = false;
  shouldStartAudio_ = true;
  stopSnapshotTimers();
  shouldSnapshot_ = false;
}

void IPCamLiveVC::stopSnapshotTimers() {
  if (snapshotTimer_) snapshotTimer_->invalidate();
  if (waitConnectionTypeTimer_) waitConnectionTypeTimer_->invalidate();
  snapshotTimer_.reset();
  waitConnectionTypeTimer_.reset();
}

// ---- the tick and the relay count-down ----

void IPCamLiveVC::stopCamTimer() {
  if (camTimer_) camTimer_->invalidate();
  camTimer_.reset();
}

// Shows the sums gathered since the last tick and sets them back to zero. The labels say "fps" and
// "kbps", so they are right only while a tick lasts one second; another interval would need a
// division by it.
void IPCamLiveVC::triggerCamTimer() {
  char fps[32], kbps[32];
  std::snprintf(fps, sizeof fps, "%ld fps", static_cast<long>(totalFrameRate_));
  // Dividing by 125 turns bytes into kilobits, as 125 bytes are 1000 bits: 250000 bytes show as
  // "2000.0 kbps".
  std::snprintf(kbps, sizeof kbps, "%.1f kbps", static_cast<double>(totalBitRate_) / 125.0);
  setInfoText(std::string(fps), 5);
  setInfoText(std::string(kbps), 6);
  totalFrameRate_ = totalBitRate_ = 0;
  // Relay time is spent only while pictures really arrive over connection type 3. Before the first
  // picture the count stands still, and the stop at zero clears these flags, so the ticks then
  // cease to count.
  if (streamingFlag_ && lastConnType_ == 3 && firstVideoCome_) {
    --leftRelayTime_;
    checkRelayTime();
  }
}

// Brings the relay row in line with leftRelayTime_ and ends the stream at zero. It is called by
// the tick after each step down and by a full screen page as it appears, so a time already used up
// is noticed without waiting for a tick. An id that is not in the form of a device number is
// skipped.
void IPCamLiveVC::checkRelayTime() {
  if (!CameraHandler::isKorvoNumber(tessaraID_)) return;
  // The limit lets the test for zero below also catch a count that went under it, and keeps a
  // negative number off the label.
  if (leftRelayTime_ < 0) leftRelayTime_ = 0;
  if (_ptzLabelRelayTimeout) {
    char text[64];
    std::snprintf(text, sizeof text, "Timeout: %3ld sec", static_cast<long>(leftRelayTime_));
    _ptzLabelRelayTimeout->setText(text);
  }
  // A page showing snapshots loses its timer; any other page has its video stopped. After that
  // both make the resume button due and go through the alert, which only kModePage puts up.
  if (leftRelayTime_ == 0) {
    if (shouldSnapshot_) {
      if (snapshotTimer_) snapshotTimer_->invalidate();
      snapshotTimer_.reset();
    } else {
      wrapperToStopVideo();
    }
    resumeHiddenFlag() = false;
    relayExpiredAlert();
    // Swipes would move a camera whose video has stopped: the resume button brings them back.
    if (_startPan) {
      if (auto v = _startPan->view()) v->removeGestureRecognizer(_startPan);
      _startPan.reset();
    }
  } else {
    resumeHiddenFlag() = true;
  }
  // The row is hidden while more than kRelayShownFrom is left and appears when exactly that much
  // remains.
  timeoutHiddenFlag() = leftRelayTime_ > kRelayShownFrom;
  if (_ptzButtonRelayHelp) _ptzButtonRelayHelp->setHidden(timeoutHiddenFlag());
  if (_ptzLabelRelayTimeout) _ptzLabelRelayTimeout->setHidden(timeoutHiddenFlag());
  if (mode_ != kModeTile && _ptzButtonRelayResume) _ptzButtonRelayResume->setHidden(resumeHiddenFlag());
}

// Only the page beside the list tells the user. A recording is ended before the alert, since no
// more video will reach it.
void IPCamLiveVC::relayExpiredAlert() {
  if (mode_ != kModePage) return;
  if (_liveRecording) doStartStopLiveViewRecording(nullptr);
  myUIString::sharedInstance()->errorAlert("", platform::localizedString("RELAYTIMER_EXPIRE"),
                                           std::dynamic_pointer_cast<AlertViewDelegate>(shared_from_this()),
                                           kTagRelayExpired);
}

// ---- the privacy cover ----

void IPCamLiveVC::showPrivacyCover(bool shown) {
  // A missing cover is made only when it has to be shown and the view exists. Hiding a cover that
  // was not made just unlocks the toolbar.
  if (!_privacyView && shown && isViewLoaded()) {
    _privacyView = PrivacyView::initWithFrame(_liveScrollView->frame());
    _privacyView->setBackgroundColor(Color::black());
    _privacyView->setTestId("live-privacy");
    view()->addSubview(_privacyView);
  }
  if (_privacyView) {
    _privacyView->setHidden(!shown);
    // Views added after the cover, such as the connecting overlay, would otherwise lie over it.
    if (shown) view()->bringSubviewToFront(_privacyView);
  }
  lockToolBarForPrivacy(shown);
}

bool IPCamLiveVC::privacyCoverShown() const {
  return _privacyView && !_privacyView->isHidden();
}

// ---- sliding sub menus ----

void IPCamLiveVC::addSubMenuView(const std::shared_ptr<View>& v, bool, bool portrait) {
  if (!v) return;
  // Stays true through the whole sequence: the old panel out, the bar down, the new panel up. It
  // is cleared by the last animation of the chain.
  subMenuAnimating_ = true;
  std::weak_ptr<ViewController> weak = weak_from_this();
  // The panel moves up by its own height from wherever it is, so the caller has to place it one
  // height below its goal: 200 high at y 768, it ends at y 568. In landscape the toolbar first
  // moves down to make room, and the panel follows when that is done.
  auto steps = [weak, v, portrait] {
    auto page = std::dynamic_pointer_cast<IPCamLiveVC>(weak.lock());
    if (!page) return;
    v->setAlpha(portrait ? 1.0 : 0.8);
    page->view()->addSubview(v);
    page->actSubMenu_ = v;
    auto slideUp = [weak, v] {
      View::animate(
          kSlideDuration,
          [v] { v->setFrame(changeRectXY(v->frame(), v->frame().x(), v->frame().y() - v->frame().height())); },
          [weak](bool) {
            if (auto p = std::dynamic_pointer_cast<IPCamLiveVC>(weak.lock())) p->subMenuAnimating_ = false;
          });
    };
    if (!portrait && page->_ptzScrollView) {
      auto bar = page->_ptzScrollView;
      View::animate(
          kSlideDuration,
          [bar] {
            bar->setFrame(changeRectXY(bar->frame(), bar->frame().x(), bar->frame().y() + bar->frame().height()));
          },
          [slideUp](bool) { slideUp(); });
    } else {
      slideUp();
    }
  };
  // An open panel is taken away first, and the steps run as its completion. The two slides thus
  // come one after the other and never share the place.
  if (actSubMenu_)
    deleteSubMenuView(actSubMenu_, true, portrait, steps);
  else
    steps();
}

// A sub menu slides down out of sight; in landscape the pan/tilt bar then slides back up into its
// place. `end` runs once both are done, if the page still lives.
void IPCamLiveVC::slideSubMenuOut(const std::shared_ptr<View>& v, bool portrait, std::function<void()> end) {
  // The reverse of addSubMenuView: a panel 200 high at y 568 returns to 768, and the landscape bar
  // comes up by its own height. Both methods move frames relative to where they are, so each slide
  // in needs one slide out with the same orientation, or the bar ends up in the wrong place.
  std::weak_ptr<ViewController> weak = weak_from_this();
  View::animate(
      kSlideDuration,
      [v] { v->setFrame(changeRectXY(v->frame(), v->frame().x(), v->frame().y() + v->frame().height())); },
      [weak, end = std::move(end), portrait](bool) {
        auto page = std::dynamic_pointer_cast<IPCamLiveVC>(weak.lock());
        if (!page) return;
        if (!portrait && page->_ptzScrollView) {
          auto bar = page->_ptzScrollView;
          View::animate(
              kSlideDuration,
              [bar] {
                bar->setFrame(changeRectXY(bar->frame(), bar->frame().x(), bar->frame().y() - bar->frame().height()));
              },
              [end](bool) { end(); });
        } else {
          end();
        }
      });
}

// The form for closing a panel for good: when the slide is over it also clears subMenuAnimating_,
// which the form with a completion leaves to its caller.
void IPCamLiveVC::deleteSubMenuView(const std::shared_ptr<View>& v, bool animated, bool portrait) {
  if (!v) return;
  subMenuAnimating_ = true;
  std::weak_ptr<ViewController> weak = weak_from_this();
  (void)animated;
  auto end = [weak, v] {
    if (auto p = std::dynamic_pointer_cast<IPCamLiveVC>(weak.lock())) p->finishSubMenuRemoval(v, true);
  };
  slideSubMenuOut(v, portrait, end);
}

void IPCamLiveVC::deleteSubMenuView(const std::shared_ptr<View>& v, bool, bool portrait,
                                    std::function<void()> completion) {
  // With no panel the completion still runs, so a caller that chains its next step on it is not
  // left waiting.
  if (!v) {
    if (completion) completion();
    return;
  }
  std::weak_ptr<ViewController> weak = weak_from_this();
  auto end = [weak, v, completion] {
    // The flag is passed as false because the completion usually goes on animating: addSubMenuView
    // clears it itself after its last slide. The panel is forgotten before the completion runs,
    // which may set a new one.
    if (auto p = std::dynamic_pointer_cast<IPCamLiveVC>(weak.lock())) p->finishSubMenuRemoval(v, false);
    if (completion) completion();
  };
  slideSubMenuOut(v, portrait, end);
}

// Clears actSubMenu_ only when it still names this panel, so the end of one panel's slide cannot
// forget another panel opened since.
void IPCamLiveVC::finishSubMenuRemoval(const std::shared_ptr<View>& v, bool touchAnimating) {
  if (v == actSubMenu_) actSubMenu_.reset();
  v->removeFromSuperview();
  if (touchAnimating) subMenuAnimating_ = false;
}

// Full screen counts as landscape here, so the toolbar slides back as well. The result is true at
// once, before the slide is over, and also when no panel was open.
bool IPCamLiveVC::closeCurrentSubMenuAnimated(bool animated) {
  if (actSubMenu_)
    deleteSubMenuView(actSubMenu_, animated, mode_ != kModeFullScreen && mode_ != kModeRecorderFullScreen);
  return true;
}

// ---- layout ----

void IPCamLiveVC::placeButton(Button& b, double& x, double y) const {
  // Takes the next slot: x moves on by the button's width and the gap, so the order of the calls
  // is the order of the row. A 55-point button puts the next one 55 + kGap further on.
  b.setHidden(false);
  b.setFrame(changeRectXY(b.frame(), x, y));
  x += b.frame().width() + kGap;
}

// Does not move x, so the row closes up and leaves no hole for a feature the camera does not have.
void IPCamLiveVC::parkButton(Button& b, double y) {
  b.setHidden(true);
  b.setFrame(changeRectXY(b.frame(), kParkedX, y));
}

// Level 0 parks the button; level 1 places it with the warning mark and enables it (the upgrade
// offer answers its tap); level 2 places it as it is.
void IPCamLiveVC::placeByLevel(Button& b, int64_t level, double& x, double y) const {
  if (level == 0) {
    parkButton(b, y);
    return;
  }
  placeButton(b, x, y);
  if (level == 1) {
    // While a recording runs the enabled state is left as it is; a layout in the middle of one
    // must not switch buttons back on.
    if (!_liveRecording) b.setEnabled(true);
    UIButton_TessaraFeatureButton::setStatus(b, 1);
  }
}

// Builds the toolbar's row from left to right out of the mode and the feature levels. Run it again
// after a change to the levels, the resolution, the night view state or the talk-back state, which
// all show in the row. A tile has no visible row and just gets the rectangle for the relay help.
void IPCamLiveVC::adjustPosition() {
  if (!isViewLoaded() || mode_ == kModeTile) {
    if (isViewLoaded())
      _ptzRectRelayHelpPop = {_ptzButtonRelayHelp->frame().x() + 26 - 160, _ptzButtonRelayHelp->frame().y() - 5, 300,
                              30};
    return;
  }
  double needed = 0;
  if (mode_ == kModePage || mode_ == kModeFullScreen) {
    const double y = mode_ == kModePage ? kRowYPage : kRowYFull;
    double x = kFirstX;
    placeButton(*_ptzButtonMute, x, y);
    // The speaker button depends on the lullaby level, not on one of its own. When it is hidden x
    // stays where it was, so the snapshot button takes its slot.
    if (levels_.lullaby != 0)
      placeButton(*_ptzButtonSpeaker, x, y);
    else
      _ptzButtonSpeaker->setHidden(true);
    placeButton(*_ptzButtonSnapshot, x, y);
    if (mode_ == kModePage) {
      placeButton(*_ptzButtonHD, x, y);
    } else {
      // Its slot is always taken; the button shows once the camera told its resolution.
      const double slot = x;
      placeButton(*_ptzButtonHD, x, y);
      _ptzButtonHD->setHidden(!_HD_NowResolution);
      if (_HD_NowResolution) {
        const std::string& r = *_HD_NowResolution;
        // Any resolution other than the three named ones gets the 1080P picture.
        const char* img = r == "240P"   ? "liveview_control_240p_normal"
                          : r == "480P" ? "liveview_control_480p_normal"
                          : r == "720P" ? "liveview_control_720p_normal"
                                        : "liveview_control_1080p_normal";
        _ptzButtonHD->setBackgroundImage(Image::named(img));
      }
      (void)slot;
    }
    if (levels_.lullaby == 0) {
      parkButton(*_ptzButtonLullaby, y);
    } else {
      placeButton(*_ptzButtonLullaby, x, y);
      // Written out rather than left to placeByLevel, because at level 1 the speaker button has to
      // be enabled together with the lullaby button.
      if (levels_.lullaby == 1) {
        if (!_liveRecording) {
          _ptzButtonLullaby->setEnabled(true);
          _ptzButtonSpeaker->setEnabled(true);
        }
        UIButton_TessaraFeatureButton::setStatus(*_ptzButtonLullaby, 1);
      }
    }
    placeButton(*_ptzButtonMRecording, x, y);
    placeByLevel(*_ptzButtonPTMode, levels_.ptz, x, y);
    placeByLevel(*_ptzButtonPT, levels_.ptz, x, y);
    if (levels_.walkieTalkie == 0) {
      _ptzButtonWalkieTalkie->setHidden(true);
    } else {
      placeButton(*_ptzButtonWalkieTalkie, x, y);
      // The plain picture needs level 2 and _speakerOn. The other branch, with the warning mark,
      // therefore serves level 1 and also a level 2 camera while _speakerOn is false.
      if (levels_.walkieTalkie == 2 && _speakerOn) {
        _ptzButtonWalkieTalkie->setBackgroundImage(
            Image::named(_audioRecording ? "liveview_control_2way_focus_engaged" : "liveview_control_2way_normal"));
      } else {
        if (_indicatorView && _indicatorView->isAnimating() && !_liveRecording)
          _ptzButtonWalkieTalkie->setEnabled(true);
        UIButton_TessaraFeatureButton::setStatus(*_ptzButtonWalkieTalkie, 1);
      }
    }
    // The same three buttons in both modes, but in full screen the view mode comes before the
    // night view. Only full screen sets the night view picture again from _IR_Status.
    if (mode_ == kModePage) {
      placeByLevel(*_ptzButtonIR, levels_.ir, x, y);
      placeByLevel(*_ptzButtonViewMode, levels_.fishEye, x, y);
      placeByLevel(*_ptzButtonWLED, levels_.wled, x, y);
    } else {
      placeByLevel(*_ptzButtonViewMode, levels_.fishEye, x, y);
      placeByLevel(*_ptzButtonIR, levels_.ir, x, y);
      // State 2 shows the off picture and 3 the on picture. Other values up to 4 are set back to 0
      // and show auto, while a value above 4 leaves both the picture and the state alone.
      if (levels_.ir == 2) {
        if (_IR_Status == 2)
          _ptzButtonIR->setBackgroundImage(Image::named("liveview_control_nightview_off_normal"));
        else if (_IR_Status == 3)
          _ptzButtonIR->setBackgroundImage(Image::named("liveview_control_nightview_on_normal"));
        else if (_IR_Status <= 4) {
          _IR_Status = 0;
          _ptzButtonIR->setBackgroundImage(Image::named("liveview_control_nightview_auto_normal"));
        }
      }
      placeByLevel(*_ptzButtonWLED, levels_.wled, x, y);
    }
    placeButton(*_ptzButtonFullScreen, x, y);
    // Brightness is offered only together with lullaby; a camera with the brightness feature alone
    // does not get the button.
    if (levels_.lullaby != 0 && levels_.brightness != 0)
      placeButton(*_ptzButtonBrightness, x, y);
    else
      _ptzButtonBrightness->setHidden(true);
    placeButton(*_ptzButtonInfo, x, y);
    // The info button is placed last in each case, so its right edge is the end of the row.
    needed = _ptzButtonInfo->frame().maxX() + kRightMargin;
  } else {
    const double y = mode_ == kModeRecorderChannel ? kRowYPage : kRowYFull;
    // A recorder's row has three buttons; everything a camera might add is hidden first, whatever
    // the levels say.
    for (auto* b : {&_ptzButtonHD, &_ptzButtonMute, &_ptzButtonViewMode, &_ptzButtonWalkieTalkie, &_ptzButtonIR,
                    &_ptzButtonWLED, &_ptzButtonLullaby, &_ptzButtonMRecording, &_ptzButtonPT, &_ptzButtonPTMode,
                    &_ptzButtonSpeaker, &_ptzButtonBrightness})
      (*b)->setHidden(true);
    // Read before the content is widened further down, since the result depends on the present
    // content width.
    const double start = getMagicStartXForPanelWithMinStartX(kRecorderMinMargin, kGap);
    double x = start;
    placeButton(*_ptzButtonSnapshot, x, y);
    placeButton(*_ptzButtonFullScreen, x, y);
    placeButton(*_ptzButtonInfo, x, y);
    const double row = _ptzButtonSnapshot->frame().width() + _ptzButtonFullScreen->frame().width() +
                       _ptzButtonInfo->frame().width() + 2 * kGap;
    // The start margin counts on both sides. Three 55-point buttons make a row of 165 + 2 * kGap.
    needed = 2 * start + row;
  }
  // A row that does not fit widens the scrollable content; the content never shrinks here.
  if (needed > _ptzScrollView->scrollView()->contentSize().width)
    ChangControlPanelContentSize({needed, _ptzView->frame().height()});
  // With the help button at x 205 and y 7 the rectangle starts at 205 + 26 - 160 = 71 and at y 2.
  // It is computed again here so that it follows the button.
  _ptzRectRelayHelpPop = {_ptzButtonRelayHelp->frame().x() + 26 - 160, _ptzButtonRelayHelp->frame().y() - 5, 300, 30};
  if (mode_ == kModeFullScreen || mode_ == kModeRecorderFullScreen) _liveScrollView->setFrame({0, 0, 1024, 768});
}

// Finds where a row has to start to stand in the middle of the bar. Each button adds its width and
// one gap, so one gap too many is taken off at the end. A row of 205 in a bar of 703 starts at
// (703 - 205) * 0.5 = 249.
double IPCamLiveVC::getMagicStartXForPanelWithMinStartX(double minStart, double gap) const {
  double sum = 0;
  auto add = [&](const std::shared_ptr<Button>& b) { sum += b->frame().width() + gap; };
  const bool cameraModes = mode_ == kModePage || mode_ == kModeFullScreen;
  if (cameraModes) add(_ptzButtonMute);
  add(_ptzButtonSnapshot);
  if (cameraModes) add(_ptzButtonHD);
  if (levels_.lullaby != 0) {
    add(_ptzButtonLullaby);
    add(_ptzButtonMRecording);
  }
  if (levels_.ptz != 0) {
    add(_ptzButtonPTMode);
    add(_ptzButtonPT);
  }
  if (levels_.walkieTalkie != 0) add(_ptzButtonWalkieTalkie);
  if (levels_.fishEye != 0) add(_ptzButtonViewMode);
  if (levels_.ir != 0) add(_ptzButtonIR);
  if (levels_.wled != 0) add(_ptzButtonWLED);
  add(_ptzButtonFullScreen);
  add(_ptzButtonInfo);
  const double row = sum - gap;
  // Whether the row fits is judged by the content's width, while the centring uses the visible
  // width of the bar. A row that does not fit starts at the smallest margin and is scrolled.
  if (row + 2 * minStart > _ptzScrollView->scrollView()->contentSize().width) return minStart;
  return (_ptzScrollView->frame().width() - row) * 0.5;
}

// The scroll content and the toolbar view are sized together, so the view with its background
// reaches as far as the bar can be scrolled.
void IPCamLiveVC::ChangControlPanelContentSize(Size size) {
  _ptzScrollView->scrollView()->setContentSize(size);
  _ptzView->setFrame(changeRectWH(_ptzView->frame(), size.width, size.height));
}

void IPCamLiveVC::adjustInfoView() {
  if (!_infoView) return;
  // From system version 7 on the view also lies under the status bar, so 20 points are added to
  // the navigation bar's 44. Pages beside the list keep the frame the panel already has.
  if (mode_ == kModeFullScreen || mode_ == kModeRecorderFullScreen)
    _infoView->setFrame(changeRectXY(_infoView->frame(), 0, Application::shared().systemVersion() < 7 ? 44 : 64));
  else if (mode_ == kModeTile)
    _infoView->setFrame(changeRectXY(_infoView->frame(), 0, 0));
}

void IPCamLiveVC::adjustStatusIndicator() {
  if (!isViewLoaded()) return;
  auto hub = TessaraGlobalHandler::sharedInstance();
  const bool allowed =
      hub ? hub->getDeviceUserDefaultKey(platform::stringValue(infoDict_, "mac"), "status_indicator") : true;
  // Both the model and the user's setting have to allow the indicators; without a hub the setting
  // counts as on. All four views are hidden here, since any of them may be left from an earlier
  // call.
  if (!findAtFeature("STATUS") || !allowed) {
    for (const auto& v :
         std::initializer_list<std::shared_ptr<View>>{_ptzLabelTD, _ptzImageTD, _ptzImageMD, _ptzImageSD})
      v->setHidden(true);
    return;
  }
  const auto image = _liveImage->image();
  // Without a picture there is nothing to measure against, so the indicators stay as they were
  // until the next call.
  if (!image) return;
  const Rect f = _liveImage->frame();
  // The picture is fitted with its proportions kept, so the smaller ratio is the one in use. For
  // 1280 x 720 in 703 x 527 it is 0.549, the picture is shown about 395 high, and the indicators
  // start at (527 - 395) / 2 + 26, about 92, inside the picture and not in the black band above
  // it.
  const float scale = std::min(static_cast<float>(f.width() / image->pixelWidth()),
                               static_cast<float>(f.height() / image->pixelHeight()));
  const double shown = scale * image->pixelHeight();
  const double top = (f.height() - shown) * 0.5 + 26;
  // The row runs from right to left, 50 points for each indicator shown and none for a hidden one.
  // In a width of 703 with sound and temperature on, sound is at 637 and the thermometer at 587;
  // its reading covers 521 to 583.
  double x = f.width() - 40 - 26;
  auto has = [&](const char* k) {
    return std::find(_ptIndicatorArray.begin(), _ptIndicatorArray.end(), k) != _ptIndicatorArray.end();
  };
  if (has("SD_status")) {
    _ptzImageSD->setHidden(false);
    _ptzImageSD->setFrame({x, top, 40, 40});
    x -= 50;
  } else {
    _ptzImageSD->setHidden(true);
  }
  if (has("MD_status")) {
    _ptzImageMD->setHidden(false);
    _ptzImageMD->setFrame({x, top, 40, 40});
    x -= 50;
  } else {
    _ptzImageMD->setHidden(true);
  }
  if (has("TD_status")) {
    // The thermometer takes the next place, its reading to its left (it was left at the view's
    // corner, a dark box over the top left of the picture).
    _ptzImageTD->setHidden(false);
    _ptzImageTD->setFrame({x, top, 40, 40});
    _ptzLabelTD->setHidden(false);
    _ptzLabelTD->setFrame({x - 66, top + 5, 62, 30});
  } else {
    _ptzImageTD->setHidden(true);
    _ptzLabelTD->setHidden(true);
  }
}

// In full screen the navigation bar comes and goes over the picture, so its height is kept free
// there even while it is hidden.
double IPCamLiveVC::overlayTop() const {
  return isFullScreenMode() ? NavigationBar::kHeight + 10 : 10;
}

// The two bars change together. The status bar belongs to the application and not to the page, so
// hiding it lasts beyond this page until something shows it again.
void IPCamLiveVC::setTopBarHidden(bool hidden) {
  if (auto nav = navigationController()) nav->setNavigationBarHidden(hidden, false);
  Application::shared().setStatusBarHidden(hidden);
}

// A timer that is still running is kept, so a second call does not make the tutorial stay longer.
void IPCamLiveVC::startPTTutorialTimer() {
  if (ptTutorialTimer_ && ptTutorialTimer_->isValid()) return;
  ptTutorialTimer_ = pageTimer(kTutorialDuration, false, &IPCamLiveVC::stopPTTutorialTimer);
}

// Called by the timer, by a tap and when the page goes away, in whatever order they come; each
// part is therefore tested and a second call finds nothing to do.
void IPCamLiveVC::stopPTTutorialTimer() {
  if (ptTutorialTimer_) ptTutorialTimer_->invalidate();
  ptTutorialTimer_.reset();
  if (_ptTutorialView) _ptTutorialView->removeFromSuperview();
  _ptTutorialView.reset();
}

void IPCamLiveVC::showFadeMessage(const std::string& text, double duration, Color color) {
  if (!_liveLabel) return;
  _liveLabel->setText(text);
  _liveLabel->setAlpha(1);
  _liveLabel->setTextColor(color);
  _liveLabel->setHidden(false);
  LayerTransition fade;
  fade.type = "fadeout";
  // A duration of 0 stands for the usual 2 seconds.
  fade.duration = duration == 0 ? 2.0 : duration;
  _liveLabel->layer().addAnimation(fade, "fadeout");
  // An animation takes its end state at once, so the message would never be seen: it stays for its
  // duration and goes then, unless another message took the label meanwhile.
  const uint64_t shown = ++labelMessages_;
  std::weak_ptr<ViewController> weak = weak_from_this();
  platform::RunLoop::main().scheduleAfter(
      std::chrono::duration_cast<platform::RunLoop::Duration>(std::chrono::duration<double>(fade.duration)),
      [weak, shown] {
        auto page = std::dynamic_pointer_cast<IPCamLiveVC>(weak.lock());
        // The counter tells whether the label still shows this message. If message 1 is replaced
        // by message 2, the first one's time-out finds 2 in the counter and leaves the newer text
        // alone.
        if (!page || page->labelMessages_ != shown || !page->_liveLabel) return;
        auto label = page->_liveLabel;
        View::animate(0, [label] { label->setAlpha(0); });
      });
}

void IPCamLiveVC::showRecording() {
  showFadeMessage(platform::localizedString("TSI_EVENT_CAM_TWOWAY_RECORDING"), 10, Color::white());
}

void IPCamLiveVC::showMessageOnNoActionAlert(const std::string& message, const std::string& title) {
  myUIString::sharedInstance()->errorAlert(
      title, message, std::dynamic_pointer_cast<AlertViewDelegate>(shared_from_this()), kTagNotice);
}

// The mode decides how a message is shown. Recorder pages put up an alert with their own tag, a
// tile writes on its label so that its neighbours are not covered, and the other pages put up an
// alert whose tag says whether a retry is offered. `retry` has no effect in the first two cases.
void IPCamLiveVC::showMessage(const std::string& message, const std::string& title, bool retry) {
  if (mode_ == kModeRecorderChannel || mode_ == kModeRecorderFullScreen) {
    myUIString::sharedInstance()->errorAlert(
        title, message, std::dynamic_pointer_cast<AlertViewDelegate>(shared_from_this()), kTagRecorder);
    return;
  }
  if (mode_ == kModeTile) {
    if (_liveLabel) {
      // A message that stays: no earlier fading message takes it away.
      ++labelMessages_;
      _liveLabel->setText(message);
      _liveLabel->setAlpha(1);
      _liveLabel->setHidden(false);
    }
    // A tile with a standing message also asks to be unselected. The cast makes this optional: a
    // delegate that does not have that interface, or is gone, is passed over.
    if (auto d = std::dynamic_pointer_cast<IPCamLiveVCUnselectDelegate>(delegate_.lock())) d->unSelectMe(*this);
    return;
  }
  myUIString::sharedInstance()->errorAlert(title, message,
                                           std::dynamic_pointer_cast<AlertViewDelegate>(shared_from_this()),
                                           retry ? kTagMessageRetry : kTagMessage);
}
