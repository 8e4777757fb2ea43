#include "SetupWizard.h"

#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Core/tessaraliteMainTabBarController.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"

namespace setupwizard {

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
  return !hub || !hub->currentCameraSSID() || *joined != *hub->currentCameraSSID();
}

}  // namespace setupwizard
