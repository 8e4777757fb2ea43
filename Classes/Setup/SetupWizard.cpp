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
