#include "AccountPages.h"

#include "Classes/Core/HubPages.h"
#include "ConsentsViewController.h"
#include "MyAppsVC.h"
#include "SettingAboutController.h"
#include "SettingHintVC.h"
#include "SettingPushNotificationViewController.h"
#include "SettingRootController.h"
#include "SettingTableViewController.h"
#include "SignInVC.h"
#include "TessaraAccountNavigationController.h"
#include "newEnableTessaraViewController.h"
#include "tessaraSignInViewController.h"

void registerAccountPages() {
  HubPages::registerPage("MyAppsVC", [] { return std::make_shared<MyAppsVC>(); });
  HubPages::registerPage("tessaraSignInViewController", [] { return tessaraSignInViewController::initWithNibName(); });
  HubPages::registerPage("SignInVC", [] { return SignInVC::initWithNibName(); });
  HubPages::registerPage("ConsentsViewController",
                         [] { return ConsentsViewController::initWithCompletionHandler({}); });
  // The application menu and its pages.
  SettingHintVC::registerLayouts();
  HubPages::registerPage("SettingTableViewController", [] { return SettingTableViewController::initWithNibName(); });
  HubPages::registerPage("SettingHintVC", [] { return std::make_shared<SettingHintVC>(); });
  HubPages::registerPage("SettingRootController", [] { return SettingRootController::initWithNibName(); });
  HubPages::registerPage("SettingPushNotificationViewController",
                         [] { return SettingPushNotificationViewController::initWithNibName(); });
  HubPages::registerPage("SettingAboutController", [] { return SettingAboutController::init(); });
  HubPages::registerAccountFlow([](bool onlySignIn, bool skip, HubPages::AccountFinish finish) {
    return TessaraAccountNavigationController::initWithOnlySignIn(onlySignIn, skip, std::move(finish));
  });
}
