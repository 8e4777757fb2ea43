/*
 * Runs the live page of one device, from its opening arguments to the closing of its connection.
 * setPageArguments chooses how the camera core addresses the device, viewDidLoad makes the sub
 * menus, and viewDidAppear builds a fresh panel before the base class registers it. requestVideo
 * then leads through the start checks to startCamera, unless an alert holds the start back until
 * it is answered. Sub menu choices arrive as notifications and go on to the panel. On leaving,
 * closeForGood ends the connection only if the page has left the navigation stack, and closed_
 * keeps that from happening twice.
 */
#include "StandardLiveViewController.h"

#include <algorithm>

#include "Classes/Core/HubPages.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Core/tessaraDevices.h"
#include "Classes/Core/tessaraLiteAppDelegate.h"
#include "Classes/Core/tessaraliteMainTabBarController.h"
#include "Classes/Devices/JoinHintView.h"
#include "Classes/Devices/TessaraPasswordViewController.h"
#include "Classes/UIKit/UIBarButtonItem_StyledButton.h"
#include "Classes/Utility/NSStringEncode.h"
#include "Classes/Utility/NotificationCenterHandler.h"
#include "Classes/Utility/myGoogleAnalyticsWrapper.h"
#include "Classes/Utility/myUIString.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"

using platform::Value;
using platform::localizedString;

namespace {
// The application core posts this as the application is about to resign active.
}  // namespace

StandardLiveViewController::~StandardLiveViewController() {
  // Covers a page that goes away without closeForGood. The raw pointer is passed because
  // shared_from_this can no longer be used in a destructor.
  NotificationCenterHandler::sharedInstance().removeObserver(this);
}

std::shared_ptr<StandardLiveViewController> StandardLiveViewController::self() {
  return std::static_pointer_cast<StandardLiveViewController>(shared_from_this());
}

void StandardLiveViewController::setPageArguments(const Value& arguments) {
  // Anything but an object counts as no arguments, so the lookups below fall back to their
  // defaults. The device must be taken over before the tests that read device_.
  arguments_ = arguments.is_object() ? arguments : Value::object();
  takeDevice(arguments_.value("tessaraDevice", Value::object()));
  // A MAC address with ":" is a local device's (the cloud list hands numbers and bare MACs).
  isLocal_ = platform::stringValue(device_, "mac").find(':') != std::string::npos;
  // An explicit flag overrides what the MAC address suggested.
  if (arguments_.contains("isLocalDevice")) isLocal_ = platform::boolValue(arguments_.at("isLocalDevice"));
  isJoinHintShown_ = platform::boolValue(arguments_.value("isJoinHintShown", Value(false)));
  // The relay budget of a live view, as the sign-in stored it.
  initRelayTime_ = platform::UserDefaults::standard().integerForKey("keyCountdown");
  if (initRelayTime_ <= 0)
    if (auto hub = TessaraGlobalHandler::sharedInstance())
      initRelayTime_ = static_cast<int64_t>(hub->uiRelayCountdown());
  // The page starts with the whole budget left, whether it came from the stored setting or, when
  // that is zero or missing, from the hub.
  leftRelayTime_ = initRelayTime_;
  setIsLocalDevice(isLocal_);
}

bool StandardLiveViewController::isRecorderChannel() const {
  return platform::stringValue(device_, "group") == "NVR";
}

// A missing group is a camera's: the lists hand recorders with their group always.
bool StandardLiveViewController::isCamera() const {
  const std::string group = platform::stringValue(device_, "group");
  return group.empty() || group == "CAMERA";
}

// Chooses the type and key for the later camera calls: 3 with "korvono" and a channel number for a
// recorder channel, 1 with the MAC for a local camera, 2 with "korvono" otherwise. The recorder
// test comes first, so the local flag does not change how a channel is addressed.
void StandardLiveViewController::setIsLocalDevice(bool local) {
  isLocal_ = local;
  if (isRecorderChannel()) {
    // The channel list passes the row as "Camera-ID"; older openers named it "nvrCamIndex".
    const Value channel = device_.contains("Camera-ID") ? device_.at("Camera-ID") : device_.value("nvrCamIndex", Value(0));
    setCamera(3, platform::stringValue(device_, "korvono"), Value{{"Camera-ID", platform::intValue(channel)}});
    setTitle(platform::stringValue(device_, "CameraName"));
    return;
  }
  if (isLocal_)
    setCamera(1, platform::stringValue(device_, "mac"));
  else
    setCamera(2, platform::stringValue(device_, "korvono"));
  setTitle(platform::stringValue(device_, "name"));
}

void StandardLiveViewController::loadView() {
  const auto b = platform::ui::Application::shared().screenBounds();
  auto v = std::make_shared<platform::ui::View>(platform::ui::Rect{0, 0, b.width(), b.height()});
  v->setBackgroundColor(platform::ui::Color::black());
  v->setAutoresizingMask(platform::ui::FlexibleWidth | platform::ui::FlexibleHeight);
  setView(v);
}

// ---- loading ----

void StandardLiveViewController::viewDidLoad() {
  // The sub menus are made once and outlive the panel, which is rebuilt each time the page
  // appears.
  btnCreater = std::make_shared<SubMenuButtonCreater>();
  feModeView = SubMenuIconViewController::initwithBtnArray(btnCreater->getFEModeButtonArray(Value()), false);
  irModeView = SubMenuIconViewController::initwithBtnArray(btnCreater->getIRModeButtonArray(), false);
  hdModeView = SubMenuIconViewController::initwithBtnArray(btnCreater->getHDModeButtonArray(Value()), false);
  wledModeView = SubMenuIconViewController::initwithBtnArray(btnCreater->getWLEDButtonArray(), false);
  ptUIModeView = SubMenuIconViewController::initwithBtnArray(btnCreater->getPTModeButtonArray(), false);
  using platform::ui::Image;
  camBrightnessUIModeView =
      SubMenuIconViewController::initSliderControlWithMaxImg(Image::named("liveview_brightness_control_brighter_normal"),
                                                             Image::named("liveview_brightness_control_darker_normal"),
                                                             false, 50);
  camBrightnessUIModeView->setTag(SubMenuIconViewController::kBrightnessSlider);
  camSpeakerUIModeView = SubMenuIconViewController::initSliderControlWithMaxImg(
      Image::named("liveview_lullaby_control_volume_on"), Image::named("liveview_lullaby_control_volume_off"), false, 50);
  camSpeakerUIModeView->setTag(SubMenuIconViewController::kCameraSpeakerSlider);
  addObservers();

  // The bar buttons belong to this page's navigation item, so their handlers hold the page weakly
  // and do nothing once it is gone.
  std::weak_ptr<ViewController> weak = weak_from_this();
  navigationItem().setLeftBarButtonItem(
      UIBarButtonItem_StyledButton::styledBackBarButtonItemWithTarget(this, [weak](platform::ui::Control&) {
        if (auto page = std::dynamic_pointer_cast<StandardLiveViewController>(weak.lock())) page->onClickBackButton();
      }));
  // A recorder channel gets no menu button; menuButton_ stays null there, which is why
  // onEnableMenuButton tests it.
  if (!isRecorderChannel()) {
    menuButton_ = UIBarButtonItem_StyledButton::styledSubmitBarButtonItemWithTitle(
        localizedString("UI_BTN_MENU"), this, [weak](platform::ui::Control&) {
          if (auto page = std::dynamic_pointer_cast<StandardLiveViewController>(weak.lock())) page->onMenuButtonClick();
        });
    // Until the camera's road is up ("enableMenuButton").
    menuButton_->setEnabled(false);
    navigationItem().setRightBarButtonItem(menuButton_);
  }
  // A camera that talks back only in full duplex keeps the player while the user talks.
  const Value& feature = device_.value("feature", Value::array());
  auto has = [&](const char* f) { return feature.is_array() && std::find(feature.begin(), feature.end(), Value(f)) != feature.end(); };
  // A feature list with "2WF" alone stores the setting; one with both "2WA" and "2WF" leaves it
  // alone.
  if (!has("2WA") && has("2WF"))
    if (auto hub = TessaraGlobalHandler::sharedInstance())
      hub->saveDeviceFullDuplexEnabled(platform::stringValue(device_, "mac"), true);
  myGoogleAnalyticsWrapper::sendEvent("Liveview", "Enter_Liveview",
                                      "Enter_Liveview, " + platform::stringValue(device_, "model") + ", " +
                                          platform::stringValue(device_, "hw_ver") + ", " +
                                          platform::stringValue(device_, "korvono"),
                                      1);
  // Frames shown from now on count toward the rating prompt.
  LiveStreamPage::viewDidLoad();
}

void StandardLiveViewController::addObservers() {
  // Both viewDidLoad and viewWillAppear come here, and the flag keeps the handlers from being
  // registered twice. removeObservers clears it, so a page shown again after closing registers
  // anew.
  if (observing_) return;
  observing_ = true;
  auto& center = NotificationCenterHandler::sharedInstance();
  auto me = self();
  using S = StandardLiveViewController;
  center.addObserver(me, &S::onJumpToList, "jumpToList");
  center.addObserver(me, &S::onEnableMenuButton, "enableMenuButton");
  // Related notifications share one handler, which tells them apart by name; a name added here
  // needs its own branch there.
  for (const char* n : {"handleFEDefaultSetting", "handleIRDefaultSetting", "handleHDDefaultSetting",
                        "handleWLEDDefaultSetting"})
    center.addObserver(me, &S::onDefaultSetting, n);
  for (const char* n : {"handleFEClick", "handleIRClick", "handleHDClick", "handleWLEDClick"})
    center.addObserver(me, &S::onModeClick, n);
  center.addObserver(me, &S::onPTModeClick, "handlePTModeSetting");
  center.addObserver(me, &S::onSliderChange, "handleBrightnessChange");
  center.addObserver(me, &S::onSliderChange, "handleCamSpeakerChange");
  center.addObserver(me, &S::onButtonFadeOut, "handleButtonFadeOut");
  center.addObserver(me, &S::handleWillResignActive, kApplicationWillResignActiveNotification);
}

void StandardLiveViewController::removeObservers() {
  NotificationCenterHandler::sharedInstance().removeObserver(this);
  observing_ = false;
}

// ---- appearing ----

void StandardLiveViewController::refreshName() {
  // Takes the name from the current list record, so a rename made while the page was covered
  // reaches the title that viewDidAppear sets. Without a record or a name, the one in device_
  // stays.
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (!hub) return;
  if (isLocal_) {
    if (hub->localDevice())
      if (const DeviceWCPInfo* d = hub->localDevice()->recordAt(hub->currLocalDeviceIndex()); d && d->name())
        device_["name"] = *d->name();
  } else if (hub->remoteDevice()) {
    if (const Value* d = hub->remoteDevice()->dictionaryAt(hub->currRemoteDeviceIndex()); d && d->contains("name"))
      device_["name"] = d->at("name");
  }
}

void StandardLiveViewController::viewWillAppear(bool animated) {
  addObservers();
  refreshName();
  // Upright the page's Menu is in its bar: the bar shows even when the page below had hidden it
  // (the sign-in tab hides it); turned sideways the picture takes the screen without it.
  if (auto nav = navigationController();
      nav && !isLandscape(platform::ui::Application::shared().statusBarOrientation()))
    nav->setNavigationBarHidden(false, false);
  // The screen must not go dark while the user only watches; viewWillDisappear turns the idle
  // timer on again.
  platform::ui::Application::shared().setIdleTimerDisabled(true);
  ViewController::viewWillAppear(animated);
}

void StandardLiveViewController::buildPanel() {
  // A panel from an earlier appearance is taken out before its replacement is made, so two never
  // lie on top of each other.
  if (panel_) {
    panel_->removeFromSuperview();
    panel_.reset();
  }
  const double H = StdLiveView::screenHeight();
  Value device = device_;
  // The panel gets a copy of the device in which the older key is carried over to "Camera-ID";
  // device_ itself stays as it was.
  if (isRecorderChannel() && !device.contains("Camera-ID")) device["Camera-ID"] = device.value("nvrCamIndex", Value(0));
  // Right under the navigation bar when there is one.
  double top = kPanelTop;
  // The bar's lower edge is converted to the view's own coordinates: a bar ending at 64 gives a
  // top of 64 if the view starts at the window's top, and 0 if the view already starts below the
  // bar. Without a visible bar or a window, kPanelTop stands.
  if (auto nav = navigationController(); nav && nav->navigationBar() && !nav->navigationBar()->isHidden() &&
                                         view()->window())
    top = std::max(0.0, nav->navigationBar()->frame().maxY() - view()->toWindow({0, 0}).y);
  panel_ = StdLiveView::initWithFrame(platform::ui::Rect{0, top, 320, H - top}, device, isLocal_);
  panel_->setTestId("live-panel");
  auto me = self();
  panel_->host = std::static_pointer_cast<StdLiveViewHost>(me);
  panel_->subMenuAppearenceDelegate = std::static_pointer_cast<SubMenuAppearenceDelegate>(me);
}

void StandardLiveViewController::wirePanel() {
  auto me = self();
  auto bars = std::static_pointer_cast<StandardLiveViewControllerDelegate>(me);
  // The upright and the full-screen bars get the same delegates, so turning the device needs no
  // new wiring. buildPanel must have run before this, as panel_ is used untested.
  for (const auto& bar : {panel_->stdscrollView, panel_->fullscrollView})
    if (bar) bar->liveViewControllerDelegate = bars;
  for (const auto& tools : {panel_->stdtoolBar, panel_->fulltoolBar}) {
    if (!tools) continue;
    tools->m_dQnaDelegate = bars;
    if (tools->ptBtnView) tools->ptBtnView->m_dPTZDelegate = std::static_pointer_cast<PTZDirectionDelegate>(me);
  }
  // Goes in at the back, so other subviews such as the join hint stay above the picture.
  view()->insertSubview(panel_, 0);
  view()->setBackgroundColor(platform::ui::Color::black());
}

void StandardLiveViewController::viewDidAppear(bool animated) {
  // Makes the page closable again after an earlier closeForGood.
  closed_ = false;
  // The panel has to exist before the base class call below, because startCamera gives up when
  // panel_ is null.
  buildPanel();
  setTitle(platform::stringValue(device_, isRecorderChannel() ? "CameraName" : "name"));
  // Registering the panel and the picture's size; requestVideo runs the start checks.
  startStreamFlag_ = true;
  LiveStreamPage::viewDidAppear(animated);
  wirePanel();
  if (isJoinHintShown_) showJoinHint();
  // Shows once that the feature bar scrolls: to its right end and back.
  if (auto bar = panel_->_scrollView) {
    // A bar with 480 points of content in a 320 point frame slides 160 to the right and then back;
    // one whose content fits is left still.
    const double right = std::max(0.0, bar->contentSize().width - bar->frame().width());
    if (right > 0) {
      std::weak_ptr<platform::ui::ScrollView> weak = bar;
      // Linear curve: options 0x30000.
      platform::ui::View::animate(
          1.0, 0, 0x30000, [bar, right] { bar->setContentOffset({right, 0}); },
          [weak](bool) {
            if (auto b = weak.lock()) b->setContentOffset({0, 0}, true);
          });
    }
  }
}

void StandardLiveViewController::requestVideo() {
  // startPath_ notes how far the start came: "channel", "alert", "privacy" or "video", and empty
  // when no start was made.
  startPath_.clear();
  // A recorder channel's registration with its "Camera-ID" starts its live view.
  if (isRecorderChannel()) {
    startPath_ = "channel";
    return;
  }
  // A local camera skips the promotion but still goes through the firmware check.
  runStartChecks(!isLocal_);
}

// Raises at most one alert, the promotion before the firmware notice, and an alert stops the start
// here. alertViewClickedButtonAtIndex takes it up again; after a declined promotion it passes
// withPromotion as false, so the same question does not return at once.
void StandardLiveViewController::runStartChecks(bool withPromotion) {
  auto hub = TessaraGlobalHandler::sharedInstance();
  auto app = tessaraLiteAppDelegate::sharedAppDelegate();
  if (!hub) return;
  const std::string number = platform::stringValue(device_, "korvono");
  if (withPromotion && app) {
    const std::string model = platform::stringValue(device_, "model");
    bool promoted = false;
    const Value& models = platform::settings("liveview").value("promotion_models", Value::array());
    if (models.is_array())
      for (const auto& m : models) promoted = promoted || (m.is_string() && m.get<std::string>() == model);
    // The first-tap check runs only for a model on the promotion list, and the configuration is
    // read only after that check agrees.
    if (promoted && app->checkPromoteGen2FirstTap(number, false)) {
      const Value config = hub->getTessaraConfig();
      if (config.is_object() && platform::boolValue(config.value("published", Value(false)))) {
        startPath_ = "alert";
        alert(localizedString("TITLE_NEW_FW_AVAILABLE"), localizedString("fw_gen2_promotion"), kTagPromotion);
        return;
      }
    }
  }
  // Lists without "fw_uptodate" (the local one) count as up to date.
  if (platform::stringValue(device_, "fw_uptodate") == "0" && device_.contains("fw_uptodate") && app &&
      app->checkDeviceFirstTap(number, false)) {
    startPath_ = "alert";
    alert(localizedString("TITLE_NEW_FW_AVAILABLE"), localizedString("NEW_FW_AVAILABLE"), kTagUpgrade);
    return;
  }
  startCamera(false);
}

// registerFirst is true when the user declines the firmware notice, so the panel is registered
// again before the start; runStartChecks passes false. Recorder channels return at once, as their
// registration already starts the picture.
void StandardLiveViewController::startCamera(bool registerFirst) {
  if (!isCamera() || !panel_) return;
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (!hub) return;
  if (registerFirst) hub->camSetDelegate(cameraType(), deviceKey(), panel_, nullptr);
  panel_->startMainTimer();
  // The declined firmware notice tests this flag so that it does not start the camera a second
  // time; only a camera that is not local sets it.
  if (!isLocal_) started_ = true;
  // When the check reports privacy mode, the mode is queried and no video is requested.
  if (hub->camCheckPrivacyMode(cameraType(), deviceKey())) {
    startPath_ = "privacy";
    hub->camGetPrivacyModeWithKey(deviceKey());
    return;
  }
  startPath_ = "video";
  // A missing resolution, or one that is not a string, goes on as nullopt and not as an empty
  // string.
  const Value resolution = platform::UserDefaults::standard().objectForKey("resolution");
  hub->camStartVideo(cameraType(), deviceKey(),
                     resolution.is_string() ? std::optional<std::string>(resolution.get<std::string>()) : std::nullopt);
}

// ---- leaving ----

void StandardLiveViewController::viewWillDisappear(bool animated) {
  // Gives back what the page changed for the whole application: the idle timer, the status bar and
  // the orientation.
  auto& app = platform::ui::Application::shared();
  app.setIdleTimerDisabled(false);
  app.setStatusBarHidden(false);
  app.setDeviceOrientation(platform::ui::InterfaceOrientation::Portrait);
  // Recording ends first, before the panel is disconnected and the camera possibly closed.
  if (isRecording_) doStartStopLiveViewRecording(nullptr);
  stopRecordingTimer();
  LiveStreamPage::viewWillDisappear(animated);
  if (panel_) panel_->disconnAllFired();
  auto nav = navigationController();
  const auto stack = nav ? nav->viewControllers() : std::vector<std::shared_ptr<ViewController>>{};
  // A page that is merely covered, for instance by the device menu, is still in the stack and
  // keeps its camera open. A page without a navigation controller sees an empty stack and counts
  // as popped.
  const bool popped = std::none_of(stack.begin(), stack.end(), [this](const auto& vc) { return vc.get() == this; });
  if (popped) closeForGood();
  // Walks over a copy, because each removal changes the view's own list. viewDidAppear puts the
  // panel and the join hint back if the page returns.
  for (const auto& v : std::vector<std::shared_ptr<platform::ui::View>>(view()->subviews())) v->removeFromSuperview();
  if (panel_ && panel_->superview()) panel_->removeFromSuperview();
  ViewController::viewWillDisappear(animated);
}

void StandardLiveViewController::closeForGood() {
  // Both viewWillDisappear and didMoveToParentViewController lead here, and only the first call
  // gets through. Recorder channels drop their observers but make no close call.
  if (closed_) return;
  closed_ = true;
  if (isCamera())
    if (auto hub = TessaraGlobalHandler::sharedInstance()) hub->camClose(cameraType(), deviceKey(), true);
  removeObservers();
}

void StandardLiveViewController::didMoveToParentViewController(ViewController* parent) {
  LiveStreamPage::didMoveToParentViewController(parent);
  // A null parent means the page was taken out of its container, so recording and connection end
  // here if viewWillDisappear has not ended them. Being added to a parent changes nothing.
  if (parent || !panel_) return;
  if (isRecording_) doStartStopLiveViewRecording(nullptr);
  stopRecordingTimer();
  closeForGood();
}

void StandardLiveViewController::onClickBackButton() {
  myGoogleAnalyticsWrapper::sendEvent("Liveview", "PT_Control", (panel_ ? panel_->ptMode : 0) == 0 ? "1" : "0", 1);
  myGoogleAnalyticsWrapper::sendEvent("Liveview", "Resolution_Type",
                                      platform::UserDefaults::standard().stringForKey("resolution") + ", " +
                                          platform::stringValue(device_, "model") + ", " +
                                          platform::stringValue(device_, "hw_ver"),
                                      1);
  // While recording, the page stays until the question is answered; the alert's button 1 stops the
  // recording and then calls leave.
  if (isRecording_) {
    alert("", localizedString("STOP_RECORDING_ALERT_MSG"), kTagStopRecording);
    return;
  }
  leave();
}

void StandardLiveViewController::leave() {
  auto hub = TessaraGlobalHandler::sharedInstance();
  auto nav = navigationController();
  // Popping can drop the last outside reference to the page, so this one keeps it alive until the
  // method returns.
  auto keep = shared_from_this();
  if (hub && hub->isLaunched()) {
    hub->setLaunchTag(false);
    hub->clearCurrLocalDeviceMac();
    hub->setReSelectDone();
    std::weak_ptr<TessaraGlobalHandler> weak = hub;
    // Posted to the run loop, so the callback runs after this method has asked for the pop below.
    // The launch tag is already cleared by then, and a later leave takes the ordinary way.
    platform::RunLoop::main().post([weak] {
      if (auto h = weak.lock()) h->callBackToInitiater();
    });
    // Returns to the main tab page if the hub has one, otherwise to the root, in both cases
    // without animation.
    if (nav && hub->mainTabBarController()) nav->popToViewController(hub->mainTabBarController(), false);
    else if (nav) nav->popToRootViewControllerAnimated(false);
    return;
  }
  if (hub) {
    hub->clearCurrLocalDeviceMac();
    hub->setReSelectDone();
  }
  if (nav) nav->popViewControllerAnimated(true);
}

void StandardLiveViewController::onJumpToList(const platform::Notification&) {
  // Pops without asking about a running recording, which viewWillDisappear then stops.
  auto keep = shared_from_this();
  if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

void StandardLiveViewController::onMenuButtonClick() {
  auto nav = navigationController();
  if (!nav) return;
  auto menu = HubPages::make("DeviceMenuViewController");
  // A menu page that takes no arguments is still pushed. The connection type is read here, before
  // disconnAllFired runs on the panel.
  if (auto args = std::dynamic_pointer_cast<ArgumentsPage>(menu))
    args->setPageArguments(Value{{"nibName", "DeviceMenuViewController"},
                                 {"tessaraDevice", device_},
                                 {"isLocalDevice", isLocal_},
                                 {"connectType", lastConnType()}});
  if (panel_) panel_->disconnAllFired();
  nav->pushViewController(menu, true);
}

int64_t StandardLiveViewController::lastConnType() const {
  // 0 in the panel counts as no type known yet, and the base class answers instead.
  if (panel_ && panel_->tunnelConnType != 0) return panel_->tunnelConnType;
  return LiveStreamPage::lastConnType();
}

void StandardLiveViewController::panelDidReceiveCameraData(const CameraResponseData& data) {
  LiveStreamPage::onCameraDidReceiveData(data);
}

void StandardLiveViewController::willRotateToInterfaceOrientation(platform::ui::InterfaceOrientation o, double) {
  using platform::ui::InterfaceOrientation;
  // Upright shows the status and navigation bars and sideways hides both, each time before the
  // panel is resized.
  auto nav = navigationController();
  auto& app = platform::ui::Application::shared();
  switch (o) {
    case InterfaceOrientation::Portrait:
      app.setStatusBarHidden(false);
      if (nav) nav->setNavigationBarHidden(false, false);
      if (panel_) panel_->resizePortraitFired();
      break;
    case InterfaceOrientation::LandscapeLeft:
    case InterfaceOrientation::LandscapeRight:
      app.setStatusBarHidden(true);
      if (nav) nav->setNavigationBarHidden(true, false);
      if (panel_) {
        if (o == InterfaceOrientation::LandscapeLeft)
          panel_->resizeLeftFired();
        else
          panel_->resizeRightFired();
      }
      break;
    default:
      // Upside down: the page does not turn.
      break;
  }
}

// ---- notifications ----

void StandardLiveViewController::onEnableMenuButton(const platform::Notification&) {
  if (menuButton_) menuButton_->setEnabled(true);
}

namespace {
// any_cast matches the exact type only, so a poster must put in a std::string or an int64_t; a
// plain int or a string literal gives "" here and 0 in numberOf. An int64_t of 2 becomes "2".
std::string textOf(const std::any& o) {
  if (auto s = std::any_cast<std::string>(&o)) return *s;
  if (auto i = std::any_cast<int64_t>(&o)) return std::to_string(*i);
  return "";
}
int64_t numberOf(const std::any& o) {
  // The counterpart of textOf for numeric settings: the string "40" gives 40.
  if (auto i = std::any_cast<int64_t>(&o)) return *i;
  if (auto s = std::any_cast<std::string>(&o)) return platform::intValue(Value(*s));
  return 0;
}
}  // namespace

void StandardLiveViewController::onDefaultSetting(const platform::Notification& n) {
  // Marks the reported mode in its menu and leaves the panel alone. The mode first goes through
  // the mapping of btnCreater, whereas onModeClick hands the choice to the panel unmapped.
  if (!btnCreater) return;
  const std::string mode = textOf(n.object);
  if (n.name == "handleFEDefaultSetting" && feModeView) feModeView->setDefaultValue(btnCreater->getFEMappingValue(mode));
  if (n.name == "handleIRDefaultSetting" && irModeView) irModeView->setDefaultValue(btnCreater->getIRMappingValue(mode));
  if (n.name == "handleHDDefaultSetting" && hdModeView) hdModeView->setDefaultValue(btnCreater->getHDMappingValue(mode));
  if (n.name == "handleWLEDDefaultSetting" && wledModeView)
    wledModeView->setDefaultValue(btnCreater->getWLEDMappingValue(mode));
}

void StandardLiveViewController::onModeClick(const platform::Notification& n) {
  if (!panel_) return;
  const std::string choice = textOf(n.object);
  if (n.name == "handleFEClick") panel_->updateFishEyeButton(choice, true);
  if (n.name == "handleIRClick") panel_->updateIRButton(choice, true);
  if (n.name == "handleHDClick") panel_->updateHDButton(choice, true);
  if (n.name == "handleWLEDClick") panel_->updateWLEDButton(choice, true);
  // The menu closes after the panel has taken the choice, whichever of the four menus it came
  // from.
  panel_->closeCurrentSubMenuAnimated(true);
}

void StandardLiveViewController::onPTModeClick(const platform::Notification& n) {
  if (!panel_) return;
  const int64_t mode = numberOf(n.object);
  panel_->updatePTModeButton(mode, true);
  // The menu's mark is set here as well, because the page observes no default-setting notification
  // for this mode.
  if (ptUIModeView && btnCreater) ptUIModeView->setDefaultValue(btnCreater->getPTMappingValue(Value(mode)));
  panel_->closeCurrentSubMenuAnimated(true);
}

void StandardLiveViewController::onSliderChange(const platform::Notification& n) {
  if (!panel_) return;
  // Only two slider notifications are registered, so anything but brightness is the speaker
  // volume; a third slider would need a test of its own.
  if (n.name == "handleBrightnessChange")
    panel_->updateBrightness(numberOf(n.object), true);
  else
    panel_->updateCamSpeakerVolume(numberOf(n.object), true);
}

void StandardLiveViewController::onButtonFadeOut(const platform::Notification&) {
  if (panel_) panel_->resetAutomaticallyHideTimer();
}

// ---- sub menus ----

void StandardLiveViewController::subMenuWillAppear() {
  if (focusFeatureButton_) focusFeatureButton_->setSelected(true);
  // The view tagged 999 gives way while a sub menu is open. subMenuDidDisappear brings it back
  // only while isJoinHintShown_ holds, so it stays away once the camera is bound.
  if (auto hint = view()->viewWithTag(999)) hint->setHidden(true);
  if (panel_) panel_->resetAutomaticallyHideTimer();
}

void StandardLiveViewController::subMenuDidDisappear() {
  // The info button of either bar keeps its selection when a sub menu closes; any other focused
  // button is deselected and forgotten.
  const bool isInfo = panel_ && focusFeatureButton_ &&
                      ((panel_->stdscrollView && focusFeatureButton_ == panel_->stdscrollView->infoButton) ||
                       (panel_->fullscrollView && focusFeatureButton_ == panel_->fullscrollView->infoButton));
  if (!isInfo && focusFeatureButton_) {
    focusFeatureButton_->setSelected(false);
    focusFeatureButton_.reset();
  }
  if (auto hint = view()->viewWithTag(999); hint && isJoinHintShown_) hint->setHidden(false);
  if (panel_) panel_->resetAutomaticallyHideTimer();
}

// ---- alerts ----

void StandardLiveViewController::alert(const std::string& title, const std::string& message, int64_t tag,
                                       bool withDelegate) {
  // Without a delegate the pointer stays empty and the answer does not come back to the page. With
  // one, the tag decides the branch taken in alertViewClickedButtonAtIndex.
  std::weak_ptr<platform::ui::AlertViewDelegate> delegate;
  if (withDelegate) delegate = std::static_pointer_cast<platform::ui::AlertViewDelegate>(self());
  myUIString::sharedInstance()->errorAlert(title, message, delegate, tag);
}

void StandardLiveViewController::alertViewClickedButtonAtIndex(platform::ui::AlertView& a, int64_t index) {
  // The shared alert helper is reset before the branches, since several of them raise the next
  // alert through it.
  myUIString::sharedInstance()->reSetAlert();
  auto hub = TessaraGlobalHandler::sharedInstance();
  // Some branches pop the page, which can release its last other owner while this method is still
  // running.
  auto keep = shared_from_this();
  const int64_t tag = a.tag();
  switch (tag) {
    case kTagStopRecording:
      if (index == 1) {
        if (isRecording_) doStartStopLiveViewRecording(nullptr);
        leave();
      }
      return;
    case kTagUpgrade:
      if (index == 1) {
        // Without a hub the page stays open. Otherwise the upgrade is requested first; then a
        // local camera keeps the panel as its delegate, any other is left with none, and the page
        // is popped.
        if (!hub) return;
        hub->upgradeDeviceFirmwareWithTessaraNo(platform::stringValue(device_, "korvono"),
                                                platform::stringValue(device_, "mac"));
        if (isLocal_)
          hub->camSetDelegate(1, platform::stringValue(device_, "mac"), panel_, nullptr);
        else
          hub->camSetDelegate(2, platform::stringValue(device_, "korvono"), std::weak_ptr<CameraDelegate>(), nullptr);
        if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
      } else if (index == 0 && !started_ && isCamera()) {
        // Declining resumes the start that the notice held back, this time registering the panel
        // first.
        setTitle(platform::stringValue(device_, "name"));
        startCamera(true);
      }
      return;
    case kTagBinding:
      // Button 0 leads to the account pages; any other binds at once if the account is verified,
      // and otherwise raises the not-verified notice.
      if (index == 0) {
        showEnableTessara();
      } else if (hub && hub->isAccountVerified()) {
        bindCurrentDevice();
      } else {
        alert(localizedString("ALERT_TITLE_ACCOUNT_NOT_VERIFIED"), localizedString("ALERT_MSG_ACCOUNT_NOT_VERIFIED"),
              kTagNotVerified);
      }
      return;
    case kTagNotVerified:
      // Both answers go on to the binding; button 1 only asks for the verification mail before
      // that.
      if (index == 1 && hub) hub->resendVerificationEmailWithDelegate(std::static_pointer_cast<TessaraAccountDelegate>(self()));
      bindCurrentDevice();
      return;
    case kTagPromotion:
      // Any button but 0 accepts: the address is opened if the device can, and the page leaves as
      // if by the back button, so a running recording still brings up its question. Button 0 goes
      // on with the firmware check and the start.
      if (index != 0) {
        if (auto app = tessaraLiteAppDelegate::sharedAppDelegate())
          app->checkPromoteGen2FirstTap(platform::stringValue(device_, "korvono"), true);
        if (hub) {
          const Value config = hub->getTessaraConfig();
          const std::string url = config.is_object() ? platform::stringValue(config, "ios") : "";
          if (!url.empty() && platform::ui::Application::shared().canOpenURL(url))
            platform::ui::Application::shared().openURL(url);
        }
        onClickBackButton();
      } else {
        runStartChecks(false);
      }
      return;
    default:
      // The range test relies on the retry tags being consecutive numbers from the preset tag to
      // the talk tag; button 1 repeats the read.
      if (tag >= kTagPresetNotWorking && tag <= kTagTalkNotWorking && index == 1) retryRead(tag);
      return;
  }
}

void StandardLiveViewController::retryRead(int64_t tag) {
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (!hub) return;
  const std::string key = deviceKey();
  // Repeats just the one read that the alert was about. A new tag needs a case here and has to lie
  // within the range tested by the caller.
  switch (tag) {
    case kTagPresetNotWorking: hub->camGetPTZPreset(key); break;
    case kTagIRNotWorking: hub->camGetDayNightMode(key); break;
    case kTagFENotWorking: hub->camGetFishEyeMode(key); break;
    case kTagWLEDNotWorking: hub->camGetWhiteLEDMode(key); break;
    case kTagLullabyNotWorking: hub->camGetLullabyList(key); break;
    case kTagTalkNotWorking: hub->camGetTwoWayAudio(key); break;
    default: break;
  }
}

// ---- binding a local camera ----

void StandardLiveViewController::showJoinHint() {
  // Runs on each appearance while the hint is due, because viewWillDisappear removes all subviews.
  // The handler holds the page weakly, as the hint is itself part of the page's view.
  std::weak_ptr<ViewController> weak = weak_from_this();
  auto hint = JoinHintView::initWithOnJoinClickHandler([weak] {
    if (auto page = std::dynamic_pointer_cast<StandardLiveViewController>(weak.lock())) page->bindDevice();
  });
  hint->setTag(JoinHintView::kBarTag);
  const auto b = view()->bounds();
  hint->setFrame({0, b.height() - JoinHintView::kBarTopAboveBottom, b.width(), JoinHintView::kBarHeight});
  view()->addSubview(hint);
  joinHintView_ = hint;
}

void StandardLiveViewController::bindDevice() {
  auto hub = TessaraGlobalHandler::sharedInstance();
  auto nav = navigationController();
  // The password page needs a record of the current local device, so without one the tap has no
  // effect.
  if (!hub || !nav || !hub->localDevice()) return;
  const DeviceWCPInfo* record = hub->localDevice()->recordAt(hub->currLocalDeviceIndex());
  if (!record) return;
  std::weak_ptr<ViewController> weak = weak_from_this();
  auto password = TessaraPasswordViewController::initWithLayoutType(
      TessaraPasswordViewController::kLayoutPromotion, *record, [weak](uint64_t result) {
        auto page = std::dynamic_pointer_cast<StandardLiveViewController>(weak.lock());
        if (!page) return;
        // The password page is popped for any result, before the next alert or page is shown from
        // here. Only result 1 goes on: to the confirmation when signed in, otherwise to the
        // account pages.
        if (auto n = page->navigationController()) n->popViewControllerAnimated(true);
        if (result != 1) return;
        auto h = TessaraGlobalHandler::sharedInstance();
        if (h && h->isSignIn())
          page->showBindingAlertMsg();
        else
          page->showEnableTessara();
      });
  nav->pushViewController(password, true);
}

void StandardLiveViewController::showBindingAlertMsg() {
  const std::string stored = platform::UserDefaults::standard().stringForKey("username");
  // A missing or undecodable user name leaves that part of the message empty, and the question is
  // asked all the same.
  const std::string user = stored.empty() ? std::string() : nsstring::showString(stored).value_or("");
  alert(localizedString("account_binding_title"),
        localizedString("tessara_account") + ":" + user + "\n\n" + localizedString("autobinding_request_description"),
        kTagBinding);
}

void StandardLiveViewController::showEnableTessara() {
  auto nav = navigationController();
  if (!nav) return;
  std::weak_ptr<ViewController> weak = weak_from_this();
  auto flow = HubPages::makeAccountFlow(false, false, [weak](uint64_t result) {
    auto page = std::dynamic_pointer_cast<StandardLiveViewController>(weak.lock());
    if (!page) return;
    // The account pages are dismissed first, whatever the result; every result other than 3 and 5
    // goes on to bind the camera.
    if (auto n = page->navigationController()) n->dismissViewControllerAnimated(true);
    // 3: enabling skipped or failed; 5: the sign-up page ended otherwise.
    if (result == 3 || result == 5) return;
    page->bindCurrentDevice();
  });
  nav->presentViewController(flow, true);
}

void StandardLiveViewController::bindCurrentDevice() {
  auto hub = TessaraGlobalHandler::sharedInstance();
  // Looks the record up again instead of keeping one from bindDevice, since account pages or
  // alerts may have come in between. The outcome arrives in onTessaraAccountDidReceiveData.
  if (!hub || !hub->localDevice()) return;
  if (const DeviceWCPInfo* record = hub->localDevice()->recordAt(hub->currLocalDeviceIndex()))
    hub->bindDevice(*record, std::static_pointer_cast<TessaraAccountDelegate>(self()));
}

void StandardLiveViewController::onTessaraAccountDidReceiveData(const TessaraAccountResponseData& data) {
  switch (data.event) {
    case 257:
    case 263:
    case 270:
      alert("", data.strMessage, kTagNotice);
      break;
    case 262:
      // Clearing the flag matters as much as removing the bar: viewDidAppear would otherwise add
      // the hint again the next time the page is shown.
      isJoinHintShown_ = false;
      if (auto hint = view()->viewWithTag(JoinHintView::kBarTag)) hint->removeFromSuperview();
      joinHintView_.reset();
      break;
    default:
      break;
  }
}
