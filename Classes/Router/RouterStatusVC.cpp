#include "RouterStatusVC.h"

#include "Classes/Utility/NotificationCenterHandler.h"
#include "Classes/Utility/myUIString.h"
#include "RouterPageView.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"

using platform::Value;

RouterStatusVC::~RouterStatusVC() {
  NotificationCenterHandler::sharedInstance().removeObserver(this, "jumpToList");
  NotificationCenterHandler::sharedInstance().removeObserver(this, "reconnect");
}

void RouterStatusVC::setPageArguments(const Value& arguments) {
  arguments_ = arguments.is_object() ? arguments : Value::object();
  router_ = arguments_.value("InfoDict", Value::object());
  number_ = platform::stringValue(router_, "korvono");
  platform::UserDefaults::standard().setObject("g_tessarano", number_);
  setTitle(platform::stringValue(router_, "name"));
}

void RouterStatusVC::loadView() {
  setView(makeRouterPageView(router_, "ROUTER_STATUS_TITLE"));
}

void RouterStatusVC::viewDidLoad() {
  auto self = std::static_pointer_cast<RouterStatusVC>(shared_from_this());
  NotificationCenterHandler::sharedInstance().addObserver(self, &RouterStatusVC::onJumpToList, "jumpToList");
  NotificationCenterHandler::sharedInstance().addObserver(this, "reconnect", nullptr,
                                                          [](const platform::Notification&) {});
}

void RouterStatusVC::viewWillAppear(bool) {
  if (auto list = pageCTL_.lock()) list->setSegmentEnable(true, kPageCode, *this);
}

void RouterStatusVC::onJumpToList(const platform::Notification&) {
  auto keep = shared_from_this();
  platform::ui::Application::shared().setStatusBarHidden(false);
  if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

void RouterStatusVC::runRebootRouter() {
  const std::string message = unapplied_ ? "ROUTER_NO_APPLY_AND_REBOOT" : "ROUTER_APPLY_AND_REBOOT";
  auto self = std::dynamic_pointer_cast<platform::ui::AlertViewDelegate>(shared_from_this());
  myUIString::sharedInstance()->errorAlert("", platform::localizedString(message), self, kTagReboot);
}

void RouterStatusVC::alertViewClickedButtonAtIndex(platform::ui::AlertView&, int64_t) {
  myUIString::sharedInstance()->reSetAlert();
}
