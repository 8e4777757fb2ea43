#include "AccountPages.h"

#include "Classes/Core/HubPages.h"
#include "MyAppsVC.h"

void registerAccountPages() {
  HubPages::registerPage("MyAppsVC", [] { return std::make_shared<MyAppsVC>(); });
}
