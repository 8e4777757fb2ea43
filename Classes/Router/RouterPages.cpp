#include "RouterPages.h"

#include "Classes/Core/HubPages.h"
#include "CloudGateViewController.h"
#include "RouterNewSettingVC.h"
#include "RouterStatusVC.h"

void registerRouterPages() {
  HubPages::registerPage("CloudGateViewController", [] { return std::make_shared<CloudGateViewController>(); });
  HubPages::registerPage("RouterStatusVC", [] { return std::make_shared<RouterStatusVC>(); });
  HubPages::registerPage("RouterNewSettingVC", [] { return std::make_shared<RouterNewSettingVC>(); });
}
