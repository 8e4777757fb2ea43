/*
 * Gives the hub's page maker a name and a maker function for each router page listed here.
 * Registering builds no page; a page comes into being when its maker runs, and each run returns a
 * new one.
 */
#include "RouterPages.h"

#include "Classes/Core/HubPages.h"
#include "ClientTableViewController.h"
#include "CloudGateViewController.h"
#include "EventNotificationView.h"
#include "InternetView.h"
#include "LANInfo.h"
#include "LAN_NetworkKey.h"
#include "LAN_SecurityMode.h"
#include "RouterNewSettingVC.h"
#include "RouterStatusVC.h"

void registerRouterPages() {
  // The makers use make_shared because a page may call shared_from_this, which needs a shared
  // owner. The text is the key a page is registered under, so renaming a class here means changing
  // its string too.
  HubPages::registerPage("CloudGateViewController", [] { return std::make_shared<CloudGateViewController>(); });
  HubPages::registerPage("RouterStatusVC", [] { return std::make_shared<RouterStatusVC>(); });
  HubPages::registerPage("RouterNewSettingVC", [] { return std::make_shared<RouterNewSettingVC>(); });
  HubPages::registerPage("LANInfo", [] { return std::make_shared<LANInfo>(); });
  HubPages::registerPage("LAN_SecurityMode", [] { return std::make_shared<LAN_SecurityMode>(); });
  HubPages::registerPage("LAN_NetworkKey", [] { return std::make_shared<LAN_NetworkKey>(); });
  HubPages::registerPage("ClientTableViewController", [] { return std::make_shared<ClientTableViewController>(); });
  HubPages::registerPage("InternetView", [] { return std::make_shared<InternetView>(); });
  HubPages::registerPage("EventNotificationView", [] { return std::make_shared<EventNotificationView>(); });
}
