#include "StandardLiveViewController.h"

#include <algorithm>

#include "Classes/Core/HubPages.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/UIKit/UIBarButtonItem_StyledButton.h"
#include "Classes/Utility/NotificationCenterHandler.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"

using platform::Value;

StandardLiveViewController::~StandardLiveViewController() {
  NotificationCenterHandler::sharedInstance().removeObserver(this);
}

void StandardLiveViewController::setPageArguments(const Value& arguments) {
  arguments_ = arguments.is_object() ? arguments : Value::object();
  takeDevice(arguments_.value("tessaraDevice", Value::object()));
  // A MAC address with ":" is a local device's (the cloud list hands numbers and bare MACs).
  isLocal_ = platform::stringValue(device_, "mac").find(':') != std::string::npos;
  if (arguments_.contains("isLocalDevice")) isLocal_ = platform::boolValue(arguments_.at("isLocalDevice"));
  // The relay budget of a live view, as the sign-in stored it.
  initRelayTime_ = platform::UserDefaults::standard().integerForKey("keyCountdown");
  if (initRelayTime_ <= 0)
    if (auto hub = TessaraGlobalHandler::sharedInstance())
      initRelayTime_ = static_cast<int64_t>(hub->uiRelayCountdown());
  leftRelayTime_ = initRelayTime_;
  chooseCamera();
}

void StandardLiveViewController::setIsLocalDevice(bool local) {
  isLocal_ = local;
  chooseCamera();
}

void StandardLiveViewController::chooseCamera() {
  if (platform::stringValue(device_, "group") == "NVR") {
    const Value channel = device_.value("nvrCamIndex", Value(0));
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

void StandardLiveViewController::buildPanel() {
  if (panel_) {
    panel_->removeFromSuperview();
    panel_.reset();
  }
  // The panel fills the screen under the navigation bar.
  const double H = StdLiveView::screenHeight();
  Value device = device_;
  if (platform::stringValue(device, "group") == "NVR" && !device.contains("Camera-ID"))
    device["Camera-ID"] = device.value("nvrCamIndex", Value(0));
  // Right under the navigation bar when there is one.
  double top = kPanelTop;
  if (auto nav = navigationController(); nav && nav->navigationBar() && !nav->navigationBar()->isHidden() &&
                                         view()->window())
    top = std::max(0.0, nav->navigationBar()->frame().maxY() - view()->toWindow({0, 0}).y);
  panel_ = StdLiveView::initWithFrame(platform::ui::Rect{0, top, 320, H - top}, device, isLocal_);
  panel_->setTestId("live-panel");
  auto self = std::static_pointer_cast<StandardLiveViewController>(shared_from_this());
  panel_->host = std::static_pointer_cast<StdLiveViewHost>(self);
  panel_->subMenuAppearenceDelegate = std::static_pointer_cast<SubMenuAppearenceDelegate>(self);
  view()->addSubview(panel_);
}

void StandardLiveViewController::viewDidAppear(bool animated) {
  buildPanel();
  // Every appearance streams again into its fresh panel.
  startStreamFlag_ = true;
  LiveStreamPage::viewDidAppear(animated);
}

int64_t StandardLiveViewController::lastConnType() const {
  if (panel_ && panel_->tunnelConnType != 0) return panel_->tunnelConnType;
  return LiveStreamPage::lastConnType();
}

void StandardLiveViewController::panelDidReceiveCameraData(const CameraResponseData& data) {
  LiveStreamPage::onCameraDidReceiveData(data);
}

void StandardLiveViewController::willRotateToInterfaceOrientation(platform::ui::InterfaceOrientation o, double) {
  using platform::ui::InterfaceOrientation;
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
        // 3 turns the picture left, 4 right.
        if (static_cast<int>(o) == 3)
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

void StandardLiveViewController::viewDidLoad() {
  LiveStreamPage::viewDidLoad();
  std::weak_ptr<ViewController> weak = weak_from_this();
  menuButton_ = UIBarButtonItem_StyledButton::styledSubmitBarButtonItemWithTitle(
      platform::localizedString("UI_BTN_MENU"), this, [weak](platform::ui::Control&) {
        if (auto page = std::dynamic_pointer_cast<StandardLiveViewController>(weak.lock())) page->onMenuButtonClick();
      });
  navigationItem().setRightBarButtonItem(menuButton_);
}

void StandardLiveViewController::viewWillAppear(bool) {
  if (observing_) return;
  observing_ = true;
  auto self = std::static_pointer_cast<StandardLiveViewController>(shared_from_this());
  NotificationCenterHandler::sharedInstance().addObserver(self, &StandardLiveViewController::onJumpToList,
                                                          "jumpToList");
}

void StandardLiveViewController::viewWillDisappear(bool animated) {
  LiveStreamPage::viewWillDisappear(animated);
  if (panel_) panel_->disconnAllFired();
  NotificationCenterHandler::sharedInstance().removeObserver(this, "jumpToList");
  observing_ = false;
}

void StandardLiveViewController::onJumpToList(const platform::Notification&) {
  auto keep = shared_from_this();
  if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

void StandardLiveViewController::onMenuButtonClick() {
  auto nav = navigationController();
  if (!nav) return;
  auto menu = HubPages::make("DeviceMenuViewController");
  if (auto args = std::dynamic_pointer_cast<ArgumentsPage>(menu))
    args->setPageArguments(Value{{"nibName", "DeviceMenuViewController"},
                                 {"tessaraDevice", device_},
                                 {"isLocalDevice", isLocal_},
                                 {"connectType", lastConnType()}});
  nav->pushViewController(menu, true);
}
