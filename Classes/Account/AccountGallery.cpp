/*
 * Builds the account screens as finished windows, with one builder for each group of screen names
 * and a table that ties names to builders. A builder chooses the idiom, makes its page, installs
 * it as the window's root, fills in demo input and settles the window before returning it. The
 * menu screens take a longer path: they run on the shared hub, the lifecycle state and the stored
 * defaults, so they put these into a known state first and have a clean-up function of their own.
 * The idiom has to be chosen before a page is made, because account::isPad() is read while pages
 * build their views.
 */
#include "AccountGallery.h"

#include "AccountPages.h"
#include "Classes/Core/CoreGallery.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Core/tessaraDevices.h"
#include "Classes/Core/tessaraPadRootViewController.h"
#include "Classes/Core/tessaraSplitViewController.h"
#include "Classes/Utility/NSStringEncode.h"
#include "Classes/Utility/NotificationCenterHandler.h"
#include "ConsentsViewController.h"
#include "SettingTableViewController.h"
#include "SignInVC.h"
#include "newEnableTessaraViewController.h"
#include "platform/foundation/AppInfo.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/NavigationController.h"
#include "tessaraSignInViewController.h"

using namespace platform::ui;

namespace {

// Handed straight to the web view in termsScreen(), so the page's text does not depend on a
// server's answer. The privacy link is relative and resolves against the base address given there.
const char* const kTermsPage =
    "<html><head><title>Terms of Use</title></head><body><h1>Terms of Use</h1>"
    "<p>These terms were updated. Please read them and agree to go on using the cloud service.</p>"
    "<ul><li>What the service stores about your devices.</li><li>How long recordings are kept.</li></ul>"
    "<p><a href=\"/privacy\">Privacy Policy</a></p></body></html>";

// The maker's applications and a cloud list of two cameras, one of which does not offer the push
// service.
platform::Value galleryCameras() {
  using platform::Value;
  // Name and bundle identifier come from the running application, so the camera records refer to
  // this very build and not to fixed text.
  const std::string self = platform::app::infoString("CFBundleName");
  const std::string bundle = platform::app::infoString("CFBundleIdentifier");
  // Feature list, push_enable and the enabled service entry agree here that push is on. The
  // service type joins "ios;" and the bundle identifier: for "a.b" it reads "ios;a.b".
  Value on = {{"korvono", "TSDEMO01"},
              {"name", "Front door"},
              {"model", "TC-D100"},
              {"group", "CAMERA"},
              {"device_feature", {"MPN"}},
              {"push_enable", "1"},
              {"app", {self}},
              {"tessara_service", {{"type", "ios;" + bundle}, {"enabled", 1}}}};
  // Besides the empty feature list and the "0", this record has no tessara_service key at all, so
  // code reading the list also meets an absent entry.
  Value off = {{"korvono", "TSDEMO04"}, {"name", "Garden"},   {"model", "TC-D100"},         {"group", "CAMERA"},
               {"device_feature", {}},  {"push_enable", "0"}, {"app", Value::array({self})}};
  // An entry outside the CAMERA group, without model, app or push keys.
  Value router = {{"korvono", "TSDEMO02"}, {"name", "Living room router"}, {"group", "ROUTER"}};
  return Value::array({on, off, router});
}

// The application menu's screens: a hub made here, signed in or not (the stored state the hub
// reads).
std::shared_ptr<Window> buildMenuScreen(const std::string& screen, bool pad) {
  using platform::Value;
  // Alerts and lifecycle state left by an earlier screen go first. The pages are registered before
  // the hub is made, so its page maker knows them when the menu is needed.
  Gallery::clearAlerts();
  registerAccountPages();
  lifecycle::reset();
  lifecycle::registerForRemoteNotifications();
  lifecycle::deliverDeviceToken({0x0a, 0x1b, 0x2c, 0x3d});
  auto& d = platform::UserDefaults::standard();
  // Written before Init(), so that the stored last version equals the running one and this start
  // does not count as the first after an update.
  d.setObject("Settings.LastVersionRun", platform::app::version());
  // Drops the hub of the previous screen; the next sharedInstance() call then gives one that
  // carries none of its devices or pages.
  TessaraGlobalHandler::resetSharedInstance();
  auto hub = TessaraGlobalHandler::sharedInstance();
  hub->Init();
  // Signed in as the demo account (the hub's start-up leaves the stored state alone otherwise).
  const bool signedIn = screen != "account-menu-signedout";
  // Decided by exclusion: every name other than "account-menu-signedout" is signed in, so a menu
  // screen added to the table later is signed in unless this test changes.
  if (signedIn) {
    d.setObject("signin", true);
    if (auto name = nsstring::encString("demo@cloud.test")) d.setObject("username", *name);
    hub->setDicAppList(Value{{"Tessara Cam", {{"LID", "tessaracam"}}}, {"Tessara Router", {{"LID", "tessararouter"}}}});
    tessaraDevices::Entries entries;
    for (const auto& c : galleryCameras()) entries.emplace_back(c);
    hub->setRemoteDevice(std::make_shared<tessaraDevices>(std::move(entries)));
  } else {
    // The defaults outlive the hub's reset, and an earlier signed-in screen will have written
    // these keys, so they are removed explicitly.
    d.removeObjectForKey("signin");
    d.removeObjectForKey("username");
  }
  auto window = CoreGallery::installRoots(hub);
  std::shared_ptr<SettingTableViewController> menu;
  if (pad) {
    if (auto m = std::dynamic_pointer_cast<SettingMenuPage>(hub->settingTableViewController()))
      m->setIsLocalDevice(false);
    // The run loop is drained before the split view is read, so that work queued by the mode
    // switch is done and the service navigation shows its menu page.
    NotificationCenterHandler::sharedInstance().postNotificationName(kModeSwitchNotification, int64_t{3});
    platform::RunLoop::main().runUntilIdle();
    auto master = hub->mainRootController()->splitViewController()->serviceNavController();
    // With no master controller, or another page on top, menu stays null; the row selection below
    // is then skipped and the window still comes back.
    menu = std::dynamic_pointer_cast<SettingTableViewController>(master ? master->topViewController() : nullptr);
  } else {
    auto nav = hub->mainNavigationController();
    nav->setViewControllers({hub->settingTableViewController()}, false);
    menu = std::dynamic_pointer_cast<SettingTableViewController>(hub->settingTableViewController());
  }
  platform::RunLoop::main().runUntilIdle();
  window->layoutIfNeeded();
  // The plain menu, the signed-out menu and the hint screen match none of these, so row stays null
  // and the menu is left as it opened.
  const char* row = screen == "account-settings" ? SettingTableViewController::kSettings
                    : screen == "account-push"   ? SettingTableViewController::kPush
                    : screen == "account-about"  ? SettingTableViewController::kAbout
                                                 : nullptr;
  // The rows are rebuilt first, so the keys reflect the state set above. A key's index is its row
  // in section 0: a match at index 2 selects row 2. Going through didSelectRowAtIndexPath opens
  // the page by the menu's own code.
  if (menu && row) {
    menu->reloadRows();
    const auto& keys = menu->rowKeys();
    for (size_t i = 0; i < keys.size(); ++i)
      if (keys[i] == row)
        menu->didSelectRowAtIndexPath(*menu->settingTable(), IndexPath::forRow(static_cast<int64_t>(i), 0));
  }
  Gallery::settle(*window);
  return window;
}

// "account-hint" with tablet false still gives pad true. The idiom is set before the build, which
// reads it.
std::shared_ptr<Window> menuScreen(const std::string& screen, bool tablet) {
  // The hint is the tablet's detail page.
  const bool pad = tablet || screen == "account-hint";
  Gallery::useIdiom(pad);
  return buildMenuScreen(screen, pad);
}

// Leaves no hub or lifecycle state to the next screen. The sign-in keys need no handling here,
// since buildMenuScreen() settles them at each start.
void clearMenuScreen(const std::string&, Window&) {
  TessaraGlobalHandler::resetSharedInstance();
  lifecycle::reset();
}

// Serves both phone names: "account-signin" hides the navigation bar, while
// "account-signin-pushed" keeps it and tells the page that it is shown inside a navigation
// controller.
std::shared_ptr<Window> signInScreen(const std::string& screen, bool tablet) {
  auto window = Gallery::stage(tablet);
  auto page = tessaraSignInViewController::initWithNibName();
  page->setIsShowInNavigationController(screen == "account-signin-pushed");
  auto nav = std::make_shared<NavigationController>(page);
  nav->setNavigationBarHidden(screen == "account-signin", false);
  window->setRootViewController(nav);
  window->makeKeyAndVisible();
  // The page's queued start-up work runs out before the demo text goes into the fields, so it
  // cannot replace that text later.
  platform::RunLoop::main().runUntilIdle();
  page->tfUsername->setText("demo@cloud.test");
  page->tfPassword->setText("demo-pass");
  Gallery::settle(*window);
  return window;
}

// The tablet's own sign-in page, on a tablet whatever idiom is asked for.
std::shared_ptr<Window> tabletSignInScreen(const std::string&, bool) {
  auto window = Gallery::stage(true);
  auto page = SignInVC::initWithNibName();
  // The same flag that account::signInPage() sets on the tablet's page.
  page->setIsLoginToAnotherAccount(true);
  window->setRootViewController(std::make_shared<NavigationController>(page));
  window->makeKeyAndVisible();
  Gallery::settle(*window);
  return window;
}

std::shared_ptr<Window> signUpScreen(const std::string&, bool tablet) {
  auto window = Gallery::stage(tablet);
  auto page = newEnableTessaraViewController::initWithOnEnableTessaraServiceFinishHandler({});
  page->setCanSkipEnableTessaraService(true);
  window->setRootViewController(std::make_shared<NavigationController>(page));
  window->makeKeyAndVisible();
  platform::RunLoop::main().runUntilIdle();
  // The box is ticked through the page's own handler, so whatever the page ties to the tick
  // happens too.
  page->checkUncheck(*page->chkTermOfUse);
  page->txtEmail->setText("new@cloud.test");
  Gallery::settle(*window);
  return window;
}

std::shared_ptr<Window> termsScreen(const std::string&, bool tablet) {
  auto window = Gallery::stage(tablet);
  // The answer is ignored: the screen is only displayed, and nothing waits for agree or decline.
  auto page = ConsentsViewController::initWithCompletionHandler([](bool) {});
  window->setRootViewController(std::make_shared<NavigationController>(page));
  window->makeKeyAndVisible();
  page->wvContent()->loadHTMLString(kTermsPage, "https://content.tessaracloud.com/terms");
  // Loads, transitions and the panel's slide end on the virtual clock.
  Gallery::settle(*window);
  return window;
}

}  // namespace

// The table is built on the first call and lives until the program ends, so the reference stays
// valid. Builders receive the screen name, which lets one function serve several names; the menu
// entry alone adds a clean-up function.
const Gallery& AccountGallery::gallery() {
  static const Gallery g(
      {{{"account-signin", "account-signin-pushed"}, signInScreen},
       {{"account-signin-tablet"}, tabletSignInScreen},
       {{"account-signup"}, signUpScreen},
       {{"account-terms"}, termsScreen},
       {{"account-menu", "account-menu-signedout", "account-settings", "account-push", "account-about", "account-hint"},
        menuScreen,
        clearMenuScreen}});
  return g;
}
