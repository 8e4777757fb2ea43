#include "FirmwareInfoViewController.h"

#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Utility/myUIString.h"
#include "platform/foundation/Localization.h"

using platform::Value;

namespace {
bool flag(const Value& d, const char* key) {
  return d.contains(key) && platform::boolValue(d.at(key));
}
}  // namespace

void FirmwareInfoViewController::setPageArguments(const Value& arguments) {
  DeviceDetailPage::setPageArguments(arguments);
  if (arguments.is_object() && arguments.contains("isLocalDevice"))
    isLocalDevice_ = platform::boolValue(arguments.at("isLocalDevice"));
}

void FirmwareInfoViewController::viewDidLoad() {
  // An absent "fw_uptodate" reads as not current: an online device is offered the upgrade, but only
  // when its version is known (without it there is nothing to upgrade from).
  showUpgrade_ = flag(device_, "online") && !flag(device_, "fw_uptodate") &&
                 !platform::stringValue(device_, "fw_ver").empty();
  DeviceDetailPage::viewDidLoad();
}

std::vector<std::string> FirmwareInfoViewController::rowPieces() const {
  const std::string version = platform::stringValue(device_, "fw_ver");
  return {platform::localizedString("CURRENT_FIRMWARE_VERSION") + ":\n",
          version.empty() ? std::string("-") : "v" + version};
}

void FirmwareInfoViewController::clickUpgradeNowButton() {
  myUIString::sharedInstance()->errorAlert(
      platform::localizedString("TITLE_NEW_FW_AVAILABLE"), platform::localizedString("NEW_FW_AVAILABLE"),
      std::dynamic_pointer_cast<platform::ui::AlertViewDelegate>(shared_from_this()), kUpgradeAlertTag);
}

void FirmwareInfoViewController::alertViewClickedButtonAtIndex(platform::ui::AlertView& alert, int64_t index) {
  myUIString::sharedInstance()->reSetAlert();
  if (alert.tag() != kUpgradeAlertTag || index == alert.cancelButtonIndex()) return;
  auto keep = shared_from_this();
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (!hub) return;
  const std::string number = platform::stringValue(device_, "korvono");
  const std::string mac = platform::stringValue(device_, "mac");
  hub->upgradeDeviceFirmwareWithTessaraNo(number, mac);
  // The page registers for no camera answers, so it has no registration to give up: the device's
  // other pages (the menu, the live page) keep theirs.
  popToDeviceListView();
}
