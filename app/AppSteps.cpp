// The table of steps of a run. Each later screen replaces its stand-in here or adds a step of its
// own.
#include <algorithm>
#include <cstdio>
#include <string>

#include "AppRun.h"
#include "LocalRecordingSteps.h"
#include "CameraSettingsSteps2.h"
#include "RepeaterSteps.h"
#include "RecordingSteps.h"
#include "BleSetupSteps.h"
#include "SetupApSteps.h"
#include "RouterSteps2.h"
#include "SetupSteps.h"
#include "TabletLiveSteps.h"
#include "Classes/Account/AccountStyle.h"
#include "Classes/Account/ChangeEmailAndPWViewController.h"
#include "Classes/Account/ConsentsViewController.h"
#include "Classes/Account/MyProfileNameCell.h"
#include "Classes/Account/MyAppsVC.h"
#include "Classes/Account/MyAppsWebVC.h"
#include "Classes/Account/MyProfileViewController.h"
#include "Classes/Account/NewFeatureVC.h"
#include "Classes/Account/SettingAboutController.h"
#include "Classes/Account/SettingAppController.h"
#include "Classes/Account/SettingNewsController.h"
#include "Classes/Account/SettingPushNotificationViewController.h"
#include "Classes/Account/SettingRootController.h"
#include "Classes/Account/SettingTableViewController.h"
#include "Classes/Account/SignInVC.h"
#include "Classes/Account/myProfileSettingViewController.h"
#include "Classes/Account/tessaraSignInViewController.h"
#include "Classes/CameraSettings/IPCamSetting.h"
#include "Classes/CameraSettings/IPCamSetting_DetectionRoot.h"
#include "Classes/CameraSettings/IPCamSetting_MDActiveArea.h"
#include "Classes/CameraSettings/IPCamSetting_SDThredsholdVC.h"
#include "Classes/CameraSettings/IPCamSetting_TDRootVC.h"
#include "Classes/CameraSettings/TimeZoneViewController.h"
#include "Classes/Core/AppGlobals.h"
#include "Classes/Core/CameraHandler.h"
#include "Classes/Core/ContentController.h"
#include "Classes/Core/HubPages.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Core/tessaraLiteAppDelegate.h"
#include "Classes/Core/tessaraPadRootViewController.h"
#include "Classes/Core/tessaraSplitViewController.h"
#include "Classes/Core/tessaraliteMainTabBarController.h"
#include "Classes/Devices/AddLocalCameraView.h"
#include "Classes/Devices/DeviceListViewCell.h"
#include "Classes/Devices/DeviceMenuViewController.h"
#include "Classes/Devices/FirmwareInfoViewController.h"
#include "Classes/Devices/LocalDeviceListViewController.h"
#include "Classes/Devices/RemoteDeviceListViewController.h"
#include "Classes/Devices/RemoveDeviceViewController.h"
#include "Classes/Devices/ServiceController.h"
#include "Classes/Devices/TessaraPasswordViewController.h"
#include "Classes/LiveView/IPCamLiveVC.h"
#include "Classes/LiveView/IPCamMultiViewVC.h"
#include "platform/foundation/AppInfo.h"
#include "Classes/LiveView/LiveStreamPage.h"
#include "Classes/LiveView/StandardLiveViewController.h"
#include "Classes/NVR/NVRCredentials.h"
#include "Classes/NVR/NVRListVC.h"
#include "Classes/NVR/NVRLoginViewController.h"
#include "Classes/NVR/NVRRootVC.h"
#include "Classes/NVR/NVRTableViewController.h"
#include "Classes/Router/ClientTableViewController.h"
#include "Classes/Router/CloudGateViewController.h"
#include "Classes/Router/EmailSettingView.h"
#include "Classes/Router/EventNotificationView.h"
#include "Classes/Router/LANInfo.h"
#include "Classes/Router/RouterDeviceVC.h"
#include "Classes/Router/RouterNewSettingVC.h"
#include "Classes/Router/RouterStatusVC.h"
#include "Classes/Router/VisitedHistory.h"
#include "Classes/SDPlayback/PlayBackSettingViewController.h"
#include "Classes/SDPlayback/PlayBackTableViewController.h"
#include "Classes/SDPlayback/SDPlayback_FileListCell.h"
#include "Classes/SDPlayback/SDPlayback_FirstLevelVC.h"
#include "Classes/SDPlayback/SDPlayback_PlaybackVC.h"
#include "Classes/SDPlayback/SDPlayback_SecondLevelVC.h"
#include "Classes/SDPlayback/SDPlayback_ThirdLevelVC.h"
#include "Classes/SDPlayback/tessaraAVPlayerViewController.h"
#include "Classes/Setup/ConnecttoCamAPViewCtrler.h"
#include "Classes/Setup/DevicePasswordSettingViewController.h"
#include "Classes/Setup/DevicePowerOnViewController.h"
#include "Classes/Setup/GuideConnectWifiViewCtrler.h"
#include "Classes/Setup/OnlineSetupListViewController.h"
#include "Classes/Setup/QIGViewController.h"
#include "Classes/Setup/QRCodeViewController.h"
#include "Classes/Setup/SetupFinishViewController.h"
#include "Classes/Setup/SiteSurveyTableViewController.h"
#include "Classes/Setup/WPSPromotionViewController.h"
#include "Classes/UIKit/AsyncImageView.h"
#include "Classes/UIKit/AsyncImageView_iPad.h"
#include "Classes/UIKit/UIScrollPagingView.h"
#include "Classes/Utility/myUIString.h"
#include "libs/TessaraServiceIntegrator/FeatureManager.h"
#include "libs/TessaraServiceIntegrator/TessaraServiceIntegrator.h"
#include "libs/TessaraServiceIntegrator/tessaraDevice.h"
#include "platform/foundation/AppInfo.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/media/RGBImage.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutCheck.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Pictures.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Render.h"
#include "platform/ui/WebView.h"
#include "platform/ui/testing/Driver.h"

namespace tessara::app {

namespace {

using platform::Value;
using namespace platform::ui;

constexpr auto kSignInDeadline = std::chrono::seconds(30);
constexpr auto kFeatureFileDeadline = std::chrono::seconds(20);
constexpr auto kFrameDeadline = std::chrono::seconds(40);

// The demo account's entries of the peers settings ("" when absent).
std::string demoSetting(const std::string& key) {
  const Value& peers = platform::settings("peers");
  return peers.is_object() && peers.contains("demo") ? platform::stringValue(peers.at("demo"), key) : std::string();
}

std::shared_ptr<Label> label(Rect frame, std::string text, double size, bool bold = false) {
  auto l = std::make_shared<Label>(frame);
  l->setText(std::move(text));
  l->setFont(bold ? Font::boldSystemFont(size) : Font::systemFont(size));
  l->setTextColor(Color::black());
  return l;
}

// A page over the window's content, for steps that draw parts of screens on their own.
std::shared_ptr<View> page(AppRun& run, const std::string& title, double width = 0) {
  Rect bounds = run.window->bounds();
  if (width > 0) bounds.size.width = std::min(bounds.size.width, width);
  auto p = std::make_shared<View>(Rect{{0, 0}, bounds.size});
  p->setBackgroundColor(Color::white());
  auto bar = std::make_shared<View>(Rect{{0, 0}, {bounds.size.width, 64}});
  bar->setBackgroundColor(Color::rgba(0.93, 0.94, 0.96));
  p->addSubview(bar);
  bar->addSubview(label({{16, 24}, {bounds.size.width - 32, 32}}, title, 18, true));
  run.window->addSubview(p);
  return p;
}

std::string joinDevices(const Value& devices) {
  std::string s;
  for (const auto& d : devices) {
    if (!s.empty()) s += ", ";
    s += platform::stringValue(d, "name") + " (" + platform::stringValue(d, "group") + ")";
  }
  return s;
}

std::string launched(const AppRun& run) {
  return "launched through the application delegate" + (run.launchAlert.empty() ? "" : ", " + run.launchAlert);
}

// A page presented over the screen (a tablet presents the sign-in flow at launch) hides what
// lies under it, so the step's line names it.
std::shared_ptr<platform::ui::ViewController> presentedPage(const std::shared_ptr<platform::ui::ViewController>& vc) {
  if (!vc) return nullptr;
  if (auto shown = vc->presentedViewController()) return shown;
  for (const auto& child : vc->childViewControllers())
    if (auto shown = presentedPage(child)) return shown;
  return nullptr;
}

std::string presentedOver(const AppRun& run) {
  auto shown = presentedPage(run.window->rootViewController());
  return shown ? ", under the presented " + shown->className() : "";
}

void enableWebPages(AppRun& run);

// The what-is-new page a first start presents over the screen, while it is there.
std::shared_ptr<NewFeatureVC> whatsNewPage(const AppRun& run) {
  return std::dynamic_pointer_cast<NewFeatureVC>(presentedPage(run.window->rootViewController()));
}

// Waits for the what-is-new page's load to end (or the page to end itself); the page's title.
std::string whatsNewPageShown(AppRun& run, const std::shared_ptr<NewFeatureVC>& page) {
  platform::RunLoop::main().runUntil(
      [&] {
        return whatsNewPage(run) != page || (!page->webView()->isLoading() && !page->webView()->page().title.empty());
      },
      kFeatureFileDeadline);
  run.window->layoutIfNeeded();
  return whatsNewPage(run) == page ? page->webView()->page().title : std::string();
}

StepOutcome start(AppRun& run) {
  // The what-is-new pages of a first start come from the home network's content server.
  enableWebPages(run);
  run.startHub(run.tablet);
  if (!run.launchAlertError.empty()) return {false, "start: " + run.launchAlertError};
  if (auto whatsNew = whatsNewPage(run)) {
    const std::string title = whatsNewPageShown(run, whatsNew);
    if (title.empty()) return {false, "start: the what-is-new page loaded no page from the content server"};
    return shows("start: the first start after an update shows the what-is-new page over the " +
                     std::string(run.tablet ? "tablet's split view" : "phone's tabs") + ", its first page \"" +
                     title + "\" from the content server (" + launched(run) + ")",
                 {"NewFeatureVC"});
  }
  if (run.tablet) {
    // The launch presents the sign-in flow over the split view when no account is signed in.
    auto shown = presentedPage(run.window->rootViewController());
    if (shown)
      return shows("start: the tablet's sign-in flow (" + shown->className() +
                       ") presented full screen over the split view (" + launched(run) + ")",
                   {shown->className()});
    return shows(
        "start: the tablet's split view, the local device list column beside the logo page (" + launched(run) + ")",
        {"LocalDeviceListViewController"});
  }
  auto tabs = run.hub->mainTabBarController();
  if (!tabs) return {false, "start: the phone's tabs are not on screen"};
  run.window->layoutIfNeeded();
  auto first = tabs->selectedViewController();
  const std::string page = first ? first->className() : "?";
  return shows("start: the phone's tabs, the " + std::string(tabs->selectedIndex() == 0 ? "local" : "cloud") +
                   " tab selected showing " + page + " (" + launched(run) + ")",
               {page});
}

// The what-is-new pages followed link by link as a reader would, until the last page's link ends
// them: only that records the version as seen, so later starts show them no more.
StepOutcome whatsNewStep(AppRun& run) {
  auto page = whatsNewPage(run);
  if (!page) return {false, "what is new: no what-is-new page at the first start"};
  std::vector<std::string> titles;
  // The chain is short; a page that links on for ever ends the step instead of the run's time.
  for (int turn = 0; turn < 10 && whatsNewPage(run) == page; ++turn) {
    const std::string title = whatsNewPageShown(run, page);
    if (whatsNewPage(run) != page) break;
    if (title.empty()) return {false, "what is new: a page did not load from the content server"};
    titles.push_back(title);
    std::string next;
    for (const auto& b : page->webView()->page().blocks)
      if (b.kind == WebBlock::Kind::Link) next = b.text;
    if (next.empty()) return {false, "what is new: the page \"" + title + "\" links nowhere"};
    testing::Driver driver(run.window);
    auto link = driver.find(
        [&](const View& v) { return v.testId() == "web-link" && testing::Driver::textOf(v) == next; }, page->webView());
    if (!link || !driver.tap(link))
      return {false, "what is new: the link \"" + next + "\" of \"" + title +
                         "\": " + (link ? driver.lastError() : std::string("not drawn"))};
    platform::RunLoop::main().runUntilIdle();
  }
  if (whatsNewPage(run) == page) return {false, "what is new: the pages did not end after 10 links"};
  const bool recorded =
      platform::UserDefaults::standard().stringForKey("Settings.LastVersionRun") == platform::app::version();
  if (!recorded) return {false, "what is new: the pages ended without reaching their last page"};
  // The tablet's end switches the mode, which presents the sign-in flow (animated).
  platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(800));
  run.window->layoutIfNeeded();
  run.screen = run.window;
  const std::string seen = "what is new: " + std::to_string(titles.size()) +
                           " pages followed to the last page's link, version " + platform::app::version() +
                           " recorded as seen; ";
  if (run.tablet) {
    if (auto shown = presentedPage(run.window->rootViewController()))
      return shows(seen + "the sign-in flow (" + shown->className() + ") presented full screen over the split view",
                   {shown->className()});
    return shows(seen + "the split view with the local device list", {"LocalDeviceListViewController"});
  }
  auto tabs = run.hub->mainTabBarController();
  auto first = tabs ? tabs->selectedViewController() : nullptr;
  if (!first) return {false, "what is new: no tabs under the pages"};
  return shows(seen + "the phone's tabs under them, the " +
                   std::string(tabs->selectedIndex() == 0 ? "local" : "cloud") + " tab showing " + first->className(),
               {first->className()});
}

// ---- sign-in: the real pages ----

// The phone's sign-in page in the cloud tab, or the tablet's in the flow presented at launch.
std::shared_ptr<tessaraSignInViewController> tabSignInPage(AppRun& run) {
  auto tabs = run.hub->mainTabBarController();
  return std::dynamic_pointer_cast<tessaraSignInViewController>(tabs ? tabs->signInVC() : nullptr);
}

std::shared_ptr<SignInVC> flowSignInPage(AppRun& run) {
  auto root = run.hub->mainRootController();
  auto split = root ? root->splitViewController() : nullptr;
  auto flow = std::dynamic_pointer_cast<NavigationController>(split ? split->presentedViewController() : nullptr);
  return std::dynamic_pointer_cast<SignInVC>(flow ? flow->topViewController() : nullptr);
}

bool waitForFeatureFile(AppRun& run) {
  auto& tsi = run.hub->tsi();
  // The device models come from the feature file the cloud serves: the list is read with it.
  return platform::RunLoop::main().runUntil(
      [&] { return tsi->featureManager() && tsi->featureManager()->jsonFinishFlag(); }, kFeatureFileDeadline);
}

// The account pages' web pages (terms, forgot password) come from the home network's cloud and
// content server, their certificates checked against its CA.
void enableWebPages(AppRun& run) {
  const Value& home = run.home;
  const std::string domain = platform::stringValue(home, "domain"), address = platform::stringValue(home, "address");
  const std::string cloudPort = std::to_string(platform::intValue(home.value("cloud_port", Value(0))));
  const std::string contentPort = std::to_string(platform::intValue(home.value("content_port", Value(0))));
  WebLoadOptions o = WebLoadOptions::fromSettings();
  o.caFile = platform::stringValue(home, "ca_file");
  o.resolve = {"api." + domain + ":" + cloudPort + ":" + address,
               "content." + domain + ":" + contentPort + ":" + address,
               // The user's site, where the news items are.
               "us." + domain + ":" + cloudPort + ":" + address};
  WebView::setLoadOptions(o);
  account::setTermsHost("https://content." + domain + ":" + contentPort);
}

// Phone: the demo account typed into the cloud tab's sign-in page, as a user would.
// Tablet: the flow presented at launch signs in by itself with a stored account, or takes it typed.
StepOutcome signIn(AppRun& run) {
  const std::string account = demoSetting("account");
  if (account.empty()) return {false, "sign-in: no demo account in the peers settings"};
  enableWebPages(run);
  waitForFeatureFile(run);
  platform::ui::testing::Driver driver(run.window);
  if (!run.tablet) {
    if (auto tabs = run.hub->mainTabBarController()) {
      if (!driver.selectTab(tabs, 1)) return {false, "sign-in: the cloud tab: " + driver.lastError()};
      run.window->layoutIfNeeded();
    }
    auto page = tabSignInPage(run);
    if (!page || !page->isViewLoaded()) return {false, "sign-in: no sign-in page in the cloud tab"};
    driver.typeText(page->tfUsername, account);
    driver.typeText(page->tfPassword, demoSetting("password"));
    run.window->layoutIfNeeded();
    return shows(
        "sign-in: the cloud tab's sign-in page with the demo account " + account + " typed in (the password hidden)",
        {"tessaraSignInViewController"});
  }
  auto page = flowSignInPage(run);
  if (!page) return {false, "sign-in: the tablet's sign-in flow is not on screen"};
  const bool byItself = run.hub->isShowProgressHUD() || run.hub->isSignIn();
  if (!byItself) {
    driver.typeText(page->usernameTextField, account);
    driver.typeText(page->passwordTextField, demoSetting("password"));
    if (!driver.tap(page->loginButton)) return {false, "sign-in: " + driver.lastError()};
  }
  auto root = run.hub->mainRootController();
  auto split = root->splitViewController();
  platform::RunLoop::main().runUntil([&] { return !split->presentedViewController() || driver.hasAlert(); },
                                     kSignInDeadline);
  if (driver.hasAlert()) return {false, "sign-in: " + driver.alertTitle() + " (" + driver.alertMessage() + ")"};
  if (split->presentedViewController()) return {false, "sign-in: no answer from the cloud within 30 s"};
  run.window->layoutIfNeeded();
  return shows("sign-in: the tablet's sign-in flow " +
                   std::string(byItself ? "signed in by itself with the stored account " : "took ") + account +
                   (byItself ? "" : " typed in") + " and closed over the split view, " +
                   std::to_string(run.hub->tsi()->loginResult().size()) + " devices in the answer",
               {"tessaraSplitViewController"});
}

// Phone: the sign-in button; the cloud asks this account to agree to its changed terms first.
StepOutcome termsStep(AppRun& run) {
  auto page = tabSignInPage(run);
  if (!page) return {false, "terms: no sign-in page"};
  platform::ui::testing::Driver driver(run.window);
  if (!driver.tap(page->btLogin)) return {false, "terms: " + driver.lastError()};
  std::shared_ptr<ConsentsViewController> consents;
  platform::RunLoop::main().runUntil(
      [&] {
        consents = page->consentsPage();
        return (consents && consents->controlPanel() && consents->controlPanel()->isShow()) ||
               run.hub->mainTabBarController()->viewControllers()[1] != page || driver.hasAlert();
      },
      kSignInDeadline);
  if (driver.hasAlert()) return {false, "terms: " + driver.alertTitle() + " (" + driver.alertMessage() + ")"};
  if (!consents || !consents->controlPanel()->isShow()) {
    if (run.hub->isSignIn()) return {true, "terms: signed in at once, the cloud asked for no consent"};
    return {false, "terms: no answer from the cloud within 30 s"};
  }
  // The panel's own slide ends before the picture.
  platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(600));
  run.window->layoutIfNeeded();
  return shows("terms: signed in, the cloud's changed terms of use (\"" + consents->wvContent()->pageTitle() +
                   "\") with Decline and Agree",
               {"ConsentsViewController"});
}

// The terms page's Agree, when the cloud asked for it: the consents go to the cloud, the tabs
// show the list.
std::string agreeToTerms(AppRun& run) {
  auto page = run.tablet ? nullptr : tabSignInPage(run);
  auto consents = page ? page->consentsPage() : nullptr;
  if (!consents || !consents->controlPanel() || !consents->controlPanel()->isShow()) return {};
  platform::ui::testing::Driver driver(run.window);
  for (const auto& b : consents->controlPanel()->buttons())
    if (b->currentTitle() == platform::localizedString("UI_BTN_AGREE")) driver.tap(b);
  platform::RunLoop::main().runUntil([&] { return !platform::UserDefaults::standard().hasKey("tos"); },
                                     kSignInDeadline);
  return platform::UserDefaults::standard().hasKey("tos") ? ", the terms agreed (the cloud did not confirm)"
                                                          : ", the terms agreed";
}

// The group of a cloud dictionary as the run's lines name it.
std::string groupWord(const std::string& group) {
  if (group == "CAMERA") return "camera";
  if (group == "ROUTER") return "router";
  if (group == "NVR") return "recorder";
  return group.empty() ? "other" : group;
}

std::shared_ptr<RemoteDeviceListViewController> cloudList(AppRun& run) {
  if (run.tablet) {
    auto root = run.hub->mainRootController();
    auto master = root ? root->splitViewController()->serviceNavController() : nullptr;
    return std::dynamic_pointer_cast<RemoteDeviceListViewController>(master ? master->topViewController() : nullptr);
  }
  auto tabs = run.hub->mainTabBarController();
  return std::dynamic_pointer_cast<RemoteDeviceListViewController>(tabs ? tabs->remoteDeviceListVC() : nullptr);
}

// The signed-in user's first page: the cloud list with the account's devices, as the sign-in page
// leaves it (the cloud tab on phones, the cloud list in the master column on tablets).
// The window as drawn now, to tell whether a step changed what a person sees.
std::vector<uint32_t> drawnNow(AppRun& run) {
  auto img = render::renderView(*run.window);
  return img ? img->pixels() : std::vector<uint32_t>();
}

StepOutcome deviceList(AppRun& run) {
  const std::string agreed = agreeToTerms(run);
  const auto before = drawnNow(run);
  run.hub->forceCloseProgressHUD();
  if (run.tablet) {
    auto master = std::dynamic_pointer_cast<ServiceControllerPage>(
        run.hub->mainRootController()->splitViewController()->serviceNavController());
    if (master) master->switchViewControllerWithServiceMode(2, true);
  }
  // The tablet's master slides the lists over each other: the cloud list is on top once it ends.
  platform::RunLoop::main().runUntil([&] { return cloudList(run) != nullptr; }, std::chrono::seconds(5));
  auto list = cloudList(run);
  if (!list) return {false, "list: the cloud device list is not on screen"};
  list->view();
  list->reloadData(run.hub->remoteDevice());
  platform::RunLoop::main().runUntilIdle();
  run.window->layoutIfNeeded();
  const auto container = list->devicesArray();
  if (!container || container->count() == 0) return {false, "list: the account's device list is empty"};
  for (size_t i = 0; i < container->count(); ++i) {
    const Value* d = container->dictionaryAt(static_cast<int64_t>(i));
    if (!d) continue;
    run.devices.push_back(Value{{"name", platform::stringValue(*d, "name")},
                                {"group", groupWord(platform::stringValue(*d, "group"))},
                                {"no", platform::stringValue(*d, "korvono")},
                                {"model", platform::stringValue(*d, "model")},
                                {"online", platform::stringValue(*d, "online")},
                                {"row", i}});
  }
  // The line names the rows the screen shows whole; a longer list goes on below the screen's edge.
  Value shown = Value::array();
  std::vector<std::string> names;
  const auto table = list->listtableView();
  for (const auto& d : run.devices) {
    if (table) {
      const auto row = table->rectForRowAtIndexPath(IndexPath::forRow(platform::intValue(d.value("row", Value(0))), 0));
      const auto visible = table->bounds();
      if (row.height() <= 0 || row.minY() < visible.minY() || row.maxY() > visible.maxY()) continue;
    }
    shown.push_back(d);
    names.push_back(platform::stringValue(d, "name"));
  }
  const std::string which =
      shown.size() == run.devices.size() ? "" : ", the first " + std::to_string(shown.size()) + " on screen";
  auto o = shows("list: the cloud device list with " + std::to_string(run.devices.size()) + " devices" + which +
                     ": " + joinDevices(shown) + agreed,
                 {"RemoteDeviceListViewController"}, names);
  // The sign-in page may have left the list on screen already.
  if ((o.unchanged = drawnNow(run) == before)) o.line += " (the screen unchanged: the sign-in left it there)";
  return o;
}

std::shared_ptr<LiveStreamPage> livePage(AppRun& run) {
  std::shared_ptr<platform::ui::ViewController> top;
  if (run.tablet) {
    top = run.hub->mainRootController()->splitViewController()->contentNavController()->topViewController();
  } else if (auto nav = run.hub->mainNavigationController()) {
    top = nav->topViewController();
  }
  return std::dynamic_pointer_cast<LiveStreamPage>(top);
}

// The phone live panel's information overlay, opened, after two ticks of its rate figures: what
// it shows ("" for a page without the panel or without ticks in time).
std::string panelRates(AppRun& run, const std::shared_ptr<LiveStreamPage>& page) {
  auto phone = std::dynamic_pointer_cast<StandardLiveViewController>(page);
  auto panel = phone ? phone->liveView() : nullptr;
  if (!panel) return "";
  panel->setLiveViewHudType(StdLiveView::kHudInfo);
  const int64_t from = panel->sec;
  // The pan/tilt tutorial closes by itself after its few seconds.
  // The camera's sound comes with its video: the first packets are played by then.
  platform::RunLoop::main().runUntil(
      [&] { return panel->sec >= from + 2 && !panel->_ptTutorialView && panel->audioPacketsPlayed() > 0; },
      std::chrono::seconds(10));
  if (panel->sec < from + 2) return "";
  // The controls hide by themselves after a few seconds: the overlay is shown again for the picture,
  // and its rate lines fill at the next tick.
  panel->setLiveViewHudType(StdLiveView::kHudInfo);
  const int64_t shown = panel->sec;
  platform::RunLoop::main().runUntil([&] { return panel->sec > shown; }, std::chrono::seconds(3));
  run.window->layoutIfNeeded();
  size_t enabled = 0, buttons = 0;
  for (const auto& b : panel->stdscrollView->arBtnFeature()) {
    ++buttons;
    if (b->isEnabled()) ++enabled;
  }
  char text[240];
  std::snprintf(text, sizeof text,
                "; its information overlay shows %.1f fps and %.1f kbps; %zu audio packets played; %zu of %zu "
                "toolbar buttons enabled from the camera's answers",
                panel->avgFrameCount, panel->avgBitRate, panel->audioPacketsPlayed(), enabled, buttons);
  return text;
}

// What the run reads of the live page on screen: the phone's or the tablet's.
struct LiveFacts {
  std::string className;
  size_t frames = 0;
  int width = 0, height = 0;
  int64_t connType = 0;
};

std::optional<LiveFacts> liveFacts(AppRun& run) {
  if (run.tablet) {
    auto top = run.hub->mainRootController()->splitViewController()->contentNavController()->topViewController();
    auto page = std::dynamic_pointer_cast<IPCamLiveVC>(top);
    if (!page) return std::nullopt;
    return LiveFacts{page->className(), page->framesShown(), page->frameWidth(), page->frameHeight(),
                     page->lastConnType()};
  }
  auto page = livePage(run);
  if (!page) return std::nullopt;
  return LiveFacts{page->className(), page->framesShown(), page->frameWidth(), page->frameHeight(),
                   page->lastConnType()};
}

// The tablet page's toolbar buttons that the camera's configuration enabled, once its audio
// plays (bounded: a camera without audio leaves the count at 0).
std::string tabletToolbarFacts(AppRun& run) {
  auto page = std::dynamic_pointer_cast<IPCamLiveVC>(
      run.hub->mainRootController()->splitViewController()->contentNavController()->topViewController());
  if (!page) return {};
  const std::pair<const char*, std::shared_ptr<platform::ui::Button>> buttons[] = {
      {"resolution", page->_ptzButtonHD},        {"lullaby", page->_ptzButtonLullaby},
      {"pan/tilt", page->_ptzButtonPTMode},      {"presets", page->_ptzButtonPT},
      {"talk", page->_ptzButtonWalkieTalkie},    {"night view", page->_ptzButtonIR},
      {"view mode", page->_ptzButtonViewMode},   {"white light", page->_ptzButtonWLED},
      {"brightness", page->_ptzButtonBrightness}};
  platform::RunLoop::main().runUntil([&] { return page->audioPacketsPlayed() > 0 && page->_ptzButtonHD->isEnabled(); },
                                     std::chrono::seconds(10));
  std::string enabled;
  for (const auto& [label, b] : buttons)
    if (b && !b->isHidden() && b->isEnabled()) enabled += (enabled.empty() ? "" : ", ") + std::string(label);
  // The info panel shows the stream, its audio line among them: its button opens it.
  std::string infoError;
  if (page->_infoView && page->_infoView->isHidden()) {
    testing::Driver driver(run.window);
    if (!driver.tap(page->_ptzButtonInfo)) infoError = " (the info button: " + driver.lastError() + ")";
  }
  run.window->layoutIfNeeded();
  if (!infoError.empty()) return infoError;
  return "; the camera's data enabled " + (enabled.empty() ? std::string("none of its feature buttons") : enabled) +
         "; " + std::to_string(page->audioPacketsPlayed()) + " audio packets played (info panel: \"" +
         page->infoLine(7) + "\")";
}

// A tap on the online camera's row: the account check at the cloud, then its live page, which
// streams through the hub's camera road.
StepOutcome liveFrame(AppRun& run) {
  Value camera;
  for (const auto& d : run.devices)
    if (platform::stringValue(d, "group") == "camera" && platform::stringValue(d, "online") == "1") {
      camera = d;
      break;
    }
  if (camera.is_null()) return {false, "live: no online camera in the device list"};
  auto list = cloudList(run);
  if (!list) return {false, "live: the cloud device list is not on screen"};
  platform::ui::testing::Driver driver(run.window);
  const auto row = platform::ui::IndexPath::forRow(platform::intValue(camera["row"]), 0);
  if (!driver.selectRow(list->listtableView(), row)) return {false, "live: the camera's row: " + driver.lastError()};
  std::optional<LiveFacts> page;
  platform::RunLoop::main().runUntil(
      [&] {
        page = liveFacts(run);
        return page && page->frames > 0;
      },
      kFrameDeadline);
  const std::string name = platform::stringValue(camera, "name");
  if (!page) {
    if (auto a = myUIString::sharedInstance()->errorAlert())
      return {false, "live: the tap on " + name + " ended in \"" + a->title() + ": " + a->message() + "\""};
    return {false, "live: the tap on " + name + " opened no live page within 40 s"};
  }
  if (page->frames == 0) return {false, "live: " + page->className + " of " + name + " showed no frame within 40 s"};
  run.window->layoutIfNeeded();
  const std::string rates = run.tablet ? std::string() : panelRates(run, livePage(run));
  const std::string toolbar = run.tablet ? tabletToolbarFacts(run) : std::string();
  if (toolbar.rfind(" (the info button", 0) == 0) return {false, "live:" + toolbar};
  page = liveFacts(run);
  const std::string size = std::to_string(page->width) + "x" + std::to_string(page->height);
  const int64_t connType = page->connType;
  const char* path = connType == 3 ? "relay tunnel" : connType == 1 ? "local network" : "tunnel";
  // The phone page's start checks end in the camera's privacy query or a plain video request.
  std::string started;
  if (auto phone = std::dynamic_pointer_cast<StandardLiveViewController>(livePage(run)))
    started = phone->startPath() == "privacy" ? ", started by the privacy query"
              : phone->startPath() == "video" ? ", started by a video request"
                                              : ", started by \"" + phone->startPath() + "\"";
  return shows("live: a tap on " + name + " opened " + page->className + started + ", a decoded " + size +
                   " frame through the " + path + " (" + std::to_string(page->frames) + " frames)" +
                   (run.tablet ? " under its toolbar" + toolbar : rates),
               {page->className}, {name});
}

// ---- the tablet live page's full screen: its own stream, a snapshot, and back ----

std::shared_ptr<IPCamLiveVC> tabletLivePage(AppRun& run) {
  return std::dynamic_pointer_cast<IPCamLiveVC>(
      run.hub->mainRootController()->splitViewController()->contentNavController()->topViewController());
}

// The pan/tilt tutorial a page shows on its first appearances lies dimmed over the picture for
// a few seconds; a tap on it ends it, as the user would to see the picture.
void tapTutorialAway(AppRun& run, IPCamLiveVC& page) {
  if (!page._ptTutorialView) return;
  platform::ui::testing::Driver driver(run.window);
  driver.tap(page._ptTutorialView);
  // Waited for by what it does: with a stream arriving, the loop may never fall idle.
  platform::RunLoop::main().runUntil([&] { return !page._ptTutorialView; }, std::chrono::seconds(5));
}

// The full-screen button of the live page: the full-screen page takes the running stream over;
// its snapshot button writes the picture into the album.
StepOutcome tabletFullScreenStep(AppRun& run) {
  auto page = tabletLivePage(run);
  if (!page) return {false, "fullscreen: the tablet live page is not on screen"};
  testing::Driver driver(run.window);
  if (!driver.tap(page->_ptzButtonFullScreen))
    return {false, "fullscreen: the full-screen button: " + driver.lastError()};
  std::shared_ptr<IPCamLiveVC> full;
  platform::RunLoop::main().runUntil(
      [&] {
        full = page->fullScreenPage();
        return full && full->isViewLoaded() && full->framesShown() > 0;
      },
      kFrameDeadline);
  if (!full || full->framesShown() == 0) return {false, "fullscreen: the full-screen page showed no frame within 40 s"};
  tapTutorialAway(run, *full);
  // The snapshot button answers once the page shows video; its bar comes back with a tap on the
  // picture.
  platform::RunLoop::main().runUntil([&] { return full->_ptzButtonSnapshot->isEnabled(); }, std::chrono::seconds(10));
  if (full->_ptzScrollView && full->_ptzScrollView->isHidden()) {
    if (!driver.tap(full->_liveScrollView)) return {false, "fullscreen: the picture: " + driver.lastError()};
    // The tap waits out a possible second tap first.
    platform::RunLoop::main().runUntil([&] { return !full->_ptzScrollView->isHidden(); }, std::chrono::seconds(2));
    run.window->layoutIfNeeded();
  }
  const bool showing = full->isShowingVideo();
  const size_t framesAtTap = full->framesShown();
  if (!driver.tap(full->_ptzButtonSnapshot)) return {false, "fullscreen: the snapshot button: " + driver.lastError()};
  platform::RunLoop::main().runUntil([&] { return !full->savedSnapshots().empty(); }, std::chrono::seconds(10));
  if (full->savedSnapshots().empty())
    return {false, "fullscreen: the snapshot reached no album file (the page " +
                       std::string(showing ? "showed video" : "showed no video") + " at the tap, " +
                       std::to_string(framesAtTap) + " frames; " + std::to_string(full->framesShown()) + " now)"};
  // The bars show over the picture, as a tap on it shows them.
  if (full->_ptzScrollView && full->_ptzScrollView->isHidden()) {
    if (!driver.tap(full->_liveScrollView)) return {false, "fullscreen: the picture: " + driver.lastError()};
    platform::RunLoop::main().runUntil([&] { return !full->_ptzScrollView->isHidden(); }, std::chrono::seconds(2));
  }
  run.window->layoutIfNeeded();
  const std::string size = std::to_string(full->frameWidth()) + "x" + std::to_string(full->frameHeight());
  return shows("fullscreen: the live page's full-screen button opened " + full->className() +
                   " in full screen on the running stream, a decoded " + size + " frame under its toolbar; " +
                   "its snapshot was saved to the album as " + full->savedSnapshots().front(),
               {"IPCamLiveVC"});
}

// Back from full screen: the page beside the list takes the stream and its state back.
StepOutcome tabletFullScreenBackStep(AppRun& run) {
  auto page = tabletLivePage(run);
  if (!page || !page->fullScreenPage()) return {false, "fullscreen back: no full-screen page is open"};
  auto full = page->fullScreenPage();
  const size_t before = page->framesShown();
  // In full screen the full-screen button leads back; a tap on the picture brings its bar back.
  testing::Driver driver(run.window);
  if (full->_ptzScrollView && full->_ptzScrollView->isHidden()) {
    if (!driver.tap(full->_liveScrollView)) return {false, "fullscreen back: the picture: " + driver.lastError()};
    platform::RunLoop::main().runUntil([&] { return !full->_ptzScrollView->isHidden(); }, std::chrono::seconds(2));
  }
  if (!driver.tap(full->_ptzButtonFullScreen))
    return {false, "fullscreen back: the full-screen button: " + driver.lastError()};
  platform::RunLoop::main().runUntil(
      [&] { return !page->fullScreenPage() && page->framesShown() > before && !full->view()->window(); },
      kFrameDeadline);
  if (page->fullScreenPage() || full->view()->window()) return {false, "fullscreen back: the full-screen page stayed"};
  if (page->framesShown() == before) return {false, "fullscreen back: the page beside the list got no frame again"};
  tapTutorialAway(run, *page);
  run.window->layoutIfNeeded();
  return shows("fullscreen back: its back button returned to " + page->className() +
                   " beside the list, which took the stream back with " + std::to_string(page->getLeftRelayTime()) +
                   " s of relay time left",
               {"IPCamLiveVC"});
}

// The multi button of the live page's bar: the account's cameras four to a page, each tile showing
// its own camera's decoded picture through its relay. The button is the plus edition's: the run
// takes that edition for the two multi-view steps.
std::shared_ptr<IPCamMultiViewVC> shownMultiView(AppRun& run) {
  auto root = run.hub->mainRootController();
  return root && !root->childViewControllers().empty()
             ? std::dynamic_pointer_cast<IPCamMultiViewVC>(root->childViewControllers().back())
             : nullptr;
}

std::string& editionBeforeMultiView() {
  static std::string edition;
  return edition;
}

StepOutcome tabletMultiViewStep(AppRun& run) {
  auto page = tabletLivePage(run);
  auto list = cloudList(run);
  if (!page || !list) return {false, "multiview: the live page is not beside the cloud list"};
  editionBeforeMultiView() = platform::app::infoString("RunExe");
  platform::app::setInfo("RunExe", "plus");
  // The page asks the list for its bar again, as it does when it comes on screen.
  list->setSegmentEnable(true, 0, *page);
  run.window->layoutIfNeeded();
  testing::Driver driver(run.window);
  auto button = std::dynamic_pointer_cast<Button>(driver.findByTestId("page-bar-4"));
  if (!button) return {false, "multiview: the live page's bar shows no multi button"};
  if (!driver.tap(button)) return {false, "multiview: the multi button: " + driver.lastError()};
  std::shared_ptr<IPCamMultiViewVC> multi;
  const auto shown = [&] {
    multi = shownMultiView(run);
    if (!multi || !multi->isOnRootController() || multi->tiles().size() < 4) return false;
    for (size_t i = 0; i < 4; ++i)
      if (multi->tiles()[i]->framesShown() < 2) return false;
    return true;
  };
  platform::RunLoop::main().runUntil(shown, kFrameDeadline);
  if (!multi) return {false, "multiview: the multi button opened no multi view"};
  if (!shown()) {
    std::string frames;
    for (size_t i = 0; i < std::min<size_t>(4, multi->tiles().size()); ++i)
      frames += (i ? ", " : "") + std::to_string(multi->tiles()[i]->framesShown());
    return {false, "multiview: the first page's four tiles showed no frames within 40 s (frames per tile: " +
                       (frames.empty() ? std::string("no tiles") : frames) + ")"};
  }
  // A second of streaming, counted per tile.
  std::vector<size_t> before;
  for (size_t i = 0; i < 4; ++i) before.push_back(multi->tiles()[i]->framesShown());
  platform::RunLoop::main().runUntil([] { return false; }, std::chrono::seconds(1));
  run.window->layoutIfNeeded();
  std::string perTile;
  for (size_t i = 0; i < 4; ++i) {
    const auto& tile = multi->tiles()[i];
    perTile += (i ? ", " : "") + platform::stringValue(tile->device(), "name") + " " +
               std::to_string(tile->frameWidth()) + "x" + std::to_string(tile->frameHeight()) + " " +
               std::to_string(tile->framesShown() - before[i]);
  }
  run.screen = run.window;
  return shows(
      "multiview: the live page's multi button opened " + multi->className() + " with " +
          std::to_string(multi->tiles().size()) + " cameras in " + std::to_string(multi->pageCount()) +
          " pages; the first page's four tiles show decoded frames, " +
          platform::stringValue(multi->tiles()[static_cast<size_t>(std::max<int64_t>(0, multi->lastIndex()))]->device(),
                                "name") +
          " focused; frames shown in one second per tile: " + perTile,
      {"IPCamMultiViewVC"});
}

// Back from the multi view: the list opens the focused camera beside it again.
StepOutcome tabletMultiViewBackStep(AppRun& run) {
  auto multi = shownMultiView(run);
  if (!multi) return {false, "multiview back: the multi view is not on screen"};
  const std::string number = multi->focusedID().empty() ? multi->startID() : multi->focusedID();
  multi->backButtonClick();
  platform::app::setInfo("RunExe", editionBeforeMultiView().empty() ? "lite" : editionBeforeMultiView());
  std::shared_ptr<IPCamLiveVC> page;
  platform::RunLoop::main().runUntil(
      [&] {
        page = tabletLivePage(run);
        return page && page->getTessaraID() == number && page->framesShown() > 0 && !shownMultiView(run);
      },
      kFrameDeadline);
  if (shownMultiView(run)) return {false, "multiview back: the multi view stayed on screen"};
  if (!page || page->getTessaraID() != number)
    return {false, "multiview back: the list opened no live page of " + number};
  if (page->framesShown() == 0) return {false, "multiview back: the live page of " + number + " showed no frame"};
  multi.reset();
  run.window->layoutIfNeeded();
  run.screen = run.window;
  return shows("multiview back: its back button flipped to the list, which opened " + page->className() + " of " +
                   number + " beside it again, streaming with " + std::to_string(page->getLeftRelayTime()) +
                   " s of relay time left",
               {"IPCamLiveVC"});
}

// ---- a device's pages: menu, firmware, removal, the recorder's sign-in and channels ----

constexpr auto kRecorderDeadline = std::chrono::seconds(40);

}  // namespace

// The drawn stand-ins of the earlier steps go: the hub's own pages are on screen again.
void clearDrawnPages(AppRun& run) {
  auto root = run.window->rootViewController();
  const auto views = run.window->subviews();
  for (const auto& v : views)
    if (!root || v != root->view()) v->removeFromSuperview();
}

// The navigation the device pages open on: the phone's main one, the tablet's content side.
std::shared_ptr<NavigationController> deviceNavigation(AppRun& run) {
  if (auto root = run.hub->mainRootController()) return root->splitViewController()->contentNavController();
  return run.hub->mainNavigationController();
}

// The hub's cloud list entry of the group ("CAMERA", "ROUTER", "NVR").
Value cloudEntry(AppRun& run, const std::string& group) {
  const auto& list = run.hub->remoteDevice();
  for (size_t i = 0; list && i < list->count(); ++i)
    if (const Value* d = list->dictionaryAt(static_cast<int64_t>(i)); d && platform::stringValue(*d, "group") == group)
      return *d;
  return Value();
}

// Back to where the device pages open from: the phone's tabs (the list), the tablet's logo page.
void popToList(AppRun& run) {
  auto nav = deviceNavigation(run);
  if (!run.tablet)
    if (auto tabs = run.hub->mainTabBarController()) {
      const auto stack = nav->viewControllers();
      if (std::find(stack.begin(), stack.end(), tabs) != stack.end()) {
        nav->popToViewController(tabs, false);
        return;
      }
      // The application menu was uncovered beneath the tabs: its Back puts them on again.
      nav->popToRootViewControllerAnimated(false);
      nav->pushViewController(tabs, false);
      platform::RunLoop::main().runUntilIdle();
      return;
    }
  nav->popToRootViewControllerAnimated(false);
}

std::string tapListRefresh(AppRun& run, DeviceListViewController& list) {
  auto owner = list.vcForNavBarSettings();
  auto item = owner ? owner->navigationItem().rightBarButtonItem() : nullptr;
  if (!item) return "the list shows no refresh button";
  // It answers again once the list's last refresh has run its course (a scan keeps it off for
  // LocalDeviceListViewController::kRefreshRestoreSeconds).
  platform::RunLoop::main().runUntil([&] { return item->isEnabled(); }, std::chrono::seconds(65));
  if (const std::string shown = waitForNoProgressDisplay(run, std::chrono::seconds(30)); !shown.empty())
    return "a progress display stays over the list (" + shown + ")";
  testing::Driver driver(run.window);
  if (!driver.tapBarButton(item)) return "the refresh button: " + driver.lastError();
  return {};
}

std::string waitForNoProgressDisplay(AppRun& run, std::chrono::seconds deadline) {
  testing::Driver driver(run.window);
  auto shown = [&] {
    return driver.find(
        [](const View& v) { return dynamic_cast<const ProgressHUD*>(&v) && !v.isHidden() && v.alpha() > 0; });
  };
  platform::RunLoop::main().runUntil([&] { return !shown(); }, deadline);
  auto hud = std::dynamic_pointer_cast<ProgressHUD>(shown());
  if (!hud) {
    // Its fading out ends before a person's next touch (what it leaves over the page goes then).
    platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(600));
    return {};
  }
  return "\"" + hud->labelText() + "\", the hub's count " + std::to_string(run.hub->isShowProgressHUD() ? 1 : 0);
}

std::string tapTab(AppRun& run, size_t index) {
  auto tabs = run.hub->mainTabBarController();
  if (!tabs) return "the phone's tabs are not on screen";
  testing::Driver driver(run.window);
  if (!driver.selectTab(tabs, index)) return "the tab " + std::to_string(index) + ": " + driver.lastError();
  run.window->layoutIfNeeded();
  return {};
}

namespace {

// On a tablet the master column marks the device whose page the detail side shows.
void markInMaster(AppRun& run, const Value& device) {
  if (!run.tablet) return;
  auto list = cloudList(run);
  const auto container = list ? list->devicesArray() : nullptr;
  if (!container) return;
  for (size_t i = 0; i < container->count(); ++i)
    if (const Value* d = container->dictionaryAt(static_cast<int64_t>(i));
        d && platform::stringValue(*d, "korvono") == platform::stringValue(device, "korvono"))
      list->listtableView()->selectRowAtIndexPath(IndexPath::forRow(static_cast<int64_t>(i), 0), false,
                                                  TableViewScrollPosition::None);
}

template <class Page>
std::shared_ptr<Page> openDevicePage(AppRun& run, const std::string& name, const Value& arguments) {
  auto page = std::dynamic_pointer_cast<Page>(HubPages::make(name));
  if (!page) return nullptr;
  if (arguments.is_object() && arguments.contains("tessaraDevice")) markInMaster(run, arguments.at("tessaraDevice"));
  page->setPageArguments(arguments);
  clearDrawnPages(run);
  auto nav = deviceNavigation(run);
  popToList(run);
  nav->pushViewController(page, false);
  platform::RunLoop::main().runUntilIdle();
  run.window->layoutIfNeeded();
  run.screen = run.window;
  return page;
}

StepOutcome menuStep(AppRun& run) {
  const Value camera = cloudEntry(run, "CAMERA");
  if (camera.is_null()) return {false, "menu: no camera in the hub's cloud list"};
  // The phone reaches the menu through the live page's menu button, once the camera enabled it.
  auto live = std::dynamic_pointer_cast<StandardLiveViewController>(livePage(run));
  if (!live) return {false, "menu: the phone live page is not on screen"};
  platform::RunLoop::main().runUntil([&] { return live->menuButton() && live->menuButton()->isEnabled(); },
                                     std::chrono::seconds(20));
  testing::Driver driver(run.window);
  if (!live->menuButton() || !live->menuButton()->isEnabled())
    return {false, "menu: the live page's menu button stayed disabled"};
  if (!driver.tapBarButton(live->menuButton())) return {false, "menu: the menu button: " + driver.lastError()};
  auto nav = deviceNavigation(run);
  platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(600));
  auto menu = std::dynamic_pointer_cast<DeviceMenuViewController>(nav->topViewController());
  if (!menu) return {false, "menu: the menu button opened no device menu, " + alertShown()};
  run.screen = run.window;
  // The other applications' icons load from the content server (bounded).
  auto loading = [&] {
    std::vector<std::shared_ptr<View>> stack{run.window};
    while (!stack.empty()) {
      auto v = stack.back();
      stack.pop_back();
      if (auto icon = std::dynamic_pointer_cast<AsyncImageView>(v); icon && icon->isLoading()) return true;
      for (const auto& s : v->subviews()) stack.push_back(s);
    }
    return false;
  };
  platform::RunLoop::main().runUntil([&] { return !loading(); }, std::chrono::seconds(20));
  run.window->layoutIfNeeded();
  std::string line = "menu: the live page's menu button opened " + menu->title() + ":";
  std::vector<std::string> texts;
  for (const auto& [key, rows] : menu->sections()) {
    line += " " + platform::localizedString(key) + " (" + std::to_string(rows) + (rows == 1 ? " row)" : " rows)");
    texts.push_back(platform::localizedString(key));
  }
  return shows(line, {"DeviceMenuViewController"}, texts);
}

// Back from a page the way its bar offers: the bar's back button, or the page's own back item.
bool tapPageBack(testing::Driver& driver, const std::shared_ptr<NavigationController>& nav) {
  if (!nav) return false;
  if (nav->navigationBar()->backButton()) return driver.tapBack(nav);
  auto top = nav->topViewController();
  auto left = top ? top->navigationItem().leftBarButtonItem() : nullptr;
  if (!left) return driver.tapBack(nav);
  return driver.tapBarButton(left);
}

// Until the navigation's push or pop has ended.
void waitForTransition(const std::shared_ptr<NavigationController>& nav) {
  if (auto base = std::dynamic_pointer_cast<tessaraBaseNavigationController>(nav))
    platform::RunLoop::main().runUntil([&] { return !base->isTransitioning(); }, std::chrono::seconds(5));
  platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(600));
}

// A feature button of the phone's device menu on screen, touched where it is drawn (the menu's
// list scrolled to it): the page it opened, or the reason it did not.
template <class Page>
std::shared_ptr<Page> openFromMenu(AppRun& run, std::initializer_list<int64_t> tags, std::string& error) {
  auto nav = deviceNavigation(run);
  auto menu = std::dynamic_pointer_cast<DeviceMenuViewController>(nav->topViewController());
  if (!menu) {
    error = "the device menu is not on screen";
    return nullptr;
  }
  testing::Driver driver(run.window);
  std::shared_ptr<Button> button;
  for (auto& b : driver.findAllOf<Button>(menu->view()))
    if (std::find(tags.begin(), tags.end(), b->tag()) != tags.end()) button = b;
  if (!button) {
    error = "the device menu shows no such button";
    return nullptr;
  }
  if (!driver.tap(button)) {
    error = driver.lastError();
    return nullptr;
  }
  waitForTransition(nav);
  run.window->layoutIfNeeded();
  run.screen = run.window;
  auto page = std::dynamic_pointer_cast<Page>(nav->topViewController());
  if (!page)
    error = "the button opened " + (nav->topViewController() ? nav->topViewController()->className() : "nothing");
  return page;
}

// After the page's screen: back to the menu by its back button.
std::function<void()> backToMenu(AppRun& run) {
  return [r = &run] {
    testing::Driver driver(r->window);
    auto nav = deviceNavigation(*r);
    if (!tapPageBack(driver, nav))
      std::fprintf(stderr, "tessara: back to the device menu: %s\n", driver.lastError().c_str());
    waitForTransition(nav);
    r->window->layoutIfNeeded();
  };
}

// Phone: the device menu's firmware button (the camera's).
StepOutcome menuFirmwareStep(AppRun& run) {
  const Value camera = cloudEntry(run, "CAMERA");
  std::string error;
  auto page = openFromMenu<FirmwareInfoViewController>(
      run, {DeviceListViewCell::kFeatureFirmwareUpgrade, DeviceListViewCell::kFeatureFirmwareVersion}, error);
  if (!page) return {false, "firmware: the menu's firmware button: " + error};
  run.afterScreen = backToMenu(run);
  const std::string version = platform::stringValue(camera, "fw_ver");
  return shows("firmware: the menu's firmware button: " + platform::stringValue(camera, "name") + ", version \"" +
                   version + "\", " +
                   (page->showUpgrade() ? "the upgrade offered (not started)" : "no upgrade offered"),
               {"FirmwareInfoViewController"}, {version.empty() ? std::string() : "v" + version});
}

// Phone: the device menu's removal button (the camera's), the removal not confirmed.
StepOutcome menuRemovalStep(AppRun& run) {
  const Value camera = cloudEntry(run, "CAMERA");
  std::string error;
  auto page = openFromMenu<RemoveDeviceViewController>(run, {DeviceListViewCell::kFeatureRemove}, error);
  if (!page) return {false, "removal: the menu's removal button: " + error};
  run.afterScreen = backToMenu(run);
  return shows("removal: the menu's removal button: " + platform::stringValue(camera, "name") + " (" +
                   platform::stringValue(camera, "korvono") + "), the removal offered (not confirmed)",
               {"RemoveDeviceViewController"}, {platform::stringValue(camera, "name")});
}

StepOutcome firmwareStep(AppRun& run) {
  const Value camera = cloudEntry(run, "CAMERA");
  auto page = openDevicePage<FirmwareInfoViewController>(run, "FirmwareInfoViewController",
                                                         Value{{"tessaraDevice", camera}, {"isLocalDevice", false}});
  if (!page) return {false, "firmware: the firmware page is not registered"};
  const std::string version = platform::stringValue(camera, "fw_ver");
  return shows("firmware: " + platform::stringValue(camera, "name") + ", version \"" + version + "\", " +
                   (page->showUpgrade() ? "the upgrade offered (not started)" : "no upgrade offered"),
               {"FirmwareInfoViewController"}, {version.empty() ? std::string() : "v" + version});
}

StepOutcome removalStep(AppRun& run) {
  const Value router = cloudEntry(run, "ROUTER");
  auto page =
      openDevicePage<RemoveDeviceViewController>(run, "RemoveDeviceViewController", Value{{"tessaraDevice", router}});
  if (!page) return {false, "removal: the removal page is not registered"};
  return shows("removal: " + platform::stringValue(router, "name") + " (" + platform::stringValue(router, "korvono") +
                   "), the removal offered (not confirmed)",
               {"RemoveDeviceViewController"}, {platform::stringValue(router, "name")});
}

// The recorder's sign-in page, the password typed as a user would.
StepOutcome recorderSignInStep(AppRun& run) {
  const Value recorder = cloudEntry(run, "NVR");
  if (recorder.is_null()) return {false, "recorder: no recorder in the hub's cloud list"};
  const Value args = Value{{"tessaraDevice", recorder}, {"InfoDict", recorder}};
  const std::string password = platform::stringValue(platform::settings("peers")["demo"]["recorder"], "password");
  testing::Driver driver(run.window);
  if (run.tablet) {
    auto page = openDevicePage<NVRRootVC>(run, "NVRRootVC", args);
    if (!page) return {false, "recorder: the sign-in page is not registered"};
    driver.typeText(page->passwordField(), password);
  } else {
    auto page = openDevicePage<NVRLoginViewController>(run, "NVRLoginViewController", args);
    if (!page) return {false, "recorder: the sign-in page is not registered"};
    driver.typeText(page->passField(), password);
  }
  run.window->layoutIfNeeded();
  return shows("recorder: the sign-in page of " + platform::stringValue(recorder, "name") +
                   ", the password typed (shown as dots)",
               {run.tablet ? "NVRRootVC" : "NVRLoginViewController"});
}

StepOutcome recorderChannelsStep(AppRun& run) {
  auto nav = deviceNavigation(run);
  testing::Driver driver(run.window);
  if (auto page = std::dynamic_pointer_cast<NVRRootVC>(nav->topViewController())) {
    // The tablet page's sign-in is the row under the fields.
    if (!driver.selectRow(page->infoTable(), {1, 0}))
      return {false, "recorder: the sign-in row: " + driver.lastError()};
  } else if (auto login = std::dynamic_pointer_cast<NVRLoginViewController>(nav->topViewController())) {
    if (!driver.tap(login->loginButton())) return {false, "recorder: the sign-in button: " + driver.lastError()};
  } else {
    return {false, "recorder: the sign-in page is not on screen"};
  }
  auto top = [&] { return nav->topViewController(); };
  auto listed = [&] {
    return std::dynamic_pointer_cast<NVRTableViewController>(top()) || std::dynamic_pointer_cast<NVRListVC>(top());
  };
  platform::RunLoop::main().runUntil([&] { return listed() || Application::shared().visibleAlerts().size() > 0; },
                                     kRecorderDeadline);
  // The push animates on the loop's clock.
  platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(500));
  run.window->layoutIfNeeded();
  run.screen = run.window;
  if (!listed()) return {false, "recorder: no channel list within 40 s, " + alertShown()};
  std::string names;
  std::vector<std::string> texts;
  int64_t rows = 0;
  std::shared_ptr<TableView> table;
  if (auto list = std::dynamic_pointer_cast<NVRTableViewController>(top()))
    table = list->mainTable();
  else if (auto tl = std::dynamic_pointer_cast<NVRListVC>(top()))
    table = tl->infoTable();
  rows = table ? table->numberOfRowsInSection(0) : 0;
  for (int64_t r = 0; r < rows; ++r) {
    auto cell = table->cellForRowAtIndexPath({0, r});
    if (!cell) continue;
    if (!names.empty()) names += ", ";
    names += cell->textLabel()->text();
    if (!cell->textLabel()->text().empty()) texts.push_back(cell->textLabel()->text());
  }
  const bool stored = NVRCredentials::load(platform::stringValue(cloudEntry(run, "NVR"), "korvono")).has_value();
  return shows("recorder: signed in through the relay tunnel, " + std::to_string(rows) + " channels: " + names +
                   (stored ? "; the password kept in the keychain only" : ""),
               {top()->className()}, texts);
}

// A tap on the recorder's first channel: the phone live page plays that channel through the
// recorder's relay tunnel.
StepOutcome recorderLiveStep(AppRun& run) {
  auto nav = deviceNavigation(run);
  auto list = std::dynamic_pointer_cast<NVRTableViewController>(nav->topViewController());
  if (!list) return {false, "recorder live: the channel list is not on screen"};
  auto table = list->mainTable();
  if (!table || table->numberOfRowsInSection(0) == 0) return {false, "recorder live: the channel list is empty"};
  auto first = table->cellForRowAtIndexPath({0, 0});
  const std::string channel = first ? first->textLabel()->text() : "";
  testing::Driver driver(run.window);
  if (!driver.selectRow(table, {0, 0})) return {false, "recorder live: the channel's row: " + driver.lastError()};
  std::shared_ptr<StandardLiveViewController> page;
  platform::RunLoop::main().runUntil(
      [&] {
        page = std::dynamic_pointer_cast<StandardLiveViewController>(nav->topViewController());
        return page && page->framesShown() > 0;
      },
      kFrameDeadline);
  if (!page) return {false, "recorder live: the tap on " + channel + " opened no live page within 40 s"};
  if (page->framesShown() == 0) return {false, "recorder live: " + channel + " showed no frame within 40 s"};
  // The push animates on the loop's clock.
  platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(500));
  run.window->layoutIfNeeded();
  run.screen = run.window;
  return shows("recorder live: a tap on the channel " + channel + " opened " + page->className() +
                   ", a decoded " + std::to_string(page->frameWidth()) + "x" + std::to_string(page->frameHeight()) +
                   " H.264 frame from the recorder through its relay tunnel (" +
                   std::to_string(page->framesShown()) + " frames)",
               {page->className()}, {channel});
}

// Leaving the recorder's pages signs out and closes its tunnel; the run goes on from the list.
StepOutcome leaveDevicePages(AppRun& run) {
  popToList(run);
  platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(300));
  run.window->layoutIfNeeded();
  run.screen = run.window;
  return shows("back: the recorder signed out and its tunnel closed, the cloud device list again",
               {"RemoteDeviceListViewController"});
}

// ---- an SD-card clip ----

constexpr auto kClipDeadline = std::chrono::seconds(40);

// Keeps the camera's registration while the step lists its card (answers go to the hub's record).
struct CardWatcher : CameraDelegate {
  void onCameraDidReceiveData(const CameraResponseData&) override {}
};

// The card's folder listing of a path, as the camera's record holds it once the answer came.
bool listCard(AppRun& run, const std::string& key, const std::string& path) {
  auto& loop = platform::RunLoop::main();
  const auto end = std::chrono::steady_clock::now() + kClipDeadline;
  // The camera's connection comes up through the tunnel first; until then the list cannot be asked.
  while (!run.hub->camGetSDCardList(key, path)) {
    if (std::chrono::steady_clock::now() > end) return false;
    loop.runUntil([] { return false; }, std::chrono::milliseconds(200));
  }
  return loop.runUntil(
      [&] {
        const Value info = run.hub->camGetConfigureInfo(key);
        return info.is_object() && info.contains("SDCARD_LIST") &&
               platform::stringValue(info.at("SDCARD_LIST"), "requestpath") == path;
      },
      kClipDeadline);
}

std::string tenths(double seconds) {
  char b[32];
  std::snprintf(b, sizeof b, "%.1f", seconds);
  return b;
}

// The last entry of a folder list by name ("path" of folders, "Name" of files).
const Value* newest(const Value& list, const char* nameKey) {
  const Value* best = nullptr;
  if (!list.is_array()) return nullptr;
  for (const auto& e : list)
    if (!best || platform::stringValue(e, nameKey) > platform::stringValue(*best, nameKey)) best = &e;
  return best;
}

// ---- the tablet's SD-card pages: the demo camera's days, then one day's hours ----

// The rows of a page's list section, joined for the line.
std::vector<std::string> listRows(const SDPlayback_RootFormVC& page) {
  std::vector<std::string> rows;
  auto t = page.m_table;
  const int64_t section = page.sectionList();
  for (int64_t r = 0; t && section < t->numberOfSections() && r < t->numberOfRowsInSection(section); ++r)
    if (auto cell = t->cellForRowAtIndexPath({section, r})) rows.push_back(cell->textLabel()->text());
  return rows;
}

std::string joined(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& i : items) out += (out.empty() ? "" : ", ") + i;
  return out;
}

// Until the page has its answers and its layout.
bool pageSettles(const SDPlayback_RootFormVC& page) {
  return platform::RunLoop::main().runUntil(
      [&] { return !page.isWaiting() && page.waitingLayout() == SDPlayback_RootFormVC::kLayoutNone; }, kClipDeadline);
}

// ---- the phone's recording list, from the device menu ----

// The rows of the phone's list, as the table shows them.
std::vector<std::string> playbackRows(const PlayBackTableViewController& page) {
  std::vector<std::string> rows;
  auto t = page.mainTable;
  for (int64_t r = 0; t && r < t->numberOfRowsInSection(0); ++r)
    if (auto cell = t->cellForRowAtIndexPath({0, r})) rows.push_back(cell->textLabel()->text());
  return rows;
}

std::shared_ptr<PlayBackTableViewController> playbackList(AppRun& run) {
  return std::dynamic_pointer_cast<PlayBackTableViewController>(deviceNavigation(run)->topViewController());
}

// A tap on a row of the list and the camera's listing of the level it leads to.
bool playbackTap(AppRun& run, PlayBackTableViewController& page, int64_t row, std::string& error) {
  platform::ui::testing::Driver driver(run.window);
  if (!driver.selectRow(page.mainTable, {0, row})) {
    error = driver.lastError();
    return false;
  }
  if (!platform::RunLoop::main().runUntil([&] { return page.hasListing(); }, kClipDeadline)) {
    error = "no listing within 40 s";
    return false;
  }
  run.window->layoutIfNeeded();
  run.screen = run.window;
  return true;
}

// The device menu's SD-card button: the recording list with the days on the demo camera's card.
StepOutcome playbackDaysStep(AppRun& run) {
  auto nav = deviceNavigation(run);
  auto menu = std::dynamic_pointer_cast<DeviceMenuViewController>(nav->topViewController());
  if (!menu) return {false, "playback: the device menu is not on screen"};
  const Value camera = cloudEntry(run, "CAMERA");
  const std::string key = platform::stringValue(camera, "korvono");
  const std::string name = platform::stringValue(camera, "name");
  {
    // The camera's connection comes up through the relay tunnel as a live page starts it.
    auto watcher = std::make_shared<CardWatcher>();
    run.hub->camSetDelegate(CameraHandler::kTypeCloud, key, watcher);
    run.hub->camStartVideo(CameraHandler::kTypeCloud, key, std::nullopt);
    const bool listed = listCard(run, key, "/");
    run.hub->camStopVideo(CameraHandler::kTypeCloud, key, Value());
    run.hub->camRemoveDelegate(CameraHandler::kTypeCloud, key, watcher.get());
    if (!listed) return {false, "playback: " + name + "'s SD card did not list within 40 s"};
  }
  std::shared_ptr<Button> button;
  platform::ui::testing::Driver driver(run.window);
  for (auto& b : driver.findAllOf<Button>(menu->view()))
    if (b->tag() == DeviceListViewCell::kFeaturePlayback) button = b;
  if (!button) return {false, "playback: the device menu of " + name + " offers no SD-card button"};
  if (!driver.tap(button)) return {false, "playback: " + driver.lastError()};
  auto page = playbackList(run);
  if (!page) return {false, "playback: the SD-card button opened no recording list"};
  if (auto base = std::dynamic_pointer_cast<tessaraBaseNavigationController>(nav))
    platform::RunLoop::main().runUntil([&] { return !base->isTransitioning(); }, std::chrono::seconds(5));
  const bool listed = platform::RunLoop::main().runUntil([&] { return page->hasListing(); }, kClipDeadline);
  run.window->layoutIfNeeded();
  run.screen = run.window;
  if (!listed) return {false, "playback: " + name + "'s card did not answer the recording list within 40 s"};
  const auto rows = playbackRows(*page);
  if (rows.empty()) return {false, "playback: the recording list of " + name + " shows no day"};
  return shows("playback: the device menu's SD-card button opened PlayBackTableViewController with the " +
                   std::to_string(rows.size()) + " days recorded on " + name + "'s SD card: " + joined(rows),
               {"PlayBackTableViewController"}, rows);
}

// A tap on the newest day: its recorded hours in the same table.
StepOutcome playbackHoursStep(AppRun& run) {
  auto page = playbackList(run);
  if (!page) return {false, "playback-hours: the recording list is not on screen"};
  const auto days = playbackRows(*page);
  if (days.empty()) return {false, "playback-hours: the list shows no day"};
  std::string error;
  if (!playbackTap(run, *page, static_cast<int64_t>(days.size()) - 1, error))
    return {false, "playback-hours: " + days.back() + ": " + error};
  const auto hours = playbackRows(*page);
  if (hours.empty()) return {false, "playback-hours: " + days.back() + " shows no recorded hour"};
  return shows("playback-hours: a tap on " + days.back() + " lists its " + std::to_string(hours.size()) +
                   " recorded hours: " + joined(hours),
               {"PlayBackTableViewController"}, hours);
}

// A tap on the newest hour: its clips, newest first, with their snapshots fetched with the account.
StepOutcome playbackClipsStep(AppRun& run) {
  auto page = playbackList(run);
  if (!page) return {false, "playback-clips: the recording list is not on screen"};
  const auto hours = playbackRows(*page);
  if (hours.empty()) return {false, "playback-clips: the list shows no hour"};
  // The clips' addresses go through the relay tunnel, which the camera's stream keeps up.
  const std::string key = platform::stringValue(cloudEntry(run, "CAMERA"), "korvono");
  run.hub->camStartVideo(CameraHandler::kTypeCloud, key, std::nullopt);
  std::string error;
  if (!playbackTap(run, *page, static_cast<int64_t>(hours.size()) - 1, error))
    return {false, "playback-clips: " + hours.back() + ": " + error};
  const auto clips = playbackRows(*page);
  if (clips.empty()) return {false, "playback-clips: " + hours.back() + " shows no clip"};
  // Until every thumbnail has loaded (or given up).
  auto settled = [&] {
    for (int64_t r = 0; r < static_cast<int64_t>(clips.size()); ++r) {
      auto cell = page->mainTable->cellForRowAtIndexPath({0, r});
      auto thumb = cell ? std::dynamic_pointer_cast<AsyncImageView>(cell->accessoryView()) : nullptr;
      if (thumb && thumb->isLoading()) return false;
    }
    return true;
  };
  platform::RunLoop::main().runUntil(settled, kClipDeadline);
  run.window->layoutIfNeeded();
  run.screen = run.window;
  return shows(
      "playback-clips: a tap on " + hours.back() + " lists its " + std::to_string(clips.size()) +
          " clips, newest first, each row asking the camera for its snapshot with the account: " + joined(clips),
      {"PlayBackTableViewController"}, clips);
}

// A tap on the newest clip presents the player, which plays it through the relay tunnel.
StepOutcome playbackClipStep(AppRun& run) {
  auto page = playbackList(run);
  if (!page) return {false, "playback-clip: the recording list is not on screen"};
  const auto clips = playbackRows(*page);
  if (clips.empty() || page->pathlv() != 2) return {false, "playback-clip: the list shows no clip"};
  platform::ui::testing::Driver driver(run.window);
  if (!driver.selectRow(page->mainTable, {0, 0})) return {false, "playback-clip: " + driver.lastError()};
  auto player = std::dynamic_pointer_cast<tessaraAVPlayerViewController>(page->presentedViewController());
  if (!player) return {false, "playback-clip: the tap on " + clips.front() + " presented no player"};
  platform::RunLoop::main().runUntil([&] { return player->framesShown() >= 6 || player->failureShown(); },
                                     kClipDeadline);
  run.window->layoutIfNeeded();
  run.screen = run.window;
  StepOutcome o;
  if (player->failureShown() || !player->currentFrame()) {
    o = {false, "playback-clip: " + clips.front() + " did not play (" + player->errorDescription() + ")"};
  } else {
    const auto& f = *player->currentFrame();
    o = shows("playback-clip: a tap on " + clips.front() + " presented " + player->className() +
                  ", playing the clip from the camera's SD card: a decoded " + std::to_string(f.width()) + "x" +
                  std::to_string(f.height()) + " picture " + tenths(player->currentFrameTime()) + " s into it",
              {player->className()});
  }
  run.afterScreen = [r = &run, page]() {
    page->dismissViewControllerAnimated(false);
    r->hub->camStopVideo(CameraHandler::kTypeCloud, platform::stringValue(cloudEntry(*r, "CAMERA"), "korvono"),
                         Value());
    platform::RunLoop::main().runUntilIdle();
  };
  return o;
}

// The bar's settings half: the card's space, the when-full choice and the format row.
StepOutcome playbackSettingsStep(AppRun& run) {
  auto page = playbackList(run);
  if (!page) return {false, "playback-settings: the recording list is not on screen"};
  // Back from the player the list asks the camera again; its progress display covers the bar.
  platform::RunLoop::main().runUntil([&] { return page->hasListing() && !run.hub->isShowProgressHUD(); },
                                     kClipDeadline);
  platform::ui::testing::Driver driver(run.window);
  if (!driver.tap(page->settingButton)) return {false, "playback-settings: " + driver.lastError()};
  auto nav = deviceNavigation(run);
  if (auto base = std::dynamic_pointer_cast<tessaraBaseNavigationController>(nav))
    platform::RunLoop::main().runUntil([&] { return !base->isTransitioning(); }, std::chrono::seconds(5));
  auto settings = std::dynamic_pointer_cast<PlayBackSettingViewController>(nav->topViewController());
  if (!settings) return {false, "playback-settings: the settings half opened no settings page"};
  // The card's status read the page asks on appearing.
  platform::RunLoop::main().runUntil([&] { return !run.hub->isShowProgressHUD(); }, kClipDeadline);
  run.window->layoutIfNeeded();
  run.screen = run.window;
  const auto& card = *settings->sdObj();
  const bool recycle = card.recorder().is_object() && platform::boolValue(card.recorder().value("recycle", Value("0")));
  const std::string space = card.getFreeSpace() + " free of " + card.getTotalSpace();
  run.afterScreen = [r = &run]() {
    popToList(*r);
    platform::RunLoop::main().runUntilIdle();
  };
  return shows("playback-settings: PlayBackSettingViewController shows the card's space (" + space + "), when full: " +
                   platform::localizedString(recycle ? "PLAYBACK_SETTING_CELL2_SUB_CONTINUE"
                                                     : "PLAYBACK_SETTING_CELL2_SUB_STOP") +
                   ", the format " + (settings->canFormatSDCard() ? "offered" : "not offered"),
               {"PlayBackSettingViewController"});
}

// The days page as the camera's page bar opens it (page 1), once the camera's connection is up.
StepOutcome sdDaysStep(AppRun& run) {
  const Value camera = cloudEntry(run, "CAMERA");
  const std::string key = platform::stringValue(camera, "korvono");
  const std::string name = platform::stringValue(camera, "name");
  if (key.empty()) return {false, "sd-days: no cloud camera"};
  {
    // The connection comes up through the tunnel as a live page starts it; the card is read once.
    auto watcher = std::make_shared<CardWatcher>();
    run.hub->camSetDelegate(CameraHandler::kTypeCloud, key, watcher);
    run.hub->camStartVideo(CameraHandler::kTypeCloud, key, std::nullopt);
    const bool listed = listCard(run, key, "/");
    run.hub->camStopVideo(CameraHandler::kTypeCloud, key, Value());
    run.hub->camRemoveDelegate(CameraHandler::kTypeCloud, key, watcher.get());
    if (!listed) return {false, "sd-days: " + name + "'s SD card did not list within 40 s"};
  }
  currentDeviceTitle = name;
  auto page = std::dynamic_pointer_cast<SDPlayback_FirstLevelVC>(HubPages::make("SDPlayback_FirstLevelVC"));
  if (!page) return {false, "sd-days: no days page"};
  // The camera's account, as the list's entry carries it: the clip list fetches thumbnails with it.
  Value info = camera;
  info["password"] = platform::stringValue(platform::settings("peers")["demo"]["camera"], "password");
  page->setPageArguments(Value{{"nibName", "SDPlayback_FirstLevelVC_Normal_iPad"}, {"infoDict", info}});
  page->setPageCTLDelegate(std::dynamic_pointer_cast<PageCTLDelegate>(cloudList(run)));
  markInMaster(run, camera);
  clearDrawnPages(run);
  popToList(run);
  deviceNavigation(run)->pushViewController(page, false);
  const bool settled = pageSettles(*page);
  run.window->layoutIfNeeded();
  run.screen = run.window;
  if (!settled) return {false, "sd-days: " + name + "'s card did not answer the days page within 40 s"};
  if (page->nowXIBName() != "SDPlayback_FirstLevelVC_Normal_iPad")
    return {false, "sd-days: the days page of " + name + " shows " + page->nowXIBName() + ", not its days"};
  const auto rows = listRows(*page);
  return shows("sd-days: SDPlayback_FirstLevelVC lists the " + std::to_string(rows.size()) + " days recorded on " +
                   name + "'s SD card, read through the relay tunnel: " + joined(rows),
               {"SDPlayback_FirstLevelVC"}, rows);
}

// A tap on the newest day opens its hours page.
StepOutcome sdHoursStep(AppRun& run) {
  auto nav = deviceNavigation(run);
  auto days = std::dynamic_pointer_cast<SDPlayback_FirstLevelVC>(nav->topViewController());
  if (!days || !days->m_table) return {false, "sd-hours: the days page is not on screen"};
  const auto rows = listRows(*days);
  if (rows.empty()) return {false, "sd-hours: the days page lists no day"};
  platform::ui::testing::Driver driver(run.window);
  const auto row = platform::ui::IndexPath::forRow(static_cast<int64_t>(rows.size()) - 1, days->sectionList());
  if (!driver.selectRow(days->m_table, row)) return {false, "sd-hours: " + driver.lastError()};
  auto hours = std::dynamic_pointer_cast<SDPlayback_SecondLevelVC>(nav->topViewController());
  if (!hours) return {false, "sd-hours: the tap on " + rows.back() + " opened no hours page"};
  const bool settled = pageSettles(*hours);
  // The push's slide ends on the loop's clock.
  if (auto base = std::dynamic_pointer_cast<tessaraBaseNavigationController>(nav))
    platform::RunLoop::main().runUntil([&] { return !base->isTransitioning(); }, std::chrono::seconds(5));
  run.window->layoutIfNeeded();
  run.screen = run.window;
  if (!settled) return {false, "sd-hours: the hours of " + rows.back() + " did not come within 40 s"};
  const auto spans = listRows(*hours);
  if (spans.empty()) return {false, "sd-hours: " + rows.back() + " shows no recorded hour"};
  return shows("sd-hours: a tap on " + rows.back() + " opened SDPlayback_SecondLevelVC with its " +
                   std::to_string(spans.size()) + " recorded hours: " + joined(spans),
               {"SDPlayback_SecondLevelVC"}, spans);
}

// The thumbnails of a clip list's rows: loaded (a picture in place of the placeholder) or given up.
bool thumbnailsSettled(const SDPlayback_ThirdLevelVC& clips, size_t& drawn) {
  drawn = 0;
  auto t = clips.m_table;
  const int64_t section = clips.sectionList();
  for (int64_t r = 0; t && section < t->numberOfSections() && r < t->numberOfRowsInSection(section); ++r) {
    auto cell = std::dynamic_pointer_cast<SDPlayback_FileListCell>(t->cellForRowAtIndexPath({section, r}));
    if (!cell || !cell->snapshotView()) return false;
    for (const auto& v : cell->snapshotView()->subviews()) {
      auto loader = std::dynamic_pointer_cast<AsyncImageView_iPad>(v);
      if (!loader) continue;
      if (loader->isLoading()) return false;
      bool placeholder = false;
      for (const auto& sub : loader->subviews()) placeholder |= sub->tag() == AsyncImageView_iPad::kDefaultImageTag;
      if (!placeholder) ++drawn;
    }
  }
  return true;
}

// A tap on the newest hour opens its clip list: the clips newest first, each with its snapshot
// fetched from the camera with its account.
StepOutcome sdClipsStep(AppRun& run) {
  auto nav = deviceNavigation(run);
  auto hours = std::dynamic_pointer_cast<SDPlayback_SecondLevelVC>(nav->topViewController());
  if (!hours || !hours->m_table) return {false, "sd-clips: the hours page is not on screen"};
  const auto spans = listRows(*hours);
  if (spans.empty()) return {false, "sd-clips: the hours page lists no hour"};
  // The clip list shows beside the camera's live page: its stream keeps the relay tunnel up, which
  // the listing's addresses (and so the thumbnails) go through. It stops after the clip step.
  const std::string key = platform::stringValue(cloudEntry(run, "CAMERA"), "korvono");
  run.hub->camStartVideo(CameraHandler::kTypeCloud, key, std::nullopt);
  platform::ui::testing::Driver driver(run.window);
  const auto row = platform::ui::IndexPath::forRow(static_cast<int64_t>(spans.size()) - 1, hours->sectionList());
  if (!driver.selectRow(hours->m_table, row)) return {false, "sd-clips: " + driver.lastError()};
  auto clips = std::dynamic_pointer_cast<SDPlayback_ThirdLevelVC>(nav->topViewController());
  if (!clips) return {false, "sd-clips: the tap on " + spans.back() + " opened no clip list"};
  const bool settled = pageSettles(*clips);
  if (auto base = std::dynamic_pointer_cast<tessaraBaseNavigationController>(nav))
    platform::RunLoop::main().runUntil([&] { return !base->isTransitioning(); }, std::chrono::seconds(5));
  size_t drawn = 0;
  platform::RunLoop::main().runUntil([&] { return thumbnailsSettled(*clips, drawn); }, kClipDeadline);
  run.window->layoutIfNeeded();
  run.screen = run.window;
  if (!settled) return {false, "sd-clips: the clips of " + spans.back() + " did not come within 40 s"};
  const auto names = clips->clipNames().value_or(std::vector<std::string>{});
  if (names.empty()) return {false, "sd-clips: " + spans.back() + " shows no clip"};
  if (drawn != names.size())
    return {false, "sd-clips: " + std::to_string(drawn) + " of the " + std::to_string(names.size()) +
                       " thumbnails of " + spans.back() + " were drawn"};
  return shows("sd-clips: a tap on " + spans.back() + " opened SDPlayback_ThirdLevelVC with its " +
                   std::to_string(names.size()) + " clips, newest first, each with the snapshot fetched from " +
                   currentDeviceTitle + "'s card with the camera account: " + joined(names),
               {"SDPlayback_ThirdLevelVC"}, names);
}

// The tablet's newest clip of the clip list on screen, opened by a tap on its row.
StepOutcome clipFromListStep(AppRun& run, SDPlayback_ThirdLevelVC& clips) {
  const auto names = clips.clipNames().value_or(std::vector<std::string>{});
  if (names.empty() || !clips.m_table) return {false, "clip: the clip list shows no clip"};
  platform::ui::testing::Driver driver(run.window);
  auto nav = deviceNavigation(run);
  if (const std::string shown = waitForNoProgressDisplay(run, kClipDeadline); !shown.empty())
    return {false, "clip: a progress display stays over the clip list (" + shown + ")"};
  if (!driver.selectRow(clips.m_table, platform::ui::IndexPath::forRow(0, clips.sectionList())))
    return {false, "clip: " + driver.lastError() +
                       (run.hub->isShowProgressHUD() ? " (the hub counts a progress display)" : "")};
  auto page = std::dynamic_pointer_cast<SDPlayback_PlaybackVC>(nav->topViewController());
  if (!page) return {false, "clip: the tap on " + names.front() + " opened no player"};
  if (auto base = std::dynamic_pointer_cast<tessaraBaseNavigationController>(nav))
    platform::RunLoop::main().runUntil([&] { return !base->isTransitioning(); }, std::chrono::seconds(5));
  platform::RunLoop::main().runUntil([&] { return page->framesShown() >= 6 || page->failureShown(); }, kClipDeadline);
  run.window->layoutIfNeeded();
  run.screen = run.window;
  StepOutcome o;
  if (page->failureShown() || !page->currentFrame()) {
    o = {false, "clip: the clip " + names.front() + " did not play (" + page->errorDescription() + ")"};
  } else {
    const auto& f = *page->currentFrame();
    o = shows("clip: a tap on " + names.front() + " in the clip list opened " + page->className() + ", playing " +
                  currentDeviceTitle + "'s clip fetched through the relay tunnel: a decoded " +
                  std::to_string(f.width()) + "x" + std::to_string(f.height()) + " picture " +
                  tenths(page->currentFrameTime()) + " s into it",
              {page->className()});
  }
  // The player goes after its PNG; the chain goes with it (the next steps start from the list).
  run.afterScreen = [r = &run]() {
    popToList(*r);
    r->hub->camStopVideo(CameraHandler::kTypeCloud, platform::stringValue(cloudEntry(*r, "CAMERA"), "korvono"),
                         Value());
    platform::RunLoop::main().runUntilIdle();
  };
  return o;
}

// The demo camera's newest clip on its SD card, listed through the relay tunnel, in the player page
// of the idiom: the tablet's pushed on its chain, the phone's presented.
StepOutcome clipStep(AppRun& run) {
  if (run.tablet)
    if (auto clips = std::dynamic_pointer_cast<SDPlayback_ThirdLevelVC>(deviceNavigation(run)->topViewController()))
      return clipFromListStep(run, *clips);
  const Value camera = cloudEntry(run, "CAMERA");
  const std::string key = platform::stringValue(camera, "korvono");
  const std::string name = platform::stringValue(camera, "name");
  if (key.empty()) return {false, "clip: no cloud camera"};
  auto watcher = std::make_shared<CardWatcher>();
  run.hub->camSetDelegate(CameraHandler::kTypeCloud, key, watcher);
  // The camera's connection comes up through the tunnel as a live page starts it.
  run.hub->camStartVideo(CameraHandler::kTypeCloud, key, std::nullopt);
  std::string clipURL, clipName, path = "/";
  for (int level = 0; level < 3; ++level) {
    if (!listCard(run, key, path)) return {false, "clip: " + name + "'s SD card did not list " + path + " within 40 s"};
    // Down the tree to the folder just listed.
    Value node = run.hub->camGetConfigureInfo(key)["SDCARD_LIST"];
    std::string walked;
    for (int l = 0; l < level; ++l) {
      const Value* next = newest(node["folders"], "path");
      if (!next) return {false, "clip: " + name + "'s SD card has no recordings"};
      node = *next;
    }
    if (level < 2) {
      const Value* next = newest(node["folders"], "path");
      if (!next) return {false, "clip: " + name + "'s SD card has no recordings"};
      path += (path == "/" ? "" : "/") + platform::stringValue(*next, "path");
    } else {
      const Value* file = newest(node["files"], "Name");
      if (!file) return {false, "clip: " + name + "'s SD card has no clip in " + path};
      clipURL = platform::stringValue(*file, "URL");
      clipName = platform::stringValue(*file, "Name");
    }
  }
  run.hub->camStopVideo(CameraHandler::kTypeCloud, key, Value());
  Value device = camera;
  {
    const Value& peers = platform::settings("peers");
    device["password"] = platform::stringValue(peers["demo"]["camera"], "password");
  }
  currentDeviceTitle = name;
  clearDrawnPages(run);
  popToList(run);
  auto nav = deviceNavigation(run);
  std::shared_ptr<SDClipPlayerPage> page;
  if (run.tablet) {
    auto p = std::make_shared<SDPlayback_PlaybackVC>(device, clipName, clipURL);
    nav->pushViewController(p, false);
    page = p;
  } else {
    auto p = std::make_shared<tessaraAVPlayerViewController>(clipURL, device);
    nav->topViewController()->presentViewController(p, false);
    page = p;
  }
  // A few pictures in: the clip plays at its own pace.
  platform::RunLoop::main().runUntil([&] { return page->framesShown() >= 6 || page->failureShown(); }, kClipDeadline);
  run.window->layoutIfNeeded();
  run.screen = run.window;
  const std::string via = SDClipRequest::split(clipURL).host == "127.0.0.1" ? "the relay tunnel" : "the network";
  StepOutcome o;
  if (page->failureShown() || !page->currentFrame()) {
    o = {false, "clip: " + name + "'s clip " + clipName + " did not play (" + page->errorDescription() + ")"};
  } else {
    const auto& f = *page->currentFrame();
    o = shows("clip: " + page->className() + " plays " + name + "'s newest SD-card clip " + clipName +
                  ", fetched through " + via + ": a decoded " + std::to_string(f.width()) + "x" +
                  std::to_string(f.height()) + " picture " + tenths(page->currentFrameTime()) + " s into it",
              {page->className()});
  }
  // The page's draw for the PNG comes first; the page and the camera registration go afterwards,
  // in the next step (the tree keeps them until then).
  run.afterScreen = [r = &run, page, watcher, key]() {
    if (r->tablet) {
      deviceNavigation(*r)->popViewControllerAnimated(false);
    } else {
      page->dismissViewControllerAnimated(false);
    }
    r->hub->camRemoveDelegate(CameraHandler::kTypeCloud, key, watcher.get());
    platform::RunLoop::main().runUntilIdle();
  };
  return o;
}

// The application delegate takes the entry points from here on (it works on the running hub).
void installDelegate(AppRun& run) {
  if (tessaraLiteAppDelegate::sharedAppDelegate()) return;
  auto d = tessaraLiteAppDelegate::create();
  d->setWindow(run.window);
}

// What a person would notice changing: the pages on screen and the alerts.
std::string screenState(AppRun& run) {
  std::string state;
  for (const auto& p : platform::ui::layout::shownOn(*run.window).pages) state += p + " ";
  return state + std::to_string(Application::shared().visibleAlerts().size());
}

StepOutcome openURLStep(AppRun& run) {
  installDelegate(run);
  const std::string before = screenState(run);
  const bool handled = platform::ui::lifecycle::openURL(run.openURL, "");
  platform::RunLoop::main().runUntilIdle();
  run.window->layoutIfNeeded();
  run.screen = run.window;
  const auto& answers = Application::shared().openedURLs();
  StepOutcome o;
  o.unchanged = screenState(run) == before;
  o.line = std::string("open-url: ") + (handled ? "taken" : "refused") + ", " +
           (run.hub->isLaunched() ? "a launch is running" : "no launch running") +
           (pendingTessaraNo.empty() ? std::string() : ", waiting for device " + pendingTessaraNo) + ", " +
           std::to_string(answers.size()) + " answers to the caller, " + alertShown() +
           (o.unchanged ? ", the screen unchanged" : "");
  return o;
}

StepOutcome pushStep(AppRun& run) {
  installDelegate(run);
  platform::ui::lifecycle::deliverRemoteNotification(run.push);
  platform::RunLoop::main().runUntilIdle();
  run.window->layoutIfNeeded();
  run.screen = run.window;
  std::vector<std::string> texts;
  const auto& alerts = Application::shared().visibleAlerts();
  if (!alerts.empty())
    if (auto a = std::dynamic_pointer_cast<AlertView>(alerts.back()); a && !a->message().empty())
      texts.push_back(a->message());
  return shows("push: delivered, " + alertShown() +
                   (pendingTessaraNo.empty() ? std::string() : ", device " + pendingTessaraNo + " pending"),
               {}, texts);
}

// ---- local device list (a new user, no account yet) ----

constexpr auto kScanDeadline = std::chrono::seconds(30);
constexpr auto kJoinDeadline = std::chrono::seconds(30);

std::string demoCameraPassword() {
  const Value& peers = platform::settings("peers");
  if (!peers.is_object() || !peers.contains("demo") || !peers.at("demo").contains("camera")) return {};
  return platform::stringValue(peers.at("demo").at("camera"), "password");
}

std::shared_ptr<LocalDeviceListViewController> localList(AppRun& run) {
  auto tabs = run.hub->mainTabBarController();
  if (!tabs || tabs->viewControllers().empty()) return nullptr;
  return std::dynamic_pointer_cast<LocalDeviceListViewController>(tabs->viewControllers().front());
}

StepOutcome localCameras(AppRun& run) {
  // A phone as a new user has it: no account stored. The launch signs in with the account an
  // earlier step stored first; the sign-out follows its answer, as a person's would.
  run.startHub(false);
  waitForNoProgressDisplay(run, kScanDeadline);
  run.hub->signOutWithClearAccount(true);
  auto list = localList(run);
  if (!list) return {false, "local: the local device list is not the first tab"};
  // A progress display of the start covers the screen until it ends: a person waits for it.
  if (const std::string shown = waitForNoProgressDisplay(run, kScanDeadline); !shown.empty())
    return {false, "local: a progress display stays over the screen (" + shown + ")"};
  if (const std::string error = tapTab(run, 0); !error.empty()) return {false, "local: " + error};
  // The models shown come from the feature file the cloud serves: scan again once it is read.
  auto& tsi = run.hub->tsi();
  platform::RunLoop::main().runUntil([&] { return tsi->featureManager() && tsi->featureManager()->jsonFinishFlag(); },
                                     kFeatureFileDeadline);
  platform::RunLoop::main().runUntil([&] { return list->acceptsTaps(); }, kScanDeadline);
  if (const std::string error = tapListRefresh(run, *list); !error.empty()) return {false, "local: " + error};
  platform::RunLoop::main().runUntil([&] { return list->acceptsTaps(); }, kScanDeadline);
  if (!list->acceptsTaps()) return {false, "local: the scan of the home network did not answer within 30 s"};
  run.window->layoutIfNeeded();
  auto devices = run.hub->localDevice();
  if (!devices || devices->count() == 0) return {false, "local: no camera found on the home network"};
  std::string names;
  for (int64_t i = 0; i < static_cast<int64_t>(devices->count()); ++i) {
    const auto* r = devices->recordAt(i);
    if (!names.empty()) names += ", ";
    names += r->name().value_or("?") + (r->reg() ? " (registered)" : " (can be joined)");
  }
  std::vector<std::string> texts;
  for (int64_t i = 0; i < static_cast<int64_t>(devices->count()); ++i)
    texts.push_back(devices->recordAt(i)->name().value_or("?"));
  return shows("local: " + std::to_string(devices->count()) + " cameras on this network without an account: " + names,
               {"LocalDeviceListViewController"}, texts);
}

// A tap on the registered camera of the local list: its password in the list's alert, checked by
// the camera over the discovery protocol, then its live page streaming straight from the camera's
// address on this network. The list is on top again afterwards.
StepOutcome localLive(AppRun& run) {
  auto list = localList(run);
  if (!list) return {false, "local live: no local device list"};
  auto devices = run.hub->localDevice();
  int64_t row = -1;
  for (int64_t i = 0; devices && i < static_cast<int64_t>(devices->count()); ++i)
    if (devices->recordAt(i)->reg()) row = i;
  if (row < 0) return {false, "local live: no registered camera in the local list"};
  const std::string name = devices->recordAt(row)->name().value_or("?");
  platform::ui::testing::Driver driver(run.window);
  if (!driver.selectRow(list->listtableView(), platform::ui::IndexPath::forRow(row, 0)))
    return {false, "local live: the row of " + name + " took no tap (" + driver.lastError() + ")"};
  std::shared_ptr<LiveStreamPage> page;
  bool prompted = false;
  std::string failed;
  platform::RunLoop::main().runUntil(
      [&] {
        if (driver.hasAlert()) {
          std::shared_ptr<platform::ui::TextField> field;
          if (auto c = driver.topAlertController(); c && !c->textFields().empty()) field = c->textFields()[0];
          if (auto a = driver.topAlertView(); a && !field) field = a->textFieldAtIndex(0);
          if (field && !prompted) {
            // Its password is not kept on this phone: the list asks for it.
            prompted = true;
            driver.typeText(field, demoCameraPassword());
            if (!driver.answerAlert("UI_BTN_DONE")) failed = driver.lastError();
          } else if (driver.alertTag() == LocalDeviceListViewController::kTagRememberPassword) {
            // Keeping the password is asked once it was right; the run keeps nothing.
            driver.answerAlert("UI_BTN_NO");
          } else {
            failed = "\"" + driver.alertTitle() + ": " + driver.alertMessage() + "\"";
          }
        }
        page = livePage(run);
        return (page && page->framesShown() > 0) || !failed.empty();
      },
      kFrameDeadline);
  if (!failed.empty()) return {false, "local live: " + name + " answered " + failed};
  if (!page || page->framesShown() == 0) return {false, "local live: no frame of " + name + " within 40 s"};
  run.window->layoutIfNeeded();
  const std::string rates = panelRates(run, page);
  const std::string size = std::to_string(page->frameWidth()) + "x" + std::to_string(page->frameHeight());
  const int64_t connType = page->lastConnType();
  return shows("local live: the password of " + name + (prompted ? " typed and" : " kept on the phone,") +
                   " checked by the camera, " + page->className() + " with a decoded " + size + " frame " +
                   (connType == 1 ? "straight from the camera on this network" : "through a tunnel") + " (" +
                   std::to_string(page->framesShown()) + " frames)" + rates,
               {page->className()});
}

// The local list again, its live page closed as the back button would.
void backToLocalList(AppRun& run) {
  auto nav = run.hub->mainNavigationController();
  if (!nav || !std::dynamic_pointer_cast<LiveStreamPage>(nav->topViewController())) return;
  const size_t depth = nav->viewControllers().size();
  nav->popViewControllerAnimated(false);
  platform::RunLoop::main().runUntil([&] { return nav->viewControllers().size() < depth; }, std::chrono::seconds(5));
  // The page's own transition steps end.
  platform::RunLoop::main().runUntil([] { return false; }, std::chrono::seconds(1));
  run.window->layoutIfNeeded();
}

// ---- the setup wizard from the local list's add-camera ----
// The phone's camera looks at the out-of-box camera's sticker (home.json "camera_frames"): the code
// is read, the power-on page, the WPS question (no), the method list (Ethernet) and the guide's
// steps follow up to its last step.
StepOutcome qrSetupStep(AppRun& run) {
  backToLocalList(run);
  auto list = localList(run);
  if (!list) return {false, "qrsetup: no local device list"};
  auto devices = run.hub->localDevice();
  const int64_t addRow = devices ? static_cast<int64_t>(devices->count()) : 0;
  platform::ui::testing::Driver driver(run.window);
  if (!driver.selectRow(list->listtableView(), platform::ui::IndexPath::forRow(addRow, 0)))
    return {false, "qrsetup: the add-camera row took no tap (" + driver.lastError() + ")"};
  const GuideReached r = walkFromCodeToGuide(run);
  if (!r.error.empty()) return {false, "qrsetup: " + r.error};
  // "ready" on this page scans for the camera the code names (its MAC): the steps after this one.
  return shows("qrsetup: the sticker's code read by the phone's camera (model " + r.code.modelName + ", MAC " +
                   r.code.macAddr +
                   "), after the power-on page, the WPS question and the method list: the Ethernet "
                   "guide's last step, " +
                   std::to_string(r.steps + 1) + " of " + std::to_string(r.guide->dataArray().size()) + ", with ready",
               {"QIGViewController"});
}

// Leaves the setup wizard when a step before left it open.
void leaveWizard(AppRun& run) {
  if (!run.hub->isInSetupFlow()) return;
  auto nav = run.hub->mainNavigationController();
  auto tabs = run.hub->mainTabBarController();
  run.hub->setIsInSetupFlow(false);
  run.hub->clearCurrentSetupDev();
  if (nav && tabs) nav->popToViewController(tabs, false);
  platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(500));
  run.window->layoutIfNeeded();
}

StepOutcome joinFromList(AppRun& run) {
  leaveWizard(run);
  backToLocalList(run);
  auto list = localList(run);
  if (!list) return {false, "join: no local device list"};
  platform::ui::testing::Driver driver(run.window);
  auto join = driver.findByTestId("join-button", list->listtableView());
  if (!join || !driver.tap(join)) return {false, "join: no join button in the list (" + driver.lastError() + ")"};
  auto nav = run.hub->mainNavigationController();
  std::shared_ptr<TessaraPasswordViewController> page;
  platform::RunLoop::main().runUntil(
      [&] {
        return (page = std::dynamic_pointer_cast<TessaraPasswordViewController>(nav->topViewController())) != nullptr;
      },
      std::chrono::seconds(5));
  if (!page) return {false, "join: the password page did not open"};
  run.window->layoutIfNeeded();
  driver.typeText(page->passwordField(), demoCameraPassword());
  if (!driver.tapBarButton(page->navigationItem().rightBarButtonItem()))
    return {false, "join: the join button stayed off (" + driver.lastError() + ")"};
  platform::RunLoop::main().runUntil([&] { return nav->presentedViewController() != nullptr || driver.hasAlert(); },
                                     kJoinDeadline);
  run.window->layoutIfNeeded();
  if (driver.hasAlert()) return {false, "join: " + driver.alertTitle() + " (" + driver.alertMessage() + ")"};
  auto flow = nav->presentedViewController();
  if (!flow) return {false, "join: the camera did not answer the password check within 30 s"};
  const std::string name = flow->className();
  // The page transitions end (their pending steps hold the pages); the flow stays on screen.
  platform::RunLoop::main().runUntil([] { return false; }, std::chrono::seconds(1));
  run.window->layoutIfNeeded();
  auto flowNav = std::dynamic_pointer_cast<NavigationController>(flow);
  auto first = flowNav && !flowNav->viewControllers().empty() ? flowNav->viewControllers().front() : nullptr;
  if (first && first->className() == "newEnableTessaraViewController")
    return shows("join: the camera took its password, the sign-in flow opened on its sign-up page",
                 {"newEnableTessaraViewController"});
  return shows("join: the camera took its password, the sign-in flow (" + name + ") opened", {name});
}

StepOutcome tabletSplit(AppRun& run) {
  run.startHub(true);
  // The launch presents the sign-in flow; a user who only wants this network's cameras closes it.
  std::string closed;
  if (auto root = run.hub->mainRootController()) {
    auto split = root->splitViewController();
    auto presented = split ? split->presentedViewController() : nullptr;
    if (std::dynamic_pointer_cast<AccountFlowPage>(presented)) {
      split->dismissViewControllerAnimated(false);
      platform::RunLoop::main().runUntil([&] { return !split->presentedViewController(); }, std::chrono::seconds(5));
      closed = ", its sign-in flow closed";
    }
  }
  run.window->layoutIfNeeded();
  run.screen = run.window;
  return shows("tablet: the split view, the local device list column beside the logo page" + presentedOver(run) + " (" +
                   launched(run) + closed + ")",
               {"LocalDeviceListViewController"});
}

// ---- device lists: the list cell and the empty-list panel ----
// The account's devices as the lists draw them (one cell each), then the maker's other
// applications of the feature file the cloud served, their icons fetched from the content server.
StepOutcome deviceCells(AppRun& run) {
  const Value& home = run.home;
  const std::string content = "content." + platform::stringValue(home, "domain");
  DeviceListViewCell::setIconNetworkOptions(
      {{content + ":" + std::to_string(platform::intValue(home.value("content_port", Value(0)))) + ":" +
        platform::stringValue(home, "address")},
       platform::stringValue(home, "ca_file")});
  const double w = std::min(run.window->bounds().size.width, 3 * DeviceListViewCell::kButtonSide);
  auto p = page(run, platform::localizedString("REMOTE_DEVICES_LIST_TITLE_ROW"), w);
  const double h = isPad() ? 87 : 76;
  double y = 64;
  for (const auto& d : run.devices) {
    auto cell = DeviceListViewCell::loadFromLayout();
    cell->setFrame({0, y, w, h});
    cell->primaryLabel->setText(platform::stringValue(d, "name"));
    cell->detailLabel->setText(platform::stringValue(d, "model") + " · " + platform::stringValue(d, "no"));
    const std::string group = platform::stringValue(d, "group");
    cell->coverImageView->setImage(deviceGroupImage(group == "recorder" ? "NVR"
                                                    : group == "router" ? "ROUTER"
                                                                        : "CAMERA"));
    cell->statusIamgeView->setImage(Image::named("remote_icon"));
    p->addSubview(cell);
    y += h;
  }
  // The feature file is read again by each new hub: wait for its application list, bounded.
  platform::RunLoop::main().runUntil(
      [&] { return run.hub->dicAppList().is_object() && !run.hub->dicAppList().empty(); }, kFeatureFileDeadline);
  std::vector<std::string> names;
  if (run.hub->dicAppList().is_object())
    for (auto it = run.hub->dicAppList().begin(); it != run.hub->dicAppList().end(); ++it) names.push_back(it.key());
  std::vector<std::shared_ptr<AsyncImageView>> icons;
  for (int64_t row = 0; row * DeviceListViewCell::kAppsPerRow < static_cast<int64_t>(names.size()); ++row) {
    auto cell = DeviceListViewCell::loadFromLayout();
    cell->setFrame({0, y, w, DeviceListViewCell::kButtonSide});
    cell->setClipsToBounds(true);
    cell->updateAppsTableCell(names, row);
    for (auto& v : cell->contentView()->subviews())
      if (auto icon = std::dynamic_pointer_cast<AsyncImageView>(v->viewWithTag(DeviceListViewCell::kAppIconTag)))
        icons.push_back(icon);
    p->addSubview(cell);
    y += DeviceListViewCell::kButtonSide;
  }
  const bool drawn = platform::RunLoop::main().runUntil(
      [&] {
        for (auto& i : icons)
          if (i->isLoading()) return false;
        return true;
      },
      std::chrono::seconds(20));
  size_t loaded = 0;
  for (auto& i : icons) loaded += i->subviews().empty() ? 0 : 1;
  // The screen is the cells' column, as tall as they are.
  p->setFrame({0, 0, w, y});
  run.window->layoutIfNeeded();
  run.screen = p;
  std::vector<std::string> texts;
  for (const auto& d : run.devices) texts.push_back(platform::stringValue(d, "name"));
  for (const auto& n : names) texts.push_back(n);
  return shows("devices: " + std::to_string(run.devices.size()) + " device rows, " + std::to_string(names.size()) +
                   " other applications (" + std::to_string(loaded) + " icons from the content server" +
                   (drawn ? "" : ", some still loading") + "), none installed: each opens its introduction page",
               {}, texts);
}

StepOutcome emptyListPanel(AppRun& run) {
  auto p = page(run, platform::localizedString("LOCAL_CAMERAS_LIST_TITLE_ROW"), 320);
  auto panel = AddLocalCameraView::initWithOnAddCameraClickHandler({});
  const double w = std::min(run.window->bounds().size.width, 320.0);
  auto f = panel->frame();
  f.origin = {(w - f.width()) / 2, 104};
  panel->setFrame(f);
  panel->updateToNoDevice(true);
  // The run's machine has no Wi-Fi: the panel asks for it.
  panel->showSwitchToWifiPrompt(true);
  p->addSubview(panel);
  // The screen is the list's column.
  p->setFrame({0, 0, w, std::min(run.window->bounds().size.height, 568.0)});
  run.window->layoutIfNeeded();
  run.screen = p;
  return shows("empty local list: the no-device text, the Wi-Fi prompt and the add-camera button", {},
               {platform::localizedString("LOCAL_CAMERAS_LIST_TITLE_ROW")});
}
// ---- end of device lists ----

// ---- the application menu and its pages (phone) ----

struct MenuSignIn : TessaraAccountDelegate {
  std::vector<uint64_t> events;
  void onTessaraAccountDidReceiveData(const TessaraAccountResponseData& d) override { events.push_back(d.event); }
};

std::shared_ptr<SettingTableViewController> appMenu(AppRun& run) {
  return std::dynamic_pointer_cast<SettingTableViewController>(run.hub->settingTableViewController());
}

// The page a menu row put above the menu (its transition ended).
std::shared_ptr<ViewController> openMenuRow(AppRun& run, const std::string& key) {
  auto menu = appMenu(run);
  auto nav = run.hub->mainNavigationController();
  if (!menu || !nav) return nullptr;
  nav->popToViewController(menu, false);
  platform::RunLoop::main().runUntilIdle();
  const auto& keys = menu->rowKeys();
  auto it = std::find(keys.begin(), keys.end(), key);
  if (it == keys.end()) return nullptr;
  platform::ui::testing::Driver driver(run.window);
  if (!driver.selectRow(menu->settingTable(), IndexPath::forRow(it - keys.begin(), 0))) return nullptr;
  platform::RunLoop::main().runUntil([] { return false; }, std::chrono::seconds(1));
  run.window->layoutIfNeeded();
  auto top = nav->topViewController();
  return top == menu ? nullptr : top;
}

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
  auto answers = std::make_shared<MenuSignIn>();
  run.hub->signInToTessaraByAccount(demoSetting("account"), demoSetting("password"), answers);
  platform::RunLoop::main().runUntil([&] { return !answers->events.empty(); }, kSignInDeadline);
  run.hub->forceCloseProgressHUD();
  if (!run.hub->isSignIn()) return "the demo account did not sign in within 30 s";
  auto tabs = run.hub->mainTabBarController();
  if (!tabs) return "the phone's tabs are not on screen";
  tabs->switchViewControllerWithNewData(true, true);
  platform::RunLoop::main().runUntilIdle();
  if (const std::string error = tapTab(run, 1); !error.empty()) return error;
  auto list = cloudList(run);
  if (!list) return "the cloud list is not in the cloud tab";
  run.window->layoutIfNeeded();
  platform::ui::testing::Driver driver(run.window);
  if (!driver.tap(list->settingButton())) return driver.lastError();
  platform::RunLoop::main().runUntil([] { return false; }, std::chrono::seconds(1));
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
    modes->switchViewControllerWithServiceMode(3, false);
  }
  return false;
}

// The menu's profile row: the page opens with the cloud's answer, above the menu (phone) or in
// the detail pane beside it (tablet).
std::shared_ptr<MyProfileViewController> openProfile(AppRun& run) {
  auto menu = appMenu(run);
  auto nav = deviceNavigation(run);
  if (!menu || !nav) return nullptr;
  if (!run.tablet) nav->popToViewController(menu, false);
  platform::RunLoop::main().runUntilIdle();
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
  platform::RunLoop::main().runUntil([] { return false; }, std::chrono::seconds(1));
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

StepOutcome profileStep(AppRun& run) {
  auto page = openProfile(run);
  if (!page) return {false, "profile: the profile row opened no profile page"};
  return profileOutcome("profile", page, "the profile page of");
}

// The first name the run saves at the cloud from the profile's settings page.
constexpr const char* kSavedFirstName = "Robin";

std::shared_ptr<MyProfileViewController> shownProfile(AppRun& run) {
  auto nav = deviceNavigation(run);
  return nav ? std::dynamic_pointer_cast<MyProfileViewController>(nav->topViewController()) : nullptr;
}

// The profile page's settings row: the settings page, its first name retyped, Apply offered.
StepOutcome profileSettingsStep(AppRun& run) {
  auto profile = shownProfile(run);
  if (!profile) profile = openProfile(run);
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
  platform::RunLoop::main().runUntil([] { return false; }, std::chrono::seconds(1));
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
  platform::RunLoop::main().runUntil([] { return false; }, std::chrono::seconds(1));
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
  auto profile = shownProfile(run);
  if (!profile) profile = openProfile(run);
  if (!profile) return {false, "profile password: no profile page to start from"};
  platform::ui::testing::Driver driver(run.window);
  if (!driver.selectRow(profile->tableView(), IndexPath::forRow(2, 0)))
    return {false, "profile password: the password row: " + driver.lastError()};
  platform::RunLoop::main().runUntil([] { return false; }, std::chrono::seconds(1));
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

// The tablet signed in with the demo account, the master column switched to the application menu.
std::string uncoverTabletMenu(AppRun& run) {
  run.startHub(true);
  enableWebPages(run);
  waitForFeatureFile(run);
  auto root = run.hub->mainRootController();
  auto split = root ? root->splitViewController() : nullptr;
  if (!split) return "the tablet's split view is not on screen";
  auto closeFlow = [&] {
    if (!std::dynamic_pointer_cast<AccountFlowPage>(split->presentedViewController())) return;
    split->dismissViewControllerAnimated(false);
    platform::RunLoop::main().runUntil([&] { return !split->presentedViewController(); }, std::chrono::seconds(5));
  };
  closeFlow();
  auto answers = std::make_shared<MenuSignIn>();
  run.hub->signInToTessaraByAccount(demoSetting("account"), demoSetting("password"), answers);
  platform::RunLoop::main().runUntil([&] { return !answers->events.empty(); }, kSignInDeadline);
  run.hub->forceCloseProgressHUD();
  if (!run.hub->isSignIn()) return "the demo account did not sign in within 30 s";
  closeFlow();
  auto master = std::dynamic_pointer_cast<ServiceControllerPage>(split->serviceNavController());
  if (!master) return "the master column is not on screen";
  master->switchViewControllerWithServiceMode(3, false);
  platform::RunLoop::main().runUntil([] { return false; }, std::chrono::seconds(1));
  run.window->layoutIfNeeded();
  auto menu = appMenu(run);
  if (!menu || split->serviceNavController()->topViewController() != menu)
    return "the master column did not show the application menu";
  return {};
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
  return shows("push switches: one switch per cloud camera, " + std::to_string(cams.size()) + " in all; on screen: " + rows, {"SettingPushNotificationViewController"}, names);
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
  platform::RunLoop::main().runUntil([] { return false; }, std::chrono::seconds(1));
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
  platform::RunLoop::main().runUntil([] { return false; }, std::chrono::seconds(2));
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
  master->switchViewControllerWithServiceMode(2, false);
  auto list = std::dynamic_pointer_cast<DeviceListViewController>(master->remoteDeviceListVC());
  // The lists slide past each other first.
  platform::RunLoop::main().runUntil([&] { return list && master->topViewController() == list; },
                                     std::chrono::seconds(10));
  run.window->layoutIfNeeded();
  platform::ui::testing::Driver driver(run.window);
  if (!list || !driver.tap(list->settingButton()))
    return {false, "other apps: the cloud list's settings button: " + driver.lastError()};
  platform::RunLoop::main().runUntil([] { return false; }, std::chrono::seconds(1));
  run.window->layoutIfNeeded();
  auto menu = appMenu(run);
  if (!menu || master->topViewController() != menu) return {false, "other apps: the menu is not in the master column"};
  const auto& keys = menu->rowKeys();
  auto row = std::find(keys.begin(), keys.end(), SettingTableViewController::kApps);
  if (row == keys.end()) return {false, "other apps: the menu has no applications row"};
  if (!driver.selectRow(menu->settingTable(), IndexPath::forRow(row - keys.begin(), 0)))
    return {false, "other apps: the applications row: " + driver.lastError()};
  platform::RunLoop::main().runUntil([] { return false; }, std::chrono::seconds(1));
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
  run.window->layoutIfNeeded();
  run.screen = run.window;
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
  return shows("other apps: the tablet menu's applications row: a grid of " + std::to_string(grid->buttons().size()) +
                   " buttons (" + names + "), " + std::to_string(icons) + " icons from the content server, " +
                   (installed == 0 ? std::string("none installed (crossed out)")
                                   : std::to_string(installed) + " installed"),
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
  run.window->layoutIfNeeded();
  run.screen = run.window;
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
  platform::RunLoop::main().runUntil([] { return false; }, std::chrono::seconds(1));
  run.window->layoutIfNeeded();
  if (run.hub->isSignIn()) return {false, "sign-out: the account is still signed in"};
  auto tabs = run.hub->mainTabBarController();
  auto shown = driver.visibleViewController();
  if (!tabs || tabs->selectedIndex() != 1 || !shown || shown->className() != "tessaraSignInViewController")
    return {false, "sign-out: the cloud tab does not show the sign-in page"};
  return shows("sign-out: signed out from the settings page, the cloud tab shows the sign-in page again" + again,
               {"tessaraSignInViewController"});
}

// ---- a camera's settings (phone: from its device menu; tablet: from the cloud list's page bar) ----

constexpr auto kSettingsDeadline = std::chrono::seconds(40);

// Keeps the camera's connection open while its settings are read, as a live page under the menu does.
struct SettingsViewer : CameraDelegate {
  void onCameraDidReceiveData(const CameraResponseData&) override {}
};

std::shared_ptr<IPCamSetting> settingsPage(AppRun& run) {
  return std::dynamic_pointer_cast<IPCamSetting>(deviceNavigation(run)->topViewController());
}

// The sections the settings page shows, by their header titles (untitled ones left out).
std::string sectionTitles(IPCamSetting& page, std::vector<std::string>& texts) {
  std::string out;
  const int64_t n = page.table()->numberOfSections();
  for (int64_t i = 0; i < n; ++i) {
    std::string t = page.titleForHeaderInSection(*page.table(), i).value_or("");
    // Tablet headers are views of their own: their label holds the title.
    if (auto header = t.empty() ? page.viewForHeaderInSection(*page.table(), i) : nullptr)
      for (const auto& v : header->subviews())
        if (auto l = std::dynamic_pointer_cast<Label>(v); l && t.empty()) t = l->text();
    if (t.empty()) continue;
    out += (out.empty() ? "" : ", ") + t;
    if (texts.size() < 2) texts.push_back(t);
  }
  return out;
}

bool settingsRead(IPCamSetting& page) {
  return page.sectionOf("IPCAMSETVC_TITLE_SECTION_TIMEZONE") >= 0;
}

StepOutcome cameraSettingsStep(AppRun& run) {
  const Value camera = cloudEntry(run, "CAMERA");
  const std::string key = platform::stringValue(camera, "korvono");
  if (key.empty()) return {false, "camera settings: no camera in the hub's cloud list"};
  const std::string name = platform::stringValue(camera, "name");
  testing::Driver driver(run.window);
  auto& loop = platform::RunLoop::main();
  if (run.tablet) {
    // The camera's row opens its live page, whose page bar (the cloud list's) leads to the settings.
    auto list = cloudList(run);
    if (!list) return {false, "camera settings: the cloud device list is not on screen"};
    clearDrawnPages(run);
    const auto container = list->devicesArray();
    int64_t row = -1;
    for (size_t i = 0; container && i < container->count(); ++i)
      if (const Value* d = container->dictionaryAt(static_cast<int64_t>(i));
          d && platform::stringValue(*d, "korvono") == key)
        row = static_cast<int64_t>(i);
    if (row < 0) return {false, "camera settings: " + name + " is not in the cloud list"};
    // The live step chose this camera already: a tap on the chosen row is ignored, so the choice
    // is left first (as a person would by going back to the logo page).
    run.hub->setCurrRemoteDeviceMac(std::nullopt);
    list->listtableView()->deselectRowAtIndexPath(IndexPath::forRow(row, 0), false);
    if (!driver.selectRow(list->listtableView(), IndexPath::forRow(row, 0)))
      return {false, "camera settings: the camera's row: " + driver.lastError()};
    std::optional<LiveFacts> live;
    loop.runUntil(
        [&] {
          live = liveFacts(run);
          return live && live->frames > 0;
        },
        kFrameDeadline);
    if (!live) return {false, "camera settings: the tap on " + name + " opened no live page"};
    run.window->layoutIfNeeded();
    std::shared_ptr<View> button;
    loop.runUntil(
        [&] {
          run.window->layoutIfNeeded();
          button = driver.findByTestId("page-bar-" + std::to_string(IPCamSetting::kPage));
          return button && button->isUserInteractionEnabled() &&
                 (!std::dynamic_pointer_cast<Control>(button) ||
                  std::dynamic_pointer_cast<Control>(button)->isEnabled());
        },
        kSettingsDeadline);
    if (!button) return {false, "camera settings: the live page shows no page bar"};
    if (!driver.tap(button)) return {false, "camera settings: the page bar's settings button: " + driver.lastError()};
    loop.runUntil([] { return false; }, std::chrono::milliseconds(500));
  } else {
    // The camera's connection as its live page leaves it, then the menu's settings button.
    auto viewer = std::make_shared<SettingsViewer>();
    run.hub->camSetDelegate(CameraHandler::kTypeCloud, key, viewer);
    run.hub->camStartVideo(CameraHandler::kTypeCloud, key, std::nullopt);
    loop.runUntil(
        [&] {
          const Value c = run.hub->camGetConfigureInfo(key);
          return c.is_object() && c.contains("DATETIME");
        },
        kSettingsDeadline);
    run.hub->camStopVideo(CameraHandler::kTypeCloud, key, Value());
    auto menu = openDevicePage<DeviceMenuViewController>(
        run, "DeviceMenuViewController",
        Value{{"tessaraDevice", camera}, {"connectType", 0}, {"isLocalDevice", false}});
    if (!menu) return {false, "camera settings: the device menu is not registered"};
    std::shared_ptr<Button> settings;
    for (auto& b : driver.findAllOf<Button>(menu->view()))
      if (b->tag() == 2) settings = b;
    if (!settings || !driver.tap(settings))
      return {false, "camera settings: the menu's settings button: " + driver.lastError()};
    loop.runUntil([] { return false; }, std::chrono::milliseconds(500));
    run.hub->camRemoveDelegate(CameraHandler::kTypeCloud, key, viewer.get());
  }
  auto page = settingsPage(run);
  if (!page) return {false, "camera settings: " + alertShown() + ", no settings page"};
  loop.runUntil([&] { return settingsRead(*page); }, kSettingsDeadline);
  run.hub->forceCloseProgressHUD();
  loop.runUntil([] { return false; }, std::chrono::milliseconds(500));
  run.window->layoutIfNeeded();
  run.screen = run.window;
  if (!settingsRead(*page))
    return {false, "camera settings: " + name + "'s settings were not read within 40 s, " + alertShown()};
  std::vector<std::string> texts;
  const std::string sections = sectionTitles(*page, texts);
  return shows("camera settings: " + name + "'s settings page" +
                   (run.tablet ? " from the live page's page bar" : " from its device menu") + ", sections " + sections,
               {"IPCamSetting"}, texts);
}

StepOutcome timeZoneStep(AppRun& run) {
  auto page = settingsPage(run);
  if (!page) return {false, "time zone: the camera settings page is not on screen"};
  const int64_t section = page->sectionOf("IPCAMSETVC_TITLE_SECTION_TIMEZONE");
  if (section < 0) return {false, "time zone: the settings page has no time zone row"};
  testing::Driver driver(run.window);
  page->table()->scrollToRowAtIndexPath(IndexPath::forRow(0, section), TableViewScrollPosition::Top, false);
  run.window->layoutIfNeeded();
  if (!driver.selectRow(page->table(), IndexPath::forRow(0, section)))
    return {false, "time zone: " + driver.lastError()};
  platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(800));
  run.window->layoutIfNeeded();
  run.screen = run.window;
  auto zones = std::dynamic_pointer_cast<TimeZoneViewController>(deviceNavigation(run)->topViewController());
  if (!zones) return {false, "time zone: the time zone row opened no time zone page, " + alertShown()};
  const Value current = zones->findTimeZoneDictionarywithIndex(page->camSettingData().timeZone_index, true);
  run.window->layoutIfNeeded();
  const std::string where = platform::stringValue(current, "Country");
  const std::string label = platform::stringValue(current, "TimeZone");
  return shows("time zone: the camera's time zone page, " + std::to_string(zones->zones().size()) +
                   " zone groups, the camera on " + (where.empty() ? "?" : where) + " (" + label + ") checked",
               {"TimeZoneViewController"},
               where.empty() ? std::vector<std::string>{} : std::vector<std::string>{where});
}

// The settings page under whatever the settings steps pushed over it.
std::shared_ptr<IPCamSetting> settingsPageBelow(AppRun& run) {
  for (const auto& vc : deviceNavigation(run)->viewControllers())
    if (auto page = std::dynamic_pointer_cast<IPCamSetting>(vc)) return page;
  return nullptr;
}

StepOutcome temperatureStep(AppRun& run) {
  auto page = settingsPageBelow(run);
  if (!page) return {false, "temperature: the camera settings page is not open"};
  deviceNavigation(run)->popToViewController(page, false);
  const int64_t section = page->sectionOf("IPCAMSETVC_TITLE_SECTION_EVENT_TRIGGER_TEMPERATURE");
  if (section < 0) return {false, "temperature: the settings page has no temperature row"};
  testing::Driver driver(run.window);
  page->table()->scrollToRowAtIndexPath(IndexPath::forRow(0, section), TableViewScrollPosition::Top, false);
  run.window->layoutIfNeeded();
  if (!driver.selectRow(page->table(), IndexPath::forRow(0, section)))
    return {false, "temperature: " + driver.lastError()};
  platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(800));
  auto td = std::dynamic_pointer_cast<IPCamSetting_TDRootVC>(deviceNavigation(run)->topViewController());
  if (!td) return {false, "temperature: the row opened no temperature page, " + alertShown()};
  // Detection switched on (not applied): the range row and its note appear with the Apply panel.
  if (!td->enableSwitch()->isOn() && !driver.toggleSwitch(td->enableSwitch()))
    return {false, "temperature: the switch: " + driver.lastError()};
  platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(800));
  run.window->layoutIfNeeded();
  run.screen = run.window;
  return shows(
      "temperature: the camera's temperature detection page, switched on: the range row and its note, "
      "Apply and Cancel offered",
      {"IPCamSetting_TDRootVC"}, {platform::localizedString("temperature_range_title")});
}

StepOutcome temperatureRangeStep(AppRun& run) {
  auto td = std::dynamic_pointer_cast<IPCamSetting_TDRootVC>(deviceNavigation(run)->topViewController());
  if (!td || td->sectionTDSetting() < 0) return {false, "temperature range: the temperature page shows no range row"};
  testing::Driver driver(run.window);
  if (!driver.selectRow(td->table(), IndexPath::forRow(0, td->sectionTDSetting())))
    return {false, "temperature range: " + driver.lastError()};
  platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(800));
  auto range = std::dynamic_pointer_cast<IPCamSetting_TDSetRange>(deviceNavigation(run)->topViewController());
  if (!range) return {false, "temperature range: the range row opened no range page, " + alertShown()};
  const std::string before = range->btLower()->currentTitle() + "-" + range->btUpper()->currentTitle();
  if (!driver.tap(range->btFahrenheit())) return {false, "temperature range: the unit: " + driver.lastError()};
  platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(300));
  run.window->layoutIfNeeded();
  run.screen = run.window;
  const std::string after = range->btLower()->currentTitle() + "-" + range->btUpper()->currentTitle();
  return shows("temperature range: the limits " + before + " shown in Fahrenheit as " + after,
               {"IPCamSetting_TDSetRange"}, {range->btLower()->currentTitle()});
}

// ---- the camera's motion area and sound level, from its settings page ----

// Back on the settings page (a page above it left without applying), or none.
std::shared_ptr<IPCamSetting> backToSettings(AppRun& run) {
  auto nav = deviceNavigation(run);
  for (const auto& vc : nav->viewControllers())
    if (auto page = std::dynamic_pointer_cast<IPCamSetting>(vc)) {
      nav->popToViewController(page, false);
      platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(500));
      run.window->layoutIfNeeded();
      return page;
    }
  return nullptr;
}

template <class Page>
std::shared_ptr<Page> waitForTop(AppRun& run, std::chrono::milliseconds deadline) {
  std::shared_ptr<Page> page;
  platform::RunLoop::main().runUntil(
      [&] { return (page = std::dynamic_pointer_cast<Page>(deviceNavigation(run)->topViewController())) != nullptr; },
      deadline);
  return page;
}

StepOutcome activeAreaStep(AppRun& run) {
  auto page = backToSettings(run);
  if (!page) return {false, "active area: the camera settings page is not on screen"};
  const int64_t section = page->sectionOf("IPCAMSETVC_TITLE_SECTION_EVENT_TRIGGER_MD");
  if (section < 0) return {false, "active area: the settings page has no motion row"};
  testing::Driver driver(run.window);
  page->table()->scrollToRowAtIndexPath(IndexPath::forRow(0, section), TableViewScrollPosition::Top, false);
  run.window->layoutIfNeeded();
  // The row asks the camera for a snapshot first; the motion page opens over it when it came.
  if (!driver.selectRow(page->table(), IndexPath::forRow(0, section)))
    return {false, "active area: " + driver.lastError()};
  auto md = waitForTop<IPCamSetting_MDRootVC>(run, kSettingsDeadline);
  if (!md) return {false, "active area: the motion row opened no motion page, " + alertShown()};
  // The page reads the camera's motion settings under a progress display: a person waits for it.
  if (const std::string shown = waitForNoProgressDisplay(run, kSettingsDeadline); !shown.empty())
    return {false, "active area: a progress display stays over the motion page (" + shown + ")"};
  if (!md->modifiedData().MD_status && !driver.toggleSwitch(md->enableSwitch()))
    return {false, "active area: the motion switch: " + driver.lastError()};
  run.window->layoutIfNeeded();
  if (!driver.selectRow(md->table(), IndexPath::forRow(0, 1))) return {false, "active area: " + driver.lastError()};
  auto area = waitForTop<IPCamSetting_MDActiveArea>(run, std::chrono::seconds(5));
  if (!area) return {false, "active area: the area row opened no area page, " + alertShown()};
  // Once the page has slid in, a person marks the middle column: three cells.
  platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(800));
  run.window->layoutIfNeeded();
  auto grid = area->mdView();
  for (size_t i : {7u, 12u, 17u})
    if (i < grid->cells().size() &&
        !driver.tap(grid, Point{grid->cells()[i]->frame().midX(), grid->cells()[i]->frame().midY()}))
      return {false, "active area: the grid's cell " + std::to_string(i) + ": " + driver.lastError()};
  platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(500));
  run.window->layoutIfNeeded();
  run.screen = run.window;
  const auto image = area->imageView()->image();
  if (!image) return {false, "active area: no snapshot under the grid"};
  size_t on = 0;
  for (const auto& v : grid->getMDAllValues()) on += v == "1";
  return shows("active area: the demo camera's motion area over its live snapshot (" +
                   std::to_string(static_cast<int>(image->size().width)) + "x" +
                   std::to_string(static_cast<int>(image->size().height)) + "), a 5x5 grid with " + std::to_string(on) +
                   " cells on, sensitivity " + area->percentageLabel()->text(),
               {"IPCamSetting_MDActiveArea"}, {area->percentageLabel()->text()});
}

StepOutcome soundLevelStep(AppRun& run) {
  auto page = backToSettings(run);
  if (!page) return {false, "sound level: the camera settings page is not on screen"};
  const int64_t section = page->sectionOf("IPCAMSETVC_TITLE_SECTION_EVENT_TRIGGER_SD");
  if (section < 0) return {false, "sound level: the settings page has no sound row"};
  testing::Driver driver(run.window);
  page->table()->scrollToRowAtIndexPath(IndexPath::forRow(0, section), TableViewScrollPosition::Top, false);
  run.window->layoutIfNeeded();
  if (!driver.selectRow(page->table(), IndexPath::forRow(0, section)))
    return {false, "sound level: " + driver.lastError()};
  auto sd = waitForTop<IPCamSetting_SDRootVC>(run, std::chrono::seconds(5));
  if (!sd) return {false, "sound level: the sound row opened no sound page, " + alertShown()};
  if (!sd->modifiedData().SD_status) sd->EnableChange();
  run.window->layoutIfNeeded();
  if (!driver.selectRow(sd->table(), IndexPath::forRow(0, 1))) return {false, "sound level: " + driver.lastError()};
  auto level = waitForTop<IPCamSetting_SDThredsholdVC>(run, std::chrono::seconds(5));
  if (!level) return {false, "sound level: the level row opened no level page, " + alertShown()};
  // The camera's level stream fills the chart.
  auto count = [&] {
    size_t n = 0;
    for (int64_t v : level->chart()->samples()) n += v > 0;
    return n;
  };
  platform::RunLoop::main().runUntil([&] { return count() >= 20; }, kSettingsDeadline);
  run.window->layoutIfNeeded();
  run.screen = run.window;
  size_t above = 0;
  for (int64_t v : level->chart()->samples()) above += v > level->currentLevel();
  if (count() == 0) return {false, "sound level: no level came from the camera's stream"};
  return shows("sound level: the chart of the demo camera's live sound level, " + std::to_string(count()) +
                   " reports, " + std::to_string(above) + " above the level " + std::to_string(level->currentLevel()) +
                   " (red), the others green",
               {"IPCamSetting_SDThredsholdVC"}, {platform::localizedString("detection_level_title")});
}

// ---- the phone's router pages, from the cloud list ----

std::shared_ptr<CloudGateViewController> routerPage(AppRun& run) {
  for (const auto& vc : deviceNavigation(run)->viewControllers())
    if (auto gate = std::dynamic_pointer_cast<CloudGateViewController>(vc)) return gate;
  return nullptr;
}

std::shared_ptr<LANInfo> lanPage(AppRun& run) {
  return std::dynamic_pointer_cast<LANInfo>(deviceNavigation(run)->topViewController());
}

StepOutcome routerWifiStep(AppRun& run) {
  auto gate = routerPage(run);
  if (!gate || !gate->pool()) return {false, "router Wi-Fi: the router page is not on screen"};
  testing::Driver driver(run.window);
  if (!driver.selectRow(gate->table(), IndexPath::forRow(gate->rowCount() - 1, 0)))
    return {false, "router Wi-Fi: " + driver.lastError()};
  platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(800));
  run.window->layoutIfNeeded();
  run.screen = run.window;
  auto lan = lanPage(run);
  if (!lan) return {false, "router Wi-Fi: the Wi-Fi row opened no Wi-Fi page, " + alertShown()};
  std::string bands;
  std::vector<std::string> texts;
  for (bool five : {false, true}) {
    auto field = lan->ssidField(five);
    auto sw = lan->bandSwitch(five);
    if (!field || !sw) continue;
    bands += std::string(bands.empty() ? "" : ", ") + (five ? "5 GHz \"" : "2.4 GHz \"") + field->text() + "\" " +
             (sw->isOn() ? "on" : "off") + (lan->canEditBand(five) ? "" : " (name grey)");
  }
  // The bands' section titles (the names sit in text fields).
  for (int64_t i = 0; i < lan->table()->numberOfSections(); ++i)
    if (auto t = lan->titleForHeaderInSection(*lan->table(), i); t && !t->empty()) texts.push_back(*t);
  const bool relay = gate->connectionType() == 3;
  return shows(
      "router Wi-Fi: the Wi-Fi page " + std::string(relay ? "over the relay" : "on this network") + ": " + bands,
      {"LANInfo"}, texts);
}

std::shared_ptr<EventNotificationView> notifyPage(AppRun& run) {
  for (const auto& vc : deviceNavigation(run)->viewControllers())
    if (auto page = std::dynamic_pointer_cast<EventNotificationView>(vc)) return page;
  return nullptr;
}

StepOutcome routerNotifyStep(AppRun& run) {
  auto gate = routerPage(run);
  if (!gate || !gate->pool()) return {false, "router notify: the router page is not on screen"};
  testing::Driver driver(run.window);
  auto nav = deviceNavigation(run);
  if (nav->topViewController() != gate) {
    if (!driver.tapBarButton(nav->topViewController()->navigationItem().leftBarButtonItem()))
      return {false, "router notify: Back: " + driver.lastError()};
    platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(800));
  }
  if (nav->topViewController() != gate) return {false, "router notify: Back did not return to the router page"};
  std::optional<int64_t> row;
  for (int64_t r = 0; r < gate->rowCount(); ++r)
    if (gate->rowTitle(r) == platform::localizedString("ROUTERDEVICEVC_EMAIL_NOTIFICATION")) row = r;
  if (!row) return {false, "router notify: the router page has no e-mail notification row"};
  if (!driver.selectRow(gate->table(), IndexPath::forRow(*row, 0)))
    return {false, "router notify: " + driver.lastError()};
  platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(800));
  run.window->layoutIfNeeded();
  run.screen = run.window;
  auto page = notifyPage(run);
  if (!page || nav->topViewController() != page)
    return {false, "router notify: the row opened no notification page, " + alertShown()};
  int on = 0;
  for (int64_t r = 0; r < 3; ++r) on += page->switchAt(r) && page->switchAt(r)->isOn() ? 1 : 0;
  return shows("router notify: the notification page, " + std::to_string(on) + " of 3 events mailed from " +
                   page->emailRowDetail(),
               {"EventNotificationView"}, {page->emailRowDetail()});
}

StepOutcome routerEmailStep(AppRun& run) {
  auto page = notifyPage(run);
  if (!page) return {false, "router e-mail: the notification page is not on screen"};
  testing::Driver driver(run.window);
  if (!driver.selectRow(page->table(), IndexPath::forRow(0, 1))) return {false, "router e-mail: " + driver.lastError()};
  platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(800));
  run.window->layoutIfNeeded();
  run.screen = run.window;
  auto email = std::dynamic_pointer_cast<EmailSettingView>(deviceNavigation(run)->topViewController());
  if (!email || !email->record()) return {false, "router e-mail: the row opened no e-mail page, " + alertShown()};
  const std::string service = email->record()->emailService.value_or("");
  return shows("router e-mail: the e-mail account page, provider " +
                   (service == "Other" ? std::string("of its own (server, port, account name)") : service) +
                   ", sender " + email->addressField()->text(),
               {"EmailSettingView"}, {service == "Other" ? std::string("SMTP") : service});
}

// ---- the router's clients (phone: list and client page; tablet: status and client page) ----

constexpr const char* kRunClientMac = "A4:5E:60:01:02:03";

// A tap on the laptop's row: its page with the names it looked up, from the router's visit log.
StepOutcome routerClientStep(AppRun& run) {
  auto list = std::dynamic_pointer_cast<ClientTableViewController>(deviceNavigation(run)->topViewController());
  if (!list) return {false, "router client: the client list is not on screen"};
  std::optional<IndexPath> at;
  for (int64_t r = 0; r < list->clientCount(0) && !at; ++r)
    if (platform::stringValue(*list->clientAt(0, r), "mac") == kRunClientMac) at = IndexPath::forRow(r, 0);
  if (!at) return {false, "router client: the laptop is not among the connected clients"};
  platform::ui::testing::Driver driver(run.window);
  if (!driver.selectRow(list->table(), *at)) return {false, "router client: the laptop's row: " + driver.lastError()};
  auto page = std::dynamic_pointer_cast<VisitedHistory>(deviceNavigation(run)->topViewController());
  if (!page) return {false, "router client: the row opened no client page"};
  if (!waitRouter([&] { return !page->records().empty() && !run.hub->isShowProgressHUD(); }))
    return {false, "router client: no visit history within 40 s"};
  settleRouterPage(run);
  return shows("router client: " + page->title() + " (" + kRunClientMac + "), " +
                   std::to_string(page->records().size()) + " visited names, first " +
                   platform::stringValue(page->records()[0], "dns") + ", and its Block button",
               {"VisitedHistory"}, {platform::localizedString("ROUTERDEVICEVC_CELL_BLOCK")});
}

std::shared_ptr<RouterStatusVC> statusPage(AppRun& run) {
  return std::dynamic_pointer_cast<RouterStatusVC>(deviceNavigation(run)->topViewController());
}

StepOutcome routerDeviceStep(AppRun& run) {
  auto status = statusPage(run);
  if (!status) return {false, "router device: the status page is not on screen"};
  int64_t row = -1;
  for (size_t i = 0; i < status->connectionList().size() && row < 0; ++i)
    if (platform::stringValue(status->connectionList()[i], "mac") == kRunClientMac) row = static_cast<int64_t>(i);
  if (row < 0) return {false, "router device: the laptop is not among the connected clients"};
  platform::ui::testing::Driver driver(run.window);
  if (!driver.selectRow(status->table(), IndexPath::forRow(row, 1)))
    return {false, "router device: the laptop's row: " + driver.lastError()};
  std::shared_ptr<RouterDeviceVC> page;
  if (!waitRouter([&] {
        page = std::dynamic_pointer_cast<RouterDeviceVC>(deviceNavigation(run)->topViewController());
        return page && !run.hub->isShowProgressHUD();
      }))
    return {false, "router device: the client page did not open within 40 s"};
  settleRouterPage(run);
  return shows("router device: " + platform::stringValue(page->client(), "host_name") + " (" + kRunClientMac + "), " +
                   std::to_string(page->records().size()) + " visited names and its Block row",
               {"RouterDeviceVC"}, {platform::localizedString("ROUTERDEVICEVC_CELL_BLOCK")});
}

// ---- the tablet's router settings: from the status page's page bar, then an apply ----

std::shared_ptr<RouterNewSettingVC> routerSettingsPage(AppRun& run) {
  return std::dynamic_pointer_cast<RouterNewSettingVC>(deviceNavigation(run)->topViewController());
}

StepOutcome routerSettingsApplyStep(AppRun& run) {
  auto page = routerSettingsPage(run);
  if (!page) return {false, "router apply: the router settings page is not on screen"};
  testing::Driver driver(run.window);
  if (!driver.toggleSwitch(page->bandSwitch(true)))
    return {false, "router apply: the 5 GHz switch: " + driver.lastError()};
  platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(800));
  if (!page->controlPanel() || !page->controlPanel()->isShow())
    return {false, "router apply: no Apply panel with the change"};
  if (!driver.tap(page->controlPanel()->buttons().back())) return {false, "router apply: Apply: " + driver.lastError()};
  platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(500));
  if (!driver.hasAlert() || !driver.answerAlert("UI_BTN_OK")) return {false, "router apply: no restart question"};
  platform::RunLoop::main().runUntil([&] { return run.hub->isCountDownProgressHUDShowing(); }, std::chrono::seconds(5));
  platform::RunLoop::main().runUntil([] { return false; }, std::chrono::seconds(2));
  run.window->layoutIfNeeded();
  run.screen = run.window;
  if (!run.hub->isCountDownProgressHUDShowing())
    return {false, "router apply: no restart count-down, " + alertShown()};
  return shows(
      "router apply: 5 GHz switched off on the settings page, Apply: the router takes the settings and "
      "restarts under a count-down over the page",
      {"RouterNewSettingVC"});
}

// ---- a camera out of its box set up on the home network (phone, signed in) ----
// The wizard from the camera's power-on page as its QR code opens it: the install guide walked to
// "ready", the discovery scan finding the camera, its new password and the phone's time zone, the
// binding to the account, the finish page waiting until the cloud lists it online, and the list.

constexpr auto kSetupDeadline = std::chrono::seconds(60);
constexpr const char* kSetupPassword = "backyard-2026";

struct BoxedCamera {
  std::string model, hwVer, mac, name, number, accessPoint;
};

// The camera out of its box as the home network describes it (empty fields when it does not).
BoxedCamera boxedCamera(const AppRun& run) {
  BoxedCamera c;
  const Value& peers = platform::settings("peers");
  const Value demo = peers.is_object() ? peers.value("demo", Value::object()) : Value::object();
  const Value cam = demo.value("camera", Value::object());
  c.model = platform::stringValue(cam, "model");
  // The guides and the scan judge the revision's letter, as the discovery record carries it.
  c.hwVer = platform::stringValue(cam, "hw_ver").substr(0, 1);
  c.name = platform::stringValue(demo.value("setup_camera", Value::object()), "name");
  c.accessPoint = platform::stringValue(demo.value("setup_camera", Value::object()), "access_point");
  const Value described = run.home.value("setup_camera", Value::object());
  c.mac = platform::stringValue(described, "mac");
  c.number = platform::stringValue(described, "tessara_id");
  return c;
}

template <class Page>
std::shared_ptr<Page> topPage(AppRun& run) {
  auto nav = run.hub->mainNavigationController();
  return nav ? std::dynamic_pointer_cast<Page>(nav->topViewController()) : nullptr;
}

// Runs the loop until the page of the class is on top or an alert shows.
template <class Page>
std::shared_ptr<Page> waitForPage(AppRun& run, std::chrono::seconds deadline) {
  platform::ui::testing::Driver driver(run.window);
  std::shared_ptr<Page> page;
  platform::RunLoop::main().runUntil([&] { return (page = topPage<Page>(run)) != nullptr || driver.hasAlert(); },
                                     deadline);
  // The push's own transition ends.
  platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(500));
  run.window->layoutIfNeeded();
  return topPage<Page>(run);
}

// The phone signed in with its cloud list on screen, the wizard started for the camera as its QR
// code starts it (model and MAC address). An error text, or "" when it stands.
std::string beginSetup(AppRun& run, const BoxedCamera& cam) {
  if (cam.mac.empty() || cam.model.empty()) return "the home network names no camera out of its box";
  if (const std::string error = uncoverAppMenu(run); !error.empty()) return error;
  popToList(run);
  run.hub->setIsInSetupFlow(true);
  run.hub->setCurrentSetupDevModel(cam.model);
  std::string bare = cam.mac;
  std::erase(bare, ':');
  run.hub->setCurrentSetupDevMac(bare);
  return {};
}

std::string homeWifi(const std::string& key) {
  const Value& peers = platform::settings("peers");
  const Value demo = peers.is_object() ? peers.value("demo", Value::object()) : Value::object();
  return platform::stringValue(demo.value("home_wifi", Value::object()), key);
}

StepOutcome setupPowerOnStep(AppRun& run) {
  const BoxedCamera cam = boxedCamera(run);
  if (const std::string error = beginSetup(run, cam); !error.empty()) return {false, "setup: " + error};
  auto hub = run.hub;
  auto power = DevicePowerOnViewController::initWithModel(cam.model, cam.hwVer, std::nullopt);
  std::weak_ptr<NavigationController> nav = hub->mainNavigationController();
  // Next on the power-on page opens the first step of the code's wired install guide.
  power->setCompletionBlock([nav, cam](bool ok) {
    if (auto n = nav.lock(); n && ok)
      n->pushViewController(
          QIGViewController::initWithFinishHandler(nullptr, cam.model, cam.hwVer, 0, QIGViewController::kEthernet),
          false);
  });
  hub->mainNavigationController()->pushViewController(power, false);
  platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(500));
  run.window->layoutIfNeeded();
  if (topPage<DevicePowerOnViewController>(run) != power) return {false, "setup: the power-on page did not open"};
  return shows("setup: the power-on page of a " + cam.model + " out of its box (" + cam.mac +
                   "), as its QR code opens the wizard: power the camera on",
               {"DevicePowerOnViewController"}, {platform::localizedString("power_cube")});
}

StepOutcome setupGuideStep(AppRun& run) {
  platform::ui::testing::Driver driver(run.window);
  auto power = topPage<DevicePowerOnViewController>(run);
  if (!power) return {false, "setup guide: no power-on page"};
  if (!driver.tapBarButton(power->navigationItem().rightBarButtonItem()))
    return {false, "setup guide: the power-on page's next took no tap (" + driver.lastError() + ")"};
  auto step = waitForPage<QIGViewController>(run, std::chrono::seconds(5));
  if (!step) return {false, "setup guide: the install guide did not open" + alertText(driver)};
  size_t steps = 1;
  while (!step->isLastStep() && steps < 10) {
    if (!driver.tapBarButton(step->navigationItem().rightBarButtonItem()))
      return {false, "setup guide: step " + std::to_string(steps) + "'s next: " + driver.lastError()};
    auto next = waitForPage<QIGViewController>(run, std::chrono::seconds(5));
    if (!next || next == step) return {false, "setup guide: step " + std::to_string(steps + 1) + " did not open"};
    step = next;
    ++steps;
  }
  if (!step->isLastStep()) return {false, "setup guide: the guide has no last step"};
  const std::string key = step->dataArray().empty() ? std::string() : step->dataArray().back();
  // The step's picture shows; its text too, save for the unplug step, which a wired guide shows
  // without text.
  std::vector<std::string> texts, pictures;
  if (!key.empty() && key != "unplug_ethernet_outdoor") texts.push_back(platform::localizedString(key));
  if (!key.empty()) pictures.push_back(key);
  return shows("setup guide: the Ethernet install guide walked to its last step (" + std::to_string(steps) +
                   " steps, the last \"" + key + "\"" + (key == "unplug_ethernet_outdoor" ? ", its picture alone" : "") +
                   "), its ready button",
               {"QIGViewController"}, texts, pictures);
}

StepOutcome setupPasswordStep(AppRun& run) {
  platform::ui::testing::Driver driver(run.window);
  auto step = topPage<QIGViewController>(run);
  if (!step) return {false, "setup password: no install guide step"};
  const BoxedCamera cam = boxedCamera(run);
  if (!driver.tapBarButton(step->navigationItem().rightBarButtonItem()))
    return {false, "setup password: the guide's ready: " + driver.lastError()};
  auto page = waitForPage<DevicePasswordSettingViewController>(run, kSetupDeadline);
  if (!page) return {false, "setup password: ready found no camera out of its box within 60 s" + alertText(driver)};
  driver.typeText(page->passwordField(), kSetupPassword);
  run.window->layoutIfNeeded();
  const auto setup = run.hub->getSetupDeviceInfo();
  const std::string found = setup && setup->name() ? *setup->name() : "?";
  return shows("setup password: ready scanned the home network and found " + found +
                   " out of its box, its cloud information read; the password page with a new password typed",
               {"DevicePasswordSettingViewController"});
}

StepOutcome setupBindStep(AppRun& run) {
  platform::ui::testing::Driver driver(run.window);
  const PasswordTaken answer = passwordNextAndAnswer(run, topPage<DevicePasswordSettingViewController>(run).get());
  if (!answer.taken) return {false, "setup bind: " + answer.text};
  const std::string& zone = answer.text;
  auto& loop = platform::RunLoop::main();
  loop.runUntil([&] { return driver.hasAlert(); }, std::chrono::seconds(10));
  if (!driver.hasAlert() || driver.alertTag() != DevicePasswordSettingViewController::kTagBinding)
    return {false, "setup bind: no question to bind the camera to the account" + alertText(driver)};
  run.window->layoutIfNeeded();
  // The question covers the page.
  return shows("setup bind: the camera took its new password (\"" + zone +
                   "\"); a question over the page asks to bind it to the account " + demoSetting("account"),
               {}, {demoSetting("account")});
}

StepOutcome setupFinishStep(AppRun& run) {
  platform::ui::testing::Driver driver(run.window);
  if (!driver.hasAlert() || driver.alertTag() != DevicePasswordSettingViewController::kTagBinding)
    return {false, "setup finish: no binding question"};
  if (!driver.answerAlert("UI_BTN_YES")) return {false, "setup finish: " + driver.lastError()};
  auto finish = waitForPage<SetupFinishViewController>(run, kSetupDeadline);
  if (!finish) return {false, "setup finish: the account did not bind the camera within 60 s" + alertText(driver)};
  run.hub->forceCloseProgressHUD();
  run.window->layoutIfNeeded();
  return shows("setup finish: the account bound the camera, the finish page (the wizard left, its flag off: " +
                   std::string(run.hub->isInSetupFlow() ? "still on" : "off") + ")",
               {"SetupFinishViewController"});
}

StepOutcome setupDoneStep(AppRun& run) {
  platform::ui::testing::Driver driver(run.window);
  auto finish = topPage<SetupFinishViewController>(run);
  if (!finish) return {false, "setup done: no finish page"};
  const BoxedCamera cam = boxedCamera(run);
  if (!driver.tapBarButton(finish->navigationItem().rightBarButtonItem()))
    return {false, "setup done: the finish page's done took no tap (" + driver.lastError() + ")"};
  auto& loop = platform::RunLoop::main();
  // Done asks the cloud until the camera is listed online, then the wizard goes and the list shows.
  auto listed = [&] { return cloudListRow(run, cam.number).has_value(); };
  loop.runUntil([&] { return finish->isFinished() && !topPage<SetupFinishViewController>(run) && listed(); },
                kSetupDeadline);
  if (!finish->isFinished()) return {false, "setup done: the finish page did not end within 60 s" + alertText(driver)};
  if (!listed()) return {false, "setup done: the cloud list does not name " + cam.number};
  popToList(run);
  if (const std::string error = tapTab(run, 1); !error.empty()) return {false, "setup done: " + error};
  loop.runUntil([] { return false; }, std::chrono::seconds(1));
  run.hub->forceCloseProgressHUD();
  showInCloudList(run, cam.number);
  run.screen = run.window;
  return shows("setup done: the camera answered online" + std::string(finish->endedReady() ? "" : " (not yet)") +
                   ", the wizard left; the cloud list shows " + cam.name + " (" + cam.number + ")",
               {"RemoteDeviceListViewController"}, {cam.name});
}

// The same camera through its own access point: the phone joins the camera's network, the camera
// found there lists the networks it sees and takes the home's Wi-Fi, and the phone, still on the
// camera's network, is asked to rejoin the home's.

StepOutcome setupAccessPointStep(AppRun& run) {
  const BoxedCamera cam = boxedCamera(run);
  if (const std::string error = beginSetup(run, cam); !error.empty())
    return {false, "setup over its network: " + error};
  if (cam.accessPoint.empty()) return {false, "setup over its network: the camera has no access point"};
  // The camera was set up from its sticker before: its reset button takes it back out of its box.
  if (const std::string error = pressSetupCameraReset(run); !error.empty())
    return {false, "setup over its network: " + error};
  run.joinWifi(cam.accessPoint);
  auto page = ConnecttoCamAPViewCtrler::initWithModel(cam.model, cam.hwVer, std::nullopt);
  run.hub->mainNavigationController()->pushViewController(page, false);
  platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(500));
  run.window->layoutIfNeeded();
  if (topPage<ConnecttoCamAPViewCtrler>(run) != page) return {false, "setup over its network: the page did not open"};
  return shows("setup over its network: the camera reset by its button; the phone joined the camera's own Wi-Fi \"" +
                   cam.accessPoint +
                   "\"; the access-point page of the " + cam.model,
               {"ConnecttoCamAPViewCtrler"});
}

StepOutcome setupAccessPointSurveyStep(AppRun& run) {
  platform::ui::testing::Driver driver(run.window);
  auto page = topPage<ConnecttoCamAPViewCtrler>(run);
  if (!page) return {false, "setup survey: no access-point page"};
  if (!driver.tapBarButton(page->navigationItem().rightBarButtonItem()))
    return {false, "setup survey: the page's next took no tap (" + driver.lastError() + ")"};
  auto survey = waitForPage<SiteSurveyTableViewController>(run, kSetupDeadline);
  if (!survey) return {false, "setup survey: no camera found on its network within 60 s" + alertText(driver)};
  platform::RunLoop::main().runUntil([&] { return !survey->wirelessDataArray().empty() || driver.hasAlert(); },
                                     std::chrono::seconds(30));
  if (survey->wirelessDataArray().empty())
    return {false, "setup survey: the camera listed no network within 30 s" + alertText(driver)};
  run.hub->forceCloseProgressHUD();
  run.window->layoutIfNeeded();
  std::string names;
  for (const auto& n : survey->wirelessDataArray())
    names += (names.empty() ? "" : ", ") + platform::stringValue(n.ap, "ssid");
  return shows("setup survey: the camera found on its own network lists " +
                   std::to_string(survey->wirelessDataArray().size()) + " Wi-Fi networks it sees: " + names,
               {"SiteSurveyTableViewController"}, {homeWifi("ssid")});
}

StepOutcome setupAccessPointRejoinStep(AppRun& run) {
  platform::ui::testing::Driver driver(run.window);
  auto survey = topPage<SiteSurveyTableViewController>(run);
  if (!survey) return {false, "setup rejoin: no survey"};
  const std::string ssid = homeWifi("ssid");
  int64_t row = -1;
  for (size_t i = 0; i < survey->wirelessDataArray().size(); ++i)
    if (platform::stringValue(survey->wirelessDataArray()[i].ap, "ssid") == ssid) row = static_cast<int64_t>(i);
  if (row < 0) return {false, "setup rejoin: the survey does not list " + ssid};
  if (!driver.selectRow(survey->tableView(), IndexPath::forRow(row, 1)))
    return {false, "setup rejoin: the row of " + ssid + ": " + driver.lastError()};
  auto& loop = platform::RunLoop::main();
  loop.runUntilIdle();
  // The phone is on the camera's network, not the picked one: the page warns first.
  if (driver.hasAlert() && driver.alertTag() == SiteSurveyTableViewController::kTagDifferentNetwork &&
      !driver.answerAlert("UI_BTN_OK"))
    return {false, "setup rejoin: " + driver.lastError()};
  loop.runUntilIdle();
  std::shared_ptr<TextField> field;
  if (auto alert = driver.topAlertView()) field = alert->textFieldAtIndex(0);
  if (auto c = driver.topAlertController(); c && !field && !c->textFields().empty()) field = c->textFields()[0];
  if (!field) return {false, "setup rejoin: no prompt for the key of " + ssid + alertText(driver)};
  driver.typeText(field, homeWifi("key"));
  if (!driver.answerAlert("UI_BTN_DONE")) return {false, "setup rejoin: " + driver.lastError()};
  loop.runUntilIdle();
  if (!driver.tapBarButton(survey->navigationItem().rightBarButtonItem()))
    return {false, "setup rejoin: the survey's next took no tap (" + driver.lastError() + ")"};
  // The camera joins the home's Wi-Fi; while the phone stays on the camera's network the camera
  // is not found there, and the page asks the user to go home.
  auto guide = waitForPage<GuideConnectWifiViewCtrler>(run, std::chrono::seconds(240));
  if (!guide) return {false, "setup rejoin: no page asking to rejoin the home Wi-Fi" + alertText(driver)};
  run.hub->forceCloseProgressHUD();
  run.window->layoutIfNeeded();
  return shows("setup rejoin: the camera took the home's Wi-Fi \"" + ssid +
                   "\" and left its own; the phone, still on \"" + run.joinedWifi().value_or("") +
                   "\", is asked to rejoin the home Wi-Fi",
               {"GuideConnectWifiViewCtrler"});
}

}  // namespace

const std::vector<Step>& steps() {
  static const std::vector<Step> table = {
      {"start", start, {}},
      {"whatsnew", whatsNewStep, [](const AppRun& r) { return r.window && whatsNewPage(r); }},
      {"signin", signIn, {}},
      {"terms", termsStep, [](const AppRun& r) { return !r.tablet; }},
      {"list", deviceList, {}},
      {"live", liveFrame, {}},
      {"fullscreen", tabletFullScreenStep, [](const AppRun& r) { return r.tablet; }},
      {"fullscreen-back", tabletFullScreenBackStep, [](const AppRun& r) { return r.tablet; }},
      {"multiview", tabletMultiViewStep, [](const AppRun& r) { return r.tablet; }},
      {"multiview-back", tabletMultiViewBackStep, [](const AppRun& r) { return r.tablet; }},
      {"menu", menuStep, [](const AppRun& r) { return !r.tablet; }},
      {"firmware", menuFirmwareStep, [](const AppRun& r) { return !r.tablet; }},
      {"removal", menuRemovalStep, [](const AppRun& r) { return !r.tablet; }},
      {"playback", playbackDaysStep, [](const AppRun& r) { return !r.tablet; }},
      {"playback-hours", playbackHoursStep, [](const AppRun& r) { return !r.tablet; }},
      {"playback-clips", playbackClipsStep, [](const AppRun& r) { return !r.tablet; }},
      {"playback-clip", playbackClipStep, [](const AppRun& r) { return !r.tablet; }},
      {"playback-settings", playbackSettingsStep, [](const AppRun& r) { return !r.tablet; }},
      {"firmware", firmwareStep, [](const AppRun& r) { return r.tablet; }},
      {"removal", removalStep, [](const AppRun& r) { return r.tablet; }},
      {"recorder-signin", recorderSignInStep, {}},
      {"recorder-channels", recorderChannelsStep, {}},
      {"recorder-live", recorderLiveStep, [](const AppRun& r) { return !r.tablet; }},
      {"recorder-live", tabletRecorderLiveStep, [](const AppRun& r) { return r.tablet; }},
      {"back", leaveDevicePages, {}},
      {"sddays", sdDaysStep, [](const AppRun& r) { return r.tablet; }},
      {"sdhours", sdHoursStep, [](const AppRun& r) { return r.tablet; }},
      {"sdclips", sdClipsStep, [](const AppRun& r) { return r.tablet; }},
      {"clip", clipStep, {}},
      {"camsettings", cameraSettingsStep, [](const AppRun& r) { return r.tablet; }},
      {"camsettings-timezone", timeZoneStep, [](const AppRun& r) { return r.tablet; }},
      {"camsettings-activearea", activeAreaStep, [](const AppRun& r) { return r.tablet; }},
      {"camsettings-soundlevel", soundLevelStep, [](const AppRun& r) { return r.tablet; }},
      {"camsettings-temperature", temperatureStep, [](const AppRun& r) { return r.tablet; }},
      {"camsettings-temperaturerange",
       [](AppRun& r) {
         StepOutcome o = temperatureRangeStep(r);
         r.afterScreen = [&r] { leaveCameraSettings(r); };
         return o;
       },
       [](const AppRun& r) { return r.tablet; }},
      {"openurl", openURLStep, [](const AppRun& r) { return !r.openURL.empty(); }},
      {"push", pushStep, [](const AppRun& r) { return !r.push.is_null(); }},
      {"tablet", tabletSplit, {}},
      // Device lists.
      {"devices", deviceCells, {}},
      {"emptylist", emptyListPanel, {}},
      // A camera in Bluetooth LE setup from its QR state in the tablet's wizard, before the router
      // pages (a router restarting after its apply keeps the hub busy with its reads).
      {"tablet-setup-ble", bleSetupSurveyStep, [](const AppRun& r) { return r.tablet; }},
      {"tablet-setup-ble-password", bleSetupPasswordStep, [](const AppRun& r) { return r.tablet; }},
      {"local", localCameras, [](const AppRun& r) { return !r.tablet; }},
      {"locallive", localLive, [](const AppRun& r) { return !r.tablet; }},
      {"locallive-wifi", localWirelessStep, [](const AppRun& r) { return !r.tablet; }},
      {"qrsetup", qrSetupStep, [](const AppRun& r) { return !r.tablet; }},
      {"qrsetup-password", qrSetupPasswordStep, [](const AppRun& r) { return !r.tablet; }},
      {"qrsetup-signin", qrSetupSignInStep, [](const AppRun& r) { return !r.tablet; }},
      {"qrsetup-finish", qrSetupFinishStep, [](const AppRun& r) { return !r.tablet; }},
      {"qrsetup-done", qrSetupDoneStep, [](const AppRun& r) { return !r.tablet; }},
      {"join", joinFromList, [](const AppRun& r) { return !r.tablet; }},
      // The application menu and its pages.
      {"appmenu", appMenuStep, [](const AppRun& r) { return !r.tablet; }},
      {"settings", settingsStep, [](const AppRun& r) { return !r.tablet; }},
      {"profile", profileStep, [](const AppRun& r) { return !r.tablet; }},
      {"profile-settings", profileSettingsStep, [](const AppRun& r) { return !r.tablet; }},
      {"profile-saved", profileSavedStep, [](const AppRun& r) { return !r.tablet; }},
      {"profile-password", profilePasswordStep, [](const AppRun& r) { return !r.tablet; }},
      {"pushswitches", pushSwitchesStep, [](const AppRun& r) { return !r.tablet; }},
      {"about", aboutStep, [](const AppRun& r) { return !r.tablet; }},
      {"news", newsStep, [](const AppRun& r) { return !r.tablet; }},
      {"newsitem", newsItemStep, [](const AppRun& r) { return !r.tablet; }},
      {"otherapps", otherAppsStep, [](const AppRun& r) { return !r.tablet; }},
      // A camera's settings and time zone page (the tablet's come from the page bar after the clip).
      {"camsettings", cameraSettingsStep, [](const AppRun& r) { return !r.tablet; }},
      {"camsettings-timezone", timeZoneStep, [](const AppRun& r) { return !r.tablet; }},
      {"camsettings-activearea", activeAreaStep, [](const AppRun& r) { return !r.tablet; }},
      {"camsettings-soundlevel", soundLevelStep, [](const AppRun& r) { return !r.tablet; }},
      {"camsettings-temperature", temperatureStep, [](const AppRun& r) { return !r.tablet; }},
      {"camsettings-temperaturerange", temperatureRangeStep, [](const AppRun& r) { return !r.tablet; }},
      {"camsettings-wifiremind", cloudWirelessRemindStep, [](const AppRun& r) { return !r.tablet; }},
      {"camsettings-repeater", cameraRepeaterStep, [](const AppRun& r) { return !r.tablet; }},
      // The router's clients, opened from the cloud list's router.
      {"router-clients", routerClientsByTapStep, [](const AppRun& r) { return !r.tablet; }},
      {"router-client", routerClientStep, [](const AppRun& r) { return !r.tablet; }},
      {"router-status", routerStatusByTapStep, [](const AppRun& r) { return r.tablet; }},
      {"router-device", routerDeviceStep, [](const AppRun& r) { return r.tablet; }},
      {"router-settings", routerSettingsFromBarStep, [](const AppRun& r) { return r.tablet; }},
      {"router-apply", routerSettingsApplyStep, [](const AppRun& r) { return r.tablet; }},
      // The tablet's menu in the master column and its profile row (a hub of its own, signed in).
      {"profile", tabletProfileStep, [](const AppRun& r) { return r.tablet; }},
      {"profile-settings", profileSettingsStep, [](const AppRun& r) { return r.tablet; }},
      // The router's pages from the cloud list.
      {"router", routerByTapStep, [](const AppRun& r) { return !r.tablet; }},
      {"router-wifi", routerWifiStep, [](const AppRun& r) { return !r.tablet; }},
      {"router-notify", routerNotifyStep, [](const AppRun& r) { return !r.tablet; }},
      {"router-email", routerEmailStep, [](const AppRun& r) { return !r.tablet; }},
      {"router-apply", routerApplyAfterTapStep, [](const AppRun& r) { return !r.tablet; }},
      // A camera out of its box through its own access point, up to the rejoin page.
      {"setup-ap", setupAccessPointStep, [](const AppRun& r) { return !r.tablet; }},
      {"setup-ap-survey", setupAccessPointSurveyStep, [](const AppRun& r) { return !r.tablet; }},
      {"setup-ap-rejoin", setupAccessPointRejoinStep, [](const AppRun& r) { return !r.tablet; }},
      {"setup-ap-password", setupAccessPointPasswordStep, [](const AppRun& r) { return !r.tablet; }},
      // The camera set up from its power-on page to the cloud list.
      {"setup", setupPowerOnStep, [](const AppRun& r) { return !r.tablet; }},
      {"setup-guide", setupGuideStep, [](const AppRun& r) { return !r.tablet; }},
      {"setup-password", setupPasswordStep, [](const AppRun& r) { return !r.tablet; }},
      {"setup-bind", setupBindStep, [](const AppRun& r) { return !r.tablet; }},
      {"setup-finish", setupFinishStep, [](const AppRun& r) { return !r.tablet; }},
      {"setup-done", setupDoneStep, [](const AppRun& r) { return !r.tablet; }},
      // A camera in Bluetooth LE setup from its QR state: the survey over the radio, the password page.
      {"setup-ble", bleSetupSurveyStep, [](const AppRun& r) { return !r.tablet; }},
      {"setup-ble-password", bleSetupPasswordStep, [](const AppRun& r) { return !r.tablet; }},
      // The tablet's menu: the other applications and one's introduction page.
      {"otherapps", tabletOtherAppsStep, [](const AppRun& r) { return r.tablet; }},
      {"otherapps-intro", otherAppsIntroStep, [](const AppRun& r) { return r.tablet; }},
      // The tablet's wizard over the split view, from the master column's add-camera to the cloud.
      {"tablet-qrsetup", tabletQrSetupStep, [](const AppRun& r) { return r.tablet; }},
      {"tablet-qrsetup-password", qrSetupPasswordStep, [](const AppRun& r) { return r.tablet; }},
      {"tablet-qrsetup-signin", qrSetupSignInStep, [](const AppRun& r) { return r.tablet; }},
      {"tablet-qrsetup-finish", qrSetupFinishStep, [](const AppRun& r) { return r.tablet; }},
      {"tablet-qrsetup-done", tabletQrSetupDoneStep, [](const AppRun& r) { return r.tablet; }},
      // The demo camera's cloud recording: tab bar, timeline, clip, events, deactivation and a new
      // subscription back on the tab bar.
      {"recording-tabs", recordingTabsStep, [](const AppRun& r) { return !r.tablet; }},
      {"recording-timeline", recordingTimelineStep, [](const AppRun& r) { return !r.tablet; }},
      {"recording-clip", recordingClipStep, [](const AppRun& r) { return !r.tablet; }},
      {"recording-events", recordingEventsStep, [](const AppRun& r) { return !r.tablet; }},
      {"recording-event", recordingEventStep, [](const AppRun& r) { return !r.tablet; }},
      {"recording-deactivate", recordingDeactivateStep, [](const AppRun& r) { return !r.tablet; }},
      {"recording-introduction", recordingIntroductionStep, [](const AppRun& r) { return !r.tablet; }},
      {"recording-terms", recordingTermsStep, [](const AppRun& r) { return !r.tablet; }},
      {"recording-plan", recordingPlanStep, [](const AppRun& r) { return !r.tablet; }},
      {"recording-available", recordingAvailableStep, [](const AppRun& r) { return !r.tablet; }},
      {"recording-back", recordingBackStep, [](const AppRun& r) { return !r.tablet; }},
      // The same camera's local recording on the router's volume: its timeline, the tab bar's camera
      // list, the camera's storage settings and a when-full change applied.
      {"local-recording", localRecordingTimelineStep, [](const AppRun& r) { return !r.tablet; }},
      {"local-recording-picker", localRecordingPickerStep, [](const AppRun& r) { return !r.tablet; }},
      // The tablet's local tab bar on the same timeline and its camera list.
      {"local-recording", localRecordingTimelineStep, [](const AppRun& r) { return r.tablet; }},
      {"local-recording-picker", localRecordingPickerStep, [](const AppRun& r) { return r.tablet; }},
      {"local-recording-policy", localRecordingPolicyStep, [](const AppRun& r) { return !r.tablet; }},
      {"local-recording-full", localRecordingFullStep, [](const AppRun& r) { return !r.tablet; }},
      {"local-recording-apply", localRecordingApplyStep, [](const AppRun& r) { return !r.tablet; }},
      {"local-recording-unpair", localRecordingUnpairStep, [](const AppRun& r) { return !r.tablet; }},
      {"local-recording-unpaired", localRecordingUnpairedStep, [](const AppRun& r) { return !r.tablet; }},
      {"local-recording-intro", localRecordingIntroStep, [](const AppRun& r) { return !r.tablet; }},
      {"local-recording-pair", localRecordingPairStep, [](const AppRun& r) { return !r.tablet; }},
      {"local-recording-volume", localRecordingVolumeStep, [](const AppRun& r) { return !r.tablet; }},
      {"local-recording-type", localRecordingTypeStep, [](const AppRun& r) { return !r.tablet; }},
      {"local-recording-triggers", localRecordingTriggersStep, [](const AppRun& r) { return !r.tablet; }},
      {"local-recording-done", localRecordingDoneStep, [](const AppRun& r) { return !r.tablet; }},
      {"local-recording-success", localRecordingSuccessStep, [](const AppRun& r) { return !r.tablet; }},
      // Last: the sign-out leaves the cloud tab on the sign-in page.
      {"signout", signOutStep, [](const AppRun& r) { return !r.tablet; }},
  };
  return table;
}

}  // namespace tessara::app
