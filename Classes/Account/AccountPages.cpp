/*
 * Gives the hub's page maker a factory for each account page under a string name, so pages can be
 * opened by name without their headers. The factories are lambdas: a page is built when its
 * factory is called, not during registration. The sign-in and sign-up flow is registered apart
 * from the pages, because it takes arguments and a finish callback.
 */
#include "AccountPages.h"

#include "ChangeCountryViewController.h"
#include "ChangeEmailAndPWViewController.h"
#include "Classes/Core/HubPages.h"
#include "ConsentsViewController.h"
#include "CreateTessaraAccountViewController.h"
#include "EnableTessaraViewController.h"
#include "MyAppsVC.h"
#include "MyAppsWebVC.h"
#include "MyProfileViewController.h"
#include "NewFeatureVC.h"
#include "SettingAboutController.h"
#include "SettingAppController.h"
#include "SettingHelpController.h"
#include "SettingHintVC.h"
#include "SettingNewsController.h"
#include "SettingPushNotificationViewController.h"
#include "SettingRootController.h"
#include "SettingTableViewController.h"
#include "SignInVC.h"
#include "TessaraAccountNavigationController.h"
#include "deleteAccountInfoViewController.h"
#include "newEnableTessaraViewController.h"
#include "platform/ui/Application.h"
#include "tessaraSignInViewController.h"

// The names are plain strings that the compiler does not tie to the classes, so renaming a class
// or a key means checking the callers as well. The gallery calls this for each menu screen it
// builds, so it must stand being run repeatedly in one process.
void registerAccountPages() {
  HubPages::registerPage("MyAppsVC", [] { return std::make_shared<MyAppsVC>(); });
  HubPages::registerPage("MyAppsHintVC", [] { return std::make_shared<MyAppsHintVC>(); });
  HubPages::registerPage("tessaraSignInViewController", [] { return tessaraSignInViewController::initWithNibName(); });
  HubPages::registerPage("SignInVC", [] { return SignInVC::initWithNibName(); });
  // Opened by name, the page has no caller waiting for the answer, hence the empty handler.
  HubPages::registerPage("ConsentsViewController",
                         [] { return ConsentsViewController::initWithCompletionHandler({}); });
  // The application menu and its pages.
  SettingHintVC::registerLayouts();
  // The gallery casts the hub's menu to this class and to SettingMenuPage, and leaves out its
  // steps when a cast fails; a replacement page has to satisfy both casts.
  HubPages::registerPage("SettingTableViewController", [] { return SettingTableViewController::initWithNibName(); });
  // The layouts are registered just above, before any hint page can be made from this factory.
  HubPages::registerPage("SettingHintVC", [] { return std::make_shared<SettingHintVC>(); });
  HubPages::registerPage("SettingRootController", [] { return SettingRootController::initWithNibName(); });
  HubPages::registerPage("SettingPushNotificationViewController",
                         [] { return SettingPushNotificationViewController::initWithNibName(); });
  HubPages::registerPage("SettingAboutController", [] { return SettingAboutController::init(); });
  // The what-is-new pages of a first start after an update, and the news list the hub keeps.
  HubPages::registerPage("NewFeatureVC", [] { return NewFeatureVC::initWithNibName(); });
  HubPages::registerPage("SettingNewsController", [] { return SettingNewsController::initWithNibName(); });
  HubPages::registerPage("SettingAppController", [] { return SettingAppController::initWithNibName(); });
  // The help pages have no opener in the menu (its help rows open the plain web page).
  HubPages::registerPage("SettingHelpController", [] { return SettingHelpController::initWithNibName(); });
  // The screen bounds are read inside the factory, so the page gets the size of the screen at the
  // time it is opened and not at registration.
  HubPages::registerPage("SettingHelpDetailController", [] {
    return SettingHelpDetailController::initWithFrame(platform::ui::Application::shared().screenBounds(), 1);
  });
  // The profile pages; the change page also serves the camera settings (device password).
  HubPages::registerPage("MyProfileViewController", [] { return MyProfileViewController::initWithNibName(); });
  HubPages::registerPage("ChangeEmailAndPWViewController",
                         [] { return ChangeEmailAndPWViewController::initWithNibName(); });
  HubPages::registerPage("ChangeCountryViewController", [] { return ChangeCountryViewController::initWithNibName(); });
  HubPages::registerPage("deleteAccountInfoViewController",
                         [] { return deleteAccountInfoViewController::initWithNibName(); });
  // The enable-service page of a device setup has no opener of its own: callers open it by name.
  HubPages::registerPage("EnableTessaraViewController", [] { return EnableTessaraViewController::initWithNibName(); });
  HubPages::registerPage("CreateTessaraAccountViewController",
                         [] { return CreateTessaraAccountViewController::instantiateInitialViewController(); });
  // The two flags have the same type, so swapping them would still compile; keep their order in
  // step with initWithOnlySignIn. The finish callback is moved on, which leaves the navigation
  // controller's initialiser as its receiver.
  HubPages::registerAccountFlow([](bool onlySignIn, bool skip, HubPages::AccountFinish finish) {
    return TessaraAccountNavigationController::initWithOnlySignIn(onlySignIn, skip, std::move(finish));
  });
}
