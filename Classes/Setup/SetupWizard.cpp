/*
 * Small steps that the setup wizard's pages share: leaving the wizard, going on to the password
 * page, choosing a found device and making a title. The functions keep no state themselves; what
 * must outlast a page lies in the hub, and each function that uses the hub copes with its absence.
 */
#include "SetupWizard.h"

#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Core/tessaraliteMainTabBarController.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"

namespace setupwizard {

// Without a hub nothing happens at all, not even the navigation. A phone's pages go only if both
// the navigation and the tab bar page are there.
void leaveSetup(const platform::ui::ViewController& page) {
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (!hub) return;
  hub->setIsInSetupFlow(false);
  hub->clearCurrentSetupDev();
  auto nav = page.navigationController();
  if (platform::ui::isPad()) {
    if (nav) hub->popViewController(nav);
    return;
  }
  auto tabs = hub->mainTabBarController();
  if (nav && tabs) nav->popToViewController(tabs, true);
}

}  // namespace setupwizard

#include "Classes/Setup/DevicePasswordSettingViewController.h"
#include "Classes/Utility/NetworkUtility.h"
#include "platform/ui/Layouts.h"

namespace setupwizard {

void pushPasswordPage(const platform::ui::ViewController& page, const DeviceWCPInfo& device) {
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (hub) hub->forceCloseProgressHUD();
  auto nav = page.navigationController();
  if (!nav) return;
  if (std::dynamic_pointer_cast<DevicePasswordSettingViewController>(nav->topViewController())) return;
  auto next = DevicePasswordSettingViewController::initWithNibName(
      platform::ui::Layouts::nameForIdiom(DevicePasswordSettingViewController::kLayoutName), device);
  nav->pushViewController(next, true);
}

bool phoneLeftCameraNetwork() {
  auto hub = TessaraGlobalHandler::sharedInstance();
  const auto joined = NetworkUtility::getConnectedSSID();
  if (!joined) return true;
  // With no hub or no remembered camera network there is nothing to compare with, and the phone
  // counts as having left.
  return !hub || !hub->currentCameraSSID() || *joined != *hub->currentCameraSSID();
}

}  // namespace setupwizard

#include "platform/ui/Label.h"

namespace setupwizard {

std::optional<DeviceWCPInfo> firstOfModel(const std::any& data, const std::string& model, const std::string& hwVer) {
  std::vector<DeviceWCPInfo> records;
  // The pointer form of any_cast gives null for another type instead of throwing, so an unexpected
  // payload ends as an empty list and no result.
  if (const auto* list = std::any_cast<std::vector<DeviceWCPInfo>>(&data))
    records = *list;
  else if (const auto* one = std::any_cast<DeviceWCPInfo>(&data))
    records.push_back(*one);
  for (const auto& r : records) {
    if (!r.model() || *r.model() != model) continue;
    // The record's version must begin with the wanted one: wanted "B" accepts "B1", but wanted
    // "B1" does not accept a record saying "B".
    if (!r.hwVer() || r.hwVer()->empty() || r.hwVer()->rfind(hwVer, 0) == 0) return r;
  }
  return std::nullopt;
}

void takeAsSetupDevice(const DeviceWCPInfo& device) {
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (!hub) return;
  const std::string mac = device.mac().value_or("");
  hub->removePasswordInLocation(0, mac);
  hub->removePasswordInLocation(1, mac);
  hub->setSetupDeviceInfo(device);
}

std::shared_ptr<platform::ui::View> titleView(const std::string& text, double fontSize) {
  using namespace platform::ui;
  auto label = std::make_shared<Label>(Rect{0, 0, 200, 44});
  label->setText(text);
  label->setTextColor(Color::white());
  label->setFont(Font::boldSystemFont(fontSize));
  label->setBackgroundColor(Color::clear());
  // Has to follow the text and the font, since the size is computed from both.
  label->sizeToFit();
  return label;
}

}  // namespace setupwizard
