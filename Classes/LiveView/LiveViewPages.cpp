/*
 * Gives the hub one maker per page name; each call of a maker builds a fresh page, so registering
 * itself constructs none.
 */
#include "LiveViewPages.h"

#include "Classes/Core/HubPages.h"
#include "IPCamLiveVC.h"
#include "IPCamMultiViewVC.h"
#include "StandardLiveViewController.h"

void registerLiveViewPages() {
  HubPages::registerPage("StandardLiveViewController", [] { return std::make_shared<StandardLiveViewController>(); });
  HubPages::registerPage("IPCamLiveVC", [] { return std::make_shared<IPCamLiveVC>(); });
  HubPages::registerPage("IPCamMultiViewVC", [] { return std::make_shared<IPCamMultiViewVC>(); });
}
