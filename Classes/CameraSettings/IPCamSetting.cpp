#include "IPCamSetting.h"

#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/UIKit/UIBarButtonItem_StyledButton.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

using namespace platform::ui;
using platform::Value;

IPCamSetting::IPCamSetting() : ViewController("IPCamSetting") {}

void IPCamSetting::setPageArguments(const Value& arguments) {
  arguments_ = arguments;
  Value d = arguments;
  if (arguments.is_object())
    for (const char* key : {"infoDict", "InfoDict", "tessaraDevice", "device"})
      if (arguments.contains(key) && arguments.at(key).is_object()) {
        d = arguments.at(key);
        break;
      }
  // A copy of its own: the opener may empty or change its dictionary afterwards.
  infoDict_ = d.is_object() ? d : Value::object();
}

std::string IPCamSetting::cameraKey() const {
  const std::string number = platform::stringValue(infoDict_, "korvono");
  return number.empty() ? platform::stringValue(infoDict_, "mac") : number;
}

uint64_t IPCamSetting::cameraType() const {
  return platform::stringValue(infoDict_, "korvono").empty() ? 1 : 2;
}

std::optional<std::string> IPCamSetting::devicePassword() const {
  if (!infoDict_.contains("password") || !infoDict_.at("password").is_string()) return std::nullopt;
  return infoDict_.at("password").get<std::string>();
}

void IPCamSetting::viewDidLoad() {
  view()->setBackgroundColor(Color::rgba(0.94, 0.94, 0.96));
  setTitle(platform::stringValue(infoDict_, "name"));
  std::weak_ptr<ViewController> weak = weak_from_this();
  if (!isPad())
    navigationItem().setLeftBarButtonItem(
        UIBarButtonItem_StyledButton::styledBackBarButtonItemWithTarget(this, [weak](Control&) {
          auto s = weak.lock();
          if (auto nav = s ? s->navigationController() : nullptr) nav->popViewControllerAnimated(true);
        }));
}

void IPCamSetting::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  // The connection the device's pages last saw, as the hub's camera configuration keeps it.
  if (auto hub = TessaraGlobalHandler::sharedInstance()) {
    const Value config = hub->camGetConfigureInfo(cameraKey());
    if (config.is_object() && config.contains("connectType")) lastConnType_ = platform::intValue(config["connectType"]);
  }
  if (auto bar = pageCTLDelegate_.lock(); bar && isPad()) bar->setSegmentEnable(true, kPage, *this);
}

void registerCameraSettingsPages() {
  HubPages::registerPage("IPCamSetting", [] { return std::make_shared<IPCamSetting>(); });
}
