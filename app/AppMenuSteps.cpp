// The application menu and its pages: settings, profile (and its settings and password pages), push
// switches, about, news, the maker's other applications, and the sign-out.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "AppRun.h"
#include "AppSteps.h"
#include "StepKit.h"

#include "Classes/Account/ChangeEmailAndPWViewController.h"
#include "Classes/Account/ConsentsViewController.h"
#include "Classes/Account/MyAppsVC.h"
#include "Classes/Account/MyAppsWebVC.h"
#include "Classes/Account/MyProfileNameCell.h"
#include "Classes/Account/MyProfileViewController.h"
#include "Classes/Account/SettingAboutController.h"
#include "Classes/Account/SettingAppController.h"
#include "Classes/Account/SettingNewsController.h"
#include "Classes/Account/SettingPushNotificationViewController.h"
#include "Classes/Account/SettingRootController.h"
#include "Classes/Account/SettingTableViewController.h"
#include "Classes/Account/SignInVC.h"
#include "Classes/Account/myProfileSettingViewController.h"
#include "Classes/Account/tessaraSignInViewController.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Core/tessaraBaseNavigationController.h"
#include "Classes/Core/tessaraPadRootViewController.h"
#include "Classes/Core/tessaraSplitViewController.h"
#include "Classes/Core/tessaraliteMainTabBarController.h"
#include "Classes/Devices/DeviceListViewController.h"
#include "Classes/Devices/RemoteDeviceListViewController.h"
#include "Classes/Devices/ServiceController.h"
#include "Classes/UIKit/AsyncImageView_iPad.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/WebView.h"
#include "platform/ui/testing/Driver.h"

namespace tessara::app {

using platform::Value;
using namespace platform::ui;

namespace {

std::shared_ptr<SettingTableViewController> appMenu(AppRun& run) {
  return std::dynamic_pointer_cast<SettingTableViewController>(run.hub->settingTableViewController());
}

// The tablet's master column switched to the cloud list as a person switches it: the local list's
// bottom bar ("Cloud devices"). The list, or none with `error` saying why.
std::shared_ptr<DeviceListViewController> cloudListInMaster(AppRun& run,
                                                            const std::shared_ptr<ServiceController>& master,
                                                            std::string& error) {
  auto list = std::dynamic_pointer_cast<DeviceListViewController>(master->remoteDeviceListVC());
  testing::Driver driver(run.window);
  auto& loop = platform::RunLoop::main();
  // The sign-in's answers may still switch the column: a person looks once it stands.
  runFor(std::chrono::milliseconds(800));
  waitForMasterToStand(run);
  if (auto shown = std::dynamic_pointer_cast<DeviceListViewController>(master->topViewController());
      shown && shown != list) {
    auto toCloud = driver.findByTestId("switchLabel", shown->view());
    if (!toCloud || !driver.tap(toCloud)) {
      error = "the local list's switch to the cloud list: " + (toCloud ? driver.lastError() : std::string("not drawn"));
      return nullptr;
    }
  }
  // The lists slide past each other first.
  loop.runUntil([&] { return list && master->topViewController() == list; }, std::chrono::seconds(10));
  run.window->layoutIfNeeded();
  if (!list || master->topViewController() != list) {
    auto top = master->topViewController();
    error = "the master column shows " + (top ? top->className() : std::string("nothing")) + ", not the cloud list";
    return nullptr;
  }
  return list;
}

// Back to the page by the bar's back button, page by page, as a person goes back: false when a
// back could not be touched or did not lead there.
bool backTo(AppRun& run, const std::shared_ptr<NavigationController>& nav,
            const std::shared_ptr<ViewController>& page) {
  const auto stack = nav->viewControllers();
  if (std::find(stack.begin(), stack.end(), page) == stack.end()) return false;
  const std::string error =
      backByTouchUntil(run, nav, [&] { return nav->topViewController() == page; }, static_cast<int>(stack.size()));
  if (!error.empty()) std::fprintf(stderr, "tessara: going back: %s\n", error.c_str());
  return error.empty();
}

// The page a menu row put above the menu (its transition ended).
std::shared_ptr<ViewController> openMenuRow(AppRun& run, const std::string& key) {
  auto menu = appMenu(run);
  auto nav = run.hub->mainNavigationController();
  if (!menu || !nav) return nullptr;
  if (!backTo(run, nav, menu)) return nullptr;
  const auto& keys = menu->rowKeys();
  auto it = std::find(keys.begin(), keys.end(), key);
  if (it == keys.end()) return nullptr;
  platform::ui::testing::Driver driver(run.window);
  if (!driver.selectRow(menu->settingTable(), IndexPath::forRow(it - keys.begin(), 0))) return nullptr;
  runFor(std::chrono::seconds(1));
  run.window->layoutIfNeeded();
  auto top = nav->topViewController();
  return top == menu ? nullptr : top;
}

}  // namespace

namespace {

// The phone's cloud tab signed in as a person signs in: the sign-in page signs a stored account in
// by itself as it appears, else takes the demo account typed and its sign-in button; changed terms
// are agreed. An error text, or "" once the cloud list is in the tab.
std::string signInAtCloudTab(AppRun& run) {
  if (const std::string shown = waitForNoProgressDisplay(run, kSignInDeadline); !shown.empty())
    return "a progress display stays over the screen (" + shown + ")";
  if (const std::string error = tapTab(run, 1); !error.empty()) return error;
  auto tabs = run.hub->mainTabBarController();
  testing::Driver driver(run.window);
  auto page = std::dynamic_pointer_cast<tessaraSignInViewController>(tabs->selectedViewController());
  if (page && !run.hub->isSignIn() && !run.hub->isShowProgressHUD() && page->btLogin && !page->btLogin->isHidden()) {
    auto typeInto = [&](const std::shared_ptr<TextField>& field, const std::string& text) {
      if (!field || field->text() == text) return;
      if (!field->text().empty()) driver.deleteBackward(field, static_cast<int>(field->text().size()));
      driver.typeText(field, text);
    };
    typeInto(page->tfUsername, demoSetting("account"));
    typeInto(page->tfPassword, demoSetting("password"));
    if (!driver.tap(page->btLogin)) return "the sign-in button: " + driver.lastError();
  }
  platform::RunLoop::main().runUntil(
      [&] {
        auto consents = page ? page->consentsPage() : nullptr;
        return cloudList(run) == tabs->selectedViewController() || driver.hasAlert() ||
               (consents && consents->controlPanel() && consents->controlPanel()->isShow());
      },
      kSignInDeadline);
  if (driver.hasAlert()) return "the sign-in ended in \"" + driver.alertTitle() + ": " + driver.alertMessage() + "\"";
  agreeToTerms(run);
  if (const std::string shown = waitForNoProgressDisplay(run, kSignInDeadline); !shown.empty())
    return "a progress display stays over the screen after the sign-in (" + shown + ")";
  if (!run.hub->isSignIn()) return "the demo account did not sign in within 30 s";
  if (cloudList(run) != tabs->selectedViewController()) return "the cloud tab shows no cloud list after the sign-in";
  return {};
}

}  // namespace

// A phone with the demo account signed in and registered for pushes; the cloud list's settings
// button uncovers the application menu beneath the tabs.
// The phone started and signed in with the demo account, the cloud list's settings button tapped:
// the application menu uncovered. An error text, or "" when the menu shows.
std::string uncoverAppMenu(AppRun& run) {
  run.startHub(false);
  // The platform hands over this phone's push token, as after the registration at launch.
  platform::ui::lifecycle::registerForRemoteNotifications();
  platform::ui::lifecycle::deliverDeviceToken({0x5e, 0x1d, 0x0c, 0x9a, 0x7b, 0x3f, 0x24, 0xe6});
  enableWebPages(run);
  waitForFeatureFile(run);
  if (const std::string error = signInAtCloudTab(run); !error.empty()) return error;
  auto list = cloudList(run);
  if (!list) return "the cloud list is not in the cloud tab";
  run.window->layoutIfNeeded();
  platform::ui::testing::Driver driver(run.window);
  if (!driver.tap(list->settingButton())) return driver.lastError();
  runFor(std::chrono::seconds(1));
  run.window->layoutIfNeeded();
  auto menu = appMenu(run);
  if (!menu || run.hub->mainNavigationController()->topViewController() != menu)
    return "the cloud list's settings button did not uncover the menu";
  return {};
}

StepOutcome appMenuStep(AppRun& run) {
  if (const std::string error = uncoverAppMenu(run); !error.empty()) return {false, "app menu: " + error};
  auto menu = appMenu(run);
  std::string rows;
  for (const auto& t : menu->lblArray()) rows += (rows.empty() ? "" : ", ") + t;
  return shows("app menu: the application menu from the cloud list's settings button, " +
                   std::to_string(menu->lblArray().size()) + " rows: " + rows,
               {"SettingTableViewController"}, menu->lblArray());
}

StepOutcome settingsStep(AppRun& run) {
  auto page = std::dynamic_pointer_cast<SettingRootController>(openMenuRow(run, SettingTableViewController::kSettings));
  if (!page) return {false, "settings: the settings row opened no settings page"};
  const bool muted = platform::UserDefaults::standard().boolForKey("mute");
  return shows("settings: the settings page: Email " + demoSetting("account") + ", " +
                   platform::localizedString("SIGNOUT") + ", " + platform::localizedString("SETTING_MUTE_DEFAULT") +
                   (muted ? " (on)" : " (off)"),
               {"SettingRootController"},
               {demoSetting("account"), platform::localizedString("SIGNOUT"),
                platform::localizedString("SETTING_MUTE_DEFAULT")});
}

namespace {

// The tablet's launch and the sign-in before this may still be answering: the launch's own answer
// switches the master column to the cloud list, which takes the menu away and empties the detail
// pane. The step waits until the hub holds no request and both columns have kept their pages for
// two seconds, then puts the menu back if an answer replaced it, and waits again.
bool tabletMenuSettled(AppRun& run) {
  auto root = run.hub->mainRootController();
  auto split = root ? root->splitViewController() : nullptr;
  auto master = split ? split->serviceNavController() : nullptr;
  auto modes = std::dynamic_pointer_cast<ServiceControllerPage>(master);
  auto detail = split ? split->contentNavController() : nullptr;
  if (!modes || !detail) return false;
  auto settle = [&] {
    auto shown = std::make_pair(master->topViewController(), detail->topViewController());
    auto since = std::chrono::steady_clock::now();
    platform::RunLoop::main().runUntil(
        [&] {
          const auto now = std::chrono::steady_clock::now();
          const auto pages = std::make_pair(master->topViewController(), detail->topViewController());
          if (pages != shown || run.hub->isShowProgressHUD() ||
              run.hub->currExecuteCommand() != TessaraGlobalHandler::kCommandNone) {
            shown = pages;
            since = now;
          }
          return now - since >= std::chrono::seconds(2);
        },
        std::chrono::seconds(20));
  };
  for (int attempt = 0; attempt < 3; ++attempt) {
    settle();
    auto menu = appMenu(run);
    if (menu && master->topViewController() == menu) return true;
    // An answer put the cloud list back: its settings button brings the menu again.
    auto top = master->topViewController();
    auto list = std::dynamic_pointer_cast<DeviceListViewController>(top);
    if (!list) {
      std::fprintf(stderr, "tessara: the master column shows %s, neither the menu nor a list\n",
                   top ? top->className().c_str() : "nothing");
      return false;
    }
    testing::Driver driver(run.window);
    if (!driver.tap(list->settingButton())) {
      std::fprintf(stderr, "tessara: the list's settings button: %s\n", driver.lastError().c_str());
      return false;
    }
  }
  return false;
}

// The menu's profile row: the page opens with the cloud's answer, above the menu (phone) or in
// the detail pane beside it (tablet).
std::shared_ptr<MyProfileViewController> openProfile(AppRun& run) {
  auto menu = appMenu(run);
  auto nav = deviceNavigation(run);
  if (!menu || !nav) return nullptr;
  if (!run.tablet && !backTo(run, nav, menu)) return nullptr;
  const auto& keys = menu->rowKeys();
  auto it = std::find(keys.begin(), keys.end(), SettingTableViewController::kProfile);
  if (it == keys.end()) return nullptr;
  if (run.tablet && !tabletMenuSettled(run)) return nullptr;
  const auto before = nav->topViewController();
  platform::ui::testing::Driver driver(run.window);
  if (!driver.selectRow(menu->settingTable(), IndexPath::forRow(it - keys.begin(), 0))) return nullptr;
  platform::RunLoop::main().runUntil(
      [&] {
        auto top = nav->topViewController();
        return top != before && std::dynamic_pointer_cast<MyProfileViewController>(top) != nullptr;
      },
      kSignInDeadline);
  runFor(std::chrono::seconds(1));
  run.window->layoutIfNeeded();
  return std::dynamic_pointer_cast<MyProfileViewController>(nav->topViewController());
}

StepOutcome profileOutcome(const std::string& step, const std::shared_ptr<MyProfileViewController>& page,
                           const std::string& how) {
  const std::string email = page->profileData().email().value_or("");
  const std::string name = page->profileData().firstName().value_or("");
  return shows(step + ": " + how + " " + email + (page->isAccountVerified() ? " (verified)" : " (not verified)") +
                   ", name " + name + ", country " + page->profileData().country().value_or(""),
               {"MyProfileViewController"}, {email, name, platform::localizedString("CHANGE_PASSWORD")});
}

}  // namespace

StepOutcome profileStep(AppRun& run) {
  auto page = openProfile(run);
  if (!page) return {false, "profile: the profile row opened no profile page"};
  return profileOutcome("profile", page, "the profile page of");
}

namespace {

// The first name the run saves at the cloud from the profile's settings page.
constexpr const char* kSavedFirstName = "Robin";

std::shared_ptr<MyProfileViewController> shownProfile(AppRun& run) {
  auto nav = deviceNavigation(run);
  return nav ? std::dynamic_pointer_cast<MyProfileViewController>(nav->topViewController()) : nullptr;
}

}  // namespace

// The profile page on screen, or opened from the menu when a step before left another.
std::shared_ptr<MyProfileViewController> profileShownOrOpened(AppRun& run) {
  auto profile = shownProfile(run);
  return profile ? profile : openProfile(run);
}

// The profile page's settings row: the settings page, its first name retyped, Apply offered.
StepOutcome profileSettingsStep(AppRun& run) {
  auto profile = profileShownOrOpened(run);
  if (!profile) return {false, "profile settings: no profile page to start from"};
  platform::ui::testing::Driver driver(run.window);
  if (!driver.selectRow(profile->tableView(), IndexPath::forRow(0, 1)))
    return {false, "profile settings: the settings row: " + driver.lastError()};
  // A loaded machine can take longer than the push's animation; the step waits for the page itself.
  auto settingsOnTop = [&] {
    return std::dynamic_pointer_cast<myProfileSettingViewController>(deviceNavigation(run)->topViewController());
  };
  platform::RunLoop::main().runUntil([&] { return settingsOnTop() != nullptr; }, std::chrono::seconds(10));
  run.window->layoutIfNeeded();
  auto page = settingsOnTop();
  if (!page) return {false, "profile settings: the settings row opened no settings page, " + alertShown()};
  page->tableview()->layoutIfNeeded();
  auto cell =
      std::dynamic_pointer_cast<MyProfileNameCell>(page->tableview()->cellForRowAtIndexPath(IndexPath::forRow(0, 0)));
  auto field = cell ? cell->inputName() : nullptr;
  if (!field) return {false, "profile settings: no first-name field"};
  const std::string before = field->text();
  if (!before.empty()) driver.deleteBackward(field, static_cast<int>(before.size()));
  driver.typeText(field, kSavedFirstName);
  field->resignFirstResponder();
  platform::RunLoop::main().runUntil([&] { return page->controlPanel() && page->controlPanel()->isShow(); },
                                     std::chrono::seconds(10));
  runFor(std::chrono::seconds(1));
  run.window->layoutIfNeeded();
  if (!page->controlPanel() || !page->controlPanel()->isShow())
    return {false, "profile settings: no Apply panel after the name changed"};
  return shows("profile settings: the settings page from the profile page, first name " + before + " retyped as " +
                   kSavedFirstName + ", " + platform::localizedString("UI_BTN_APPLY") + " offered",
               {"myProfileSettingViewController"}, {platform::localizedString("UI_BTN_APPLY")});
}

// Apply, the saved answer, then the profile page opened anew from the menu: its record is the
// cloud's, read back after the save.
StepOutcome profileSavedStep(AppRun& run) {
  auto page = std::dynamic_pointer_cast<myProfileSettingViewController>(deviceNavigation(run)->topViewController());
  if (!page || !page->controlPanel() || page->controlPanel()->buttons().empty())
    return {false, "profile saved: the settings page with its Apply panel is not on screen"};
  platform::ui::testing::Driver driver(run.window);
  if (!driver.tap(page->controlPanel()->buttons().front()))
    return {false, "profile saved: Apply: " + driver.lastError()};
  platform::RunLoop::main().runUntil([&] { return driver.hasAlert(); }, kSignInDeadline);
  if (!driver.hasAlert()) return {false, "profile saved: the cloud did not answer the save within 30 s"};
  const std::string answer = driver.alertMessage();
  if (answer != platform::localizedString("SET_ACCOUNT_INFO_SUCCESSFUL"))
    return {false, "profile saved: the save was answered with \"" + driver.alertTitle() + " " + answer + "\""};
  driver.answerAlert("UI_BTN_OK");
  runFor(std::chrono::seconds(1));
  auto profile = openProfile(run);
  if (!profile) return {false, "profile saved: the profile row opened no profile page again"};
  if (profile->profileData().firstName().value_or("") != kSavedFirstName)
    return {false,
            "profile saved: the cloud gave back the name \"" + profile->profileData().firstName().value_or("") + "\""};
  return profileOutcome("profile saved", profile,
                        std::string("Apply saved the first name ") + kSavedFirstName +
                            " at the cloud; the profile page opened anew reads it back:");
}

// The profile page's password row: the change page, shown and left unapplied.
StepOutcome profilePasswordStep(AppRun& run) {
  auto profile = profileShownOrOpened(run);
  if (!profile) return {false, "profile password: no profile page to start from"};
  platform::ui::testing::Driver driver(run.window);
  if (!driver.selectRow(profile->tableView(), IndexPath::forRow(2, 0)))
    return {false, "profile password: the password row: " + driver.lastError()};
  runFor(std::chrono::seconds(1));
  run.window->layoutIfNeeded();
  if (driver.hasAlert()) return {false, "profile password: the row answered \"" + driver.alertMessage() + "\""};
  auto page = std::dynamic_pointer_cast<ChangeEmailAndPWViewController>(deviceNavigation(run)->topViewController());
  if (!page || page->pageType() != ChangeEmailAndPWViewController::kAccountPassword)
    return {false, "profile password: the password row opened no password page, " + alertShown()};
  return shows(
      "profile password: the password change page from the profile page (current, new and confirmed "
      "password), nothing applied",
      {"ChangeEmailAndPWViewController"}, {platform::localizedString("item_title_enter_pwd")});
}

namespace {

// The tablet signed in with the demo account in the sign-in flow its launch presents (a stored
// account is signed in by the flow itself), the cloud list's settings button tapped: the application
// menu in the master column.
std::string uncoverTabletMenu(AppRun& run) {
  run.startHub(true);
  enableWebPages(run);
  waitForFeatureFile(run);
  auto root = run.hub->mainRootController();
  auto split = root ? root->splitViewController() : nullptr;
  if (!split) return "the tablet's split view is not on screen";
  testing::Driver driver(run.window);
  auto flow = std::dynamic_pointer_cast<NavigationController>(split->presentedViewController());
  if (std::dynamic_pointer_cast<AccountFlowPage>(flow)) {
    // The flow slides in before its fields answer.
    runFor(std::chrono::milliseconds(800));
    auto page = std::dynamic_pointer_cast<SignInVC>(flow->topViewController());
    if (page && !run.hub->isSignIn() && !run.hub->isShowProgressHUD()) {
      driver.typeText(page->usernameTextField, demoSetting("account"));
      driver.typeText(page->passwordTextField, demoSetting("password"));
      if (!driver.tap(page->loginButton)) return "the sign-in flow's sign-in button: " + driver.lastError();
    }
    platform::RunLoop::main().runUntil([&] { return !split->presentedViewController() || driver.hasAlert(); },
                                       kSignInDeadline);
    if (driver.hasAlert()) return "the sign-in ended in \"" + driver.alertTitle() + ": " + driver.alertMessage() + "\"";
  }
  if (const std::string shown = waitForNoProgressDisplay(run, kSignInDeadline); !shown.empty())
    return "a progress display stays over the screen after the sign-in (" + shown + ")";
  if (!run.hub->isSignIn()) return "the demo account did not sign in within 30 s";
  if (split->presentedViewController()) return "the sign-in flow stayed over the split view after the sign-in";
  auto master = std::dynamic_pointer_cast<ServiceController>(split->serviceNavController());
  if (!master) return "the master column is not on screen";
  std::string error;
  auto list = cloudListInMaster(run, master, error);
  if (!list) return error;
  if (!driver.tap(list->settingButton())) return "the cloud list's settings button: " + driver.lastError();
  runFor(std::chrono::seconds(1));
  run.window->layoutIfNeeded();
  auto menu = appMenu(run);
  if (!menu || split->serviceNavController()->topViewController() != menu)
    return "the master column did not show the application menu";
  return {};
}

}  // namespace

namespace {

// From the menu on screen: its settings row, then the sign-out of the settings page, which opens in
// `pages` (above the menu on a phone, beside it on a tablet). "" or why not.
std::string signOutFromMenu(AppRun& run, SettingTableViewController& menu,
                            const std::shared_ptr<NavigationController>& pages) {
  testing::Driver driver(run.window);
  const auto& keys = menu.rowKeys();
  auto it = std::find(keys.begin(), keys.end(), SettingTableViewController::kSettings);
  if (it == keys.end()) return "the menu has no settings row";
  if (!driver.selectRow(menu.settingTable(), IndexPath::forRow(it - keys.begin(), 0)))
    return "the menu's settings row: " + driver.lastError();
  std::shared_ptr<SettingRootController> page;
  platform::RunLoop::main().runUntil(
      [&] { return (page = std::dynamic_pointer_cast<SettingRootController>(pages->topViewController())) != nullptr; },
      std::chrono::seconds(5));
  endTransition(pages);
  run.window->layoutIfNeeded();
  if (!page) return "the menu's settings row opened no settings page";
  if (!driver.selectRow(page->mainTable(), IndexPath::forRow(1, 0)))
    return "the settings page's sign-out: " + driver.lastError();
  runFor(std::chrono::seconds(1));
  run.window->layoutIfNeeded();
  if (run.hub->isSignIn()) return "the settings page's sign-out left the account signed in";
  return {};
}

}  // namespace

std::string signOutThroughMenu(AppRun& run) {
  if (!run.hub->isSignIn()) return {};
  testing::Driver driver(run.window);
  if (run.tablet) {
    auto root = run.hub->mainRootController();
    auto split = root ? root->splitViewController() : nullptr;
    auto master = split ? std::dynamic_pointer_cast<ServiceController>(split->serviceNavController()) : nullptr;
    if (!master) return "the master column is not on screen";
    std::string error;
    auto list = cloudListInMaster(run, master, error);
    if (!list) return error;
    if (!driver.tap(list->settingButton())) return "the cloud list's settings button: " + driver.lastError();
    auto menu = appMenu(run);
    if (!menu || !tabletMenuSettled(run)) return "the master column did not show the application menu";
    return signOutFromMenu(run, *menu, deviceNavigation(run));
  }
  if (const std::string error = tapTab(run, 1); !error.empty()) return error;
  auto list = cloudList(run);
  if (!list) return "the cloud tab shows no cloud list for the signed-in account";
  run.window->layoutIfNeeded();
  if (!driver.tap(list->settingButton())) return "the cloud list's settings button: " + driver.lastError();
  auto nav = run.hub->mainNavigationController();
  auto menu = appMenu(run);
  platform::RunLoop::main().runUntil([&] { return menu && nav->topViewController() == menu; }, std::chrono::seconds(5));
  endTransition(nav);
  run.window->layoutIfNeeded();
  if (!menu || nav->topViewController() != menu) return "the cloud list's settings button did not uncover the menu";
  return signOutFromMenu(run, *menu, nav);
}

StepOutcome tabletProfileStep(AppRun& run) {
  if (const std::string error = uncoverTabletMenu(run); !error.empty()) return {false, "profile: " + error};
  auto page = openProfile(run);
  if (!page) {
    auto name = [](const std::shared_ptr<ViewController>& shown) {
      return shown ? shown->className() : std::string("nothing");
    };
    auto nav = deviceNavigation(run);
    auto root = run.hub->mainRootController();
    auto master = root ? root->splitViewController()->serviceNavController() : nullptr;
    return {false, "profile: the menu's profile row opened no profile page (the master column shows " +
                       name(master ? master->topViewController() : nullptr) + ", the detail pane " +
                       name(nav ? nav->topViewController() : nullptr) + "), " + alertShown()};
  }
  run.screen = run.window;
  return profileOutcome("profile", page, "the menu in the master column, its profile row: the profile page of");
}

StepOutcome pushSwitchesStep(AppRun& run) {
  auto page = std::dynamic_pointer_cast<SettingPushNotificationViewController>(
      openMenuRow(run, SettingTableViewController::kPush));
  if (!page) return {false, "push switches: the push row opened no switch page"};
  std::string rows;
  std::vector<std::string> names;
  const auto& cams = page->arCameras();
  // The rows the screen shows whole: the account's longer list goes on below the screen's edge.
  const auto table = page->tableView();
  for (size_t i = 0; i < cams.size(); ++i) {
    if (table) {
      const auto row = table->rectForRowAtIndexPath(IndexPath::forRow(static_cast<int64_t>(i), 0));
      const auto visible = table->bounds();
      if (row.height() <= 0 || row.minY() < visible.minY() || row.maxY() > visible.maxY()) continue;
    }
    const std::string name = platform::stringValue(cams[i], "name");
    names.push_back(name);
    const bool on =
        i < page->arPushNotificationStatus().size() && platform::boolValue(page->arPushNotificationStatus()[i]);
    rows += (rows.empty() ? "" : ", ") + name + (on ? " on" : " off") +
            (SettingPushNotificationViewController::isAvailable(cams[i]) ? "" : " (unavailable)");
  }
  return shows(
      "push switches: one switch per cloud camera, " + std::to_string(cams.size()) + " in all; on screen: " + rows,
      {"SettingPushNotificationViewController"}, names);
}

StepOutcome aboutStep(AppRun& run) {
  auto page = std::dynamic_pointer_cast<SettingAboutController>(openMenuRow(run, SettingTableViewController::kAbout));
  if (!page || !page->versionLine()) return {false, "about: the about row opened no about page"};
  return shows("about: " + page->versionLine()->text() + ", the " +
                   platform::localizedString("checkbox_mainview_privacynterms_2") + " and " +
                   platform::localizedString("checkbox_mainview_privacynterms_4") + " links",
               {"SettingAboutController"},
               {page->versionLine()->text(), platform::localizedString("checkbox_mainview_privacynterms_2"),
                platform::localizedString("checkbox_mainview_privacynterms_4")});
}

// The menu's news row: the news file of the user's site on the simulated cloud, listed by title
// and date.
StepOutcome newsStep(AppRun& run) {
  auto page = std::dynamic_pointer_cast<SettingNewsController>(openMenuRow(run, SettingTableViewController::kNews));
  if (!page) return {false, "news: the news row opened no news page"};
  platform::RunLoop::main().runUntil([&] { return !page->isLoading(); }, std::chrono::seconds(20));
  run.window->layoutIfNeeded();
  if (page->newsArray().empty()) return {false, "news: the site's news did not arrive"};
  std::string items;
  std::vector<std::string> titles;
  for (const auto& r : page->newsArray()) {
    titles.push_back(platform::stringValue(r, "title"));
    items += (items.empty() ? "" : ", ") + titles.back() + " (" + platform::stringValue(r, "date") + ")";
  }
  return shows("news: the site's news, " + std::to_string(titles.size()) + " items: " + items,
               {"SettingNewsController"}, titles);
}

// A tap on the first news item: its page from the user's site.
StepOutcome newsItemStep(AppRun& run) {
  auto nav = run.hub->mainNavigationController();
  auto page = nav ? std::dynamic_pointer_cast<SettingNewsController>(nav->topViewController()) : nullptr;
  if (!page || page->newsArray().empty()) return {false, "news item: no news list on screen"};
  platform::ui::testing::Driver driver(run.window);
  if (!driver.selectRow(page->mainTable(), IndexPath::forRow(0, 0))) return {false, "news item: the row took no tap"};
  runFor(std::chrono::seconds(1));
  auto detail = std::dynamic_pointer_cast<SettingNewsDetailController>(nav->topViewController());
  if (!detail) return {false, "news item: the tap opened no item page"};
  platform::RunLoop::main().runUntil(
      [&] { return !detail->webView()->isLoading() && !detail->webView()->page().title.empty(); },
      std::chrono::seconds(20));
  run.window->layoutIfNeeded();
  const std::string title = detail->webView()->page().title;
  if (title.empty()) return {false, "news item: the item page did not load from " + detail->linkURL()};
  return shows("news item: the page of \"" + platform::stringValue(page->newsArray()[0], "title") + "\" (" + title +
                   ") from the user's site",
               {"SettingNewsDetailController"}, {title});
}

// The menu's other applications: rows of three buttons with the icons the content server serves.
StepOutcome otherAppsStep(AppRun& run) {
  auto page = std::dynamic_pointer_cast<SettingAppController>(openMenuRow(run, SettingTableViewController::kApps));
  if (!page) return {false, "other apps: the applications row opened no applications page"};
  const auto names = SettingAppController::appNames();
  // The icons arrive from the content server.
  runFor(std::chrono::seconds(2));
  run.window->layoutIfNeeded();
  std::string list;
  std::vector<std::string> shown;
  for (size_t i = 0; i < names.size() && i < 6; ++i) {
    list += (list.empty() ? "" : ", ") + names[i];
    shown.push_back(names[i]);
  }
  return shows("other apps: " + std::to_string(names.size()) + " of the maker's applications, three a row: " + list +
                   (names.size() > 6 ? ", ..." : ""),
               {"SettingAppController"}, shown);
}

// The tablet's menu shows the other applications beside it as a grid. A fresh start signs in by
// itself with the stored account (a router restarting under its count-down holds the screen
// otherwise); the cloud list's settings button brings the menu into the master column.
StepOutcome tabletOtherAppsStep(AppRun& run) {
  run.startHub(true);
  auto split = run.hub->mainRootController() ? run.hub->mainRootController()->splitViewController() : nullptr;
  if (!split) return {false, "other apps: the tablet's split view is not on screen"};
  platform::RunLoop::main().runUntil([&] { return !split->presentedViewController(); }, kSignInDeadline);
  if (split->presentedViewController() || !run.hub->isSignIn())
    return {false, "other apps: the sign-in flow did not sign in with the stored account within 30 s"};
  auto master = std::dynamic_pointer_cast<ServiceController>(split->serviceNavController());
  if (!master) return {false, "other apps: no device list column"};
  std::string error;
  auto list = cloudListInMaster(run, master, error);
  if (!list) return {false, "other apps: " + error};
  platform::ui::testing::Driver driver(run.window);
  if (!list || !driver.tap(list->settingButton()))
    return {false, "other apps: the cloud list's settings button: " + driver.lastError()};
  runFor(std::chrono::seconds(1));
  run.window->layoutIfNeeded();
  auto menu = appMenu(run);
  if (!menu || master->topViewController() != menu) return {false, "other apps: the menu is not in the master column"};
  const auto& keys = menu->rowKeys();
  auto row = std::find(keys.begin(), keys.end(), SettingTableViewController::kApps);
  if (row == keys.end()) return {false, "other apps: the menu has no applications row"};
  if (!driver.selectRow(menu->settingTable(), IndexPath::forRow(row - keys.begin(), 0)))
    return {false, "other apps: the applications row: " + driver.lastError()};
  runFor(std::chrono::seconds(1));
  auto grid = std::dynamic_pointer_cast<MyAppsVC>(split->contentNavController()->topViewController());
  if (!grid || grid->buttons().empty()) return {false, "other apps: the applications row opened no grid"};
  // A button draws its face again once its icon came from the content server; an icon the device
  // cells fetched before comes from the image cache at once.
  platform::RunLoop::main().runUntil(
      [&] {
        return std::none_of(grid->buttons().begin(), grid->buttons().end(),
                            [](const auto& b) { return b->faceView()->m_appImage->isLoading(); });
      },
      std::chrono::seconds(20));
  drawWindow(run);
  auto hasIcon = [](const MyAppsButton& b) {
    for (const auto& v : b.faceView()->m_appImage->subviews())
      if (v->tag() != AsyncImageView_iPad::kDefaultImageTag && v->tag() != AsyncImageView_iPad::kLoadingViewTag)
        return true;
    return false;
  };
  size_t icons = 0, installed = 0;
  std::string names;
  for (const auto& b : grid->buttons()) {
    icons += hasIcon(*b) ? 1 : 0;
    installed += b->isInstalledInDevice() ? 1 : 0;
    names += (names.empty() ? "" : ", ") + b->getName();
  }
  return shows(
      "other apps: the tablet menu's applications row: a grid of " + std::to_string(grid->buttons().size()) +
          " buttons (" + names + "), " + std::to_string(icons) + " icons from the content server, " +
          (installed == 0 ? std::string("none installed (crossed out)") : std::to_string(installed) + " installed"),
      {"MyAppsVC"}, {platform::localizedString("MSG_MYAPPS_DESCRIPTION")});
}

// A tap on an application that is not installed: its introduction page from the content server.
StepOutcome otherAppsIntroStep(AppRun& run) {
  auto split = run.hub->mainRootController() ? run.hub->mainRootController()->splitViewController() : nullptr;
  auto nav = split ? split->contentNavController() : nullptr;
  auto grid = std::dynamic_pointer_cast<MyAppsVC>(nav ? nav->topViewController() : nullptr);
  if (!grid) return {false, "introduction: the applications grid is not on screen"};
  auto button = std::find_if(grid->buttons().begin(), grid->buttons().end(),
                             [](const auto& b) { return !b->isInstalledInDevice(); });
  if (button == grid->buttons().end()) return {false, "introduction: every application is installed"};
  const std::string name = (*button)->getName();
  platform::ui::testing::Driver driver(run.window);
  if (!driver.tap(*button)) return {false, "introduction: " + name + ": " + driver.lastError()};
  std::shared_ptr<MyAppsWebVC> web;
  platform::RunLoop::main().runUntil(
      [&] {
        web = std::dynamic_pointer_cast<MyAppsWebVC>(nav->topViewController());
        return web && !web->webView()->isLoading() && !web->webView()->page().title.empty();
      },
      std::chrono::seconds(20));
  if (!web) return {false, "introduction: a tap on " + name + " opened no introduction page"};
  const std::string title = web->webView()->page().title;
  if (title.empty()) return {false, "introduction: the page of " + name + " did not load from " + web->urlString()};
  drawWindow(run);
  return shows("introduction: a tap on " + name + ", not installed, opened its introduction page \"" + title +
                   "\" from the content server, with back and forward buttons",
               {"MyAppsWebVC"});
}

// The settings page's sign-out: the account is gone and the cloud tab shows the sign-in page.
StepOutcome signOutStep(AppRun& run) {
  // A router restarting under its count-down keeps the screen until it ends (90 s): the phone is
  // started again, signed in, its menu uncovered.
  std::string again;
  if (run.hub->isCountDownProgressHUDShowing()) {
    if (const std::string error = uncoverAppMenu(run); !error.empty()) return {false, "sign-out: " + error};
    again = " (the application started again and signed in after the router's restart began)";
  }
  auto page = std::dynamic_pointer_cast<SettingRootController>(openMenuRow(run, SettingTableViewController::kSettings));
  if (!page) return {false, "sign-out: the settings row opened no settings page"};
  platform::ui::testing::Driver driver(run.window);
  if (!driver.selectRow(page->mainTable(), IndexPath::forRow(1, 0))) return {false, "sign-out: " + driver.lastError()};
  runFor(std::chrono::seconds(1));
  run.window->layoutIfNeeded();
  if (run.hub->isSignIn()) return {false, "sign-out: the account is still signed in"};
  auto tabs = run.hub->mainTabBarController();
  auto shown = driver.visibleViewController();
  if (!tabs || tabs->selectedIndex() != 1 || !shown || shown->className() != "tessaraSignInViewController")
    return {false, "sign-out: the cloud tab does not show the sign-in page"};
  return shows("sign-out: signed out from the settings page, the cloud tab shows the sign-in page again" + again,
               {"tessaraSignInViewController"});
}

}  // namespace tessara::app
