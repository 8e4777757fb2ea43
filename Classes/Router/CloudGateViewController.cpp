#include "CloudGateViewController.h"

#include "Classes/Utility/NotificationCenterHandler.h"
#include "RouterPageView.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"

using platform::Value;

CloudGateViewController::~CloudGateViewController() {
  NotificationCenterHandler::sharedInstance().removeObserver(this, "jumpToList");
  NotificationCenterHandler::sharedInstance().removeObserver(this, "reconnect");
}

void CloudGateViewController::setPageArguments(const Value& arguments) {
  arguments_ = arguments.is_object() ? arguments : Value::object();
  router_ = arguments_.value("routerData", Value::object());
  setTitle(platform::stringValue(router_, "name"));
}

void CloudGateViewController::loadView() {
  setView(makeRouterPageView(router_, "ROUTER_STATUS_TITLE"));
}

void CloudGateViewController::viewDidLoad() {
  auto self = std::static_pointer_cast<CloudGateViewController>(shared_from_this());
  NotificationCenterHandler::sharedInstance().addObserver(self, &CloudGateViewController::onJumpToList, "jumpToList");
  // The router's own reconnection comes with its status page; until then nothing to redo.
  NotificationCenterHandler::sharedInstance().addObserver(this, "reconnect", nullptr,
                                                          [](const platform::Notification&) {});
}

void CloudGateViewController::onJumpToList(const platform::Notification&) {
  auto keep = shared_from_this();
  platform::ui::Application::shared().setStatusBarHidden(false);
  if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}
