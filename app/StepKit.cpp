// What the steps of every flow share: where the hub keeps the lists and pages a step looks for, the
// live page's facts, and the way device pages are opened and left.
#include "StepKit.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "AppRun.h"
#include "Classes/Account/AccountStyle.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Core/tessaraBaseNavigationController.h"
#include "Classes/Core/tessaraPadRootViewController.h"
#include "Classes/Core/tessaraSplitViewController.h"
#include "Classes/Core/tessaraliteMainTabBarController.h"
#include "Classes/Devices/DeviceListViewController.h"
#include "Classes/Devices/LocalDeviceListViewController.h"
#include "Classes/Devices/RemoteDeviceListViewController.h"
#include "Classes/Devices/ServiceController.h"
#include "Classes/LiveView/IPCamLiveVC.h"
#include "Classes/LiveView/LiveStreamPage.h"
#include "Classes/LiveView/StandardLiveViewController.h"
#include "Classes/UIKit/RebootFormVC.h"
#include "libs/TessaraServiceIntegrator/FeatureManager.h"
#include "libs/TessaraServiceIntegrator/TessaraServiceIntegrator.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/TextField.h"
#include "platform/ui/WebView.h"
#include "platform/ui/testing/Driver.h"

namespace tessara::app {

using platform::Value;
using namespace platform::ui;

std::string demoSetting(const std::string& key) {
  const Value& peers = platform::settings("peers");
  return peers.is_object() && peers.contains("demo") ? platform::stringValue(peers.at("demo"), key) : std::string();
}

std::string launched(const AppRun& run) {
  return "launched through the application delegate" + (run.launchAlert.empty() ? "" : ", " + run.launchAlert);
}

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

bool waitForFeatureFile(AppRun& run) {
  auto& tsi = run.hub->tsi();
  // The device models come from the feature file the cloud serves: the list is read with it.
  return platform::RunLoop::main().runUntil(
      [&] { return tsi->featureManager() && tsi->featureManager()->jsonFinishFlag(); }, kFeatureFileDeadline);
}

std::string waitForLocalScan(AppRun& run, LocalDeviceListViewController& list) {
  constexpr auto kScanDeadline = std::chrono::seconds(30);
  auto& loop = platform::RunLoop::main();
  waitForFeatureFile(run);
  loop.runUntil([&] { return list.acceptsTaps(); }, kScanDeadline);
  if (const auto found = run.hub->localDevice(); !found || found->count() == 0) {
    if (const std::string error = tapListRefresh(run, list); !error.empty()) return error;
    loop.runUntil([&] { return list.acceptsTaps(); }, kScanDeadline);
  }
  if (!list.acceptsTaps()) return "the scan of the home network did not answer within 30 s";
  if (const std::string shown = waitForNoProgressDisplay(run, kScanDeadline); !shown.empty())
    return "the local list's progress display stays up (" + shown + ")";
  return {};
}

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

std::shared_ptr<RemoteDeviceListViewController> cloudList(AppRun& run) {
  if (run.tablet) {
    auto root = run.hub->mainRootController();
    auto master = root ? root->splitViewController()->serviceNavController() : nullptr;
    return std::dynamic_pointer_cast<RemoteDeviceListViewController>(master ? master->topViewController() : nullptr);
  }
  auto tabs = run.hub->mainTabBarController();
  return std::dynamic_pointer_cast<RemoteDeviceListViewController>(tabs ? tabs->remoteDeviceListVC() : nullptr);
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

// Back to where the device pages open from, as a person goes: the phone's tabs (the list); the
// tablet's device page beside the list (no touch there brings the content side's logo page back:
// only the list does, by its switch or its notice that the content is to be empty). "" or why the
// pages did not lead there.
std::string popToList(AppRun& run) {
  return run.tablet ? backToListByTouch(run) : backToTabs(run);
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

std::string tapDeviceRow(AppRun& run, const Value& device) {
  const std::string number = platform::stringValue(device, "korvono");
  const std::string name = platform::stringValue(device, "name");
  auto list = cloudList(run);
  if (!list || !list->listtableView()) return "the cloud device list is not on screen";
  const auto container = list->devicesArray();
  std::optional<int64_t> row;
  for (size_t i = 0; container && i < container->count(); ++i)
    if (const Value* d = container->dictionaryAt(static_cast<int64_t>(i));
        d && platform::stringValue(*d, "korvono") == number)
      row = static_cast<int64_t>(i);
  if (!row) return "the cloud list shows no row of " + name;
  testing::Driver driver(run.window);
  if (!driver.selectRow(list->listtableView(), IndexPath::forRow(*row, 0)))
    return "the row of " + name + ": " + driver.lastError();
  return {};
}

std::string tapPageBarButton(AppRun& run, int64_t code) {
  testing::Driver driver(run.window);
  std::shared_ptr<View> button;
  auto enabled = [&] {
    run.window->layoutIfNeeded();
    button = driver.find([&](const View& v) {
      return v.testId() == "page-bar-" + std::to_string(code) && v.window() == run.window.get();
    });
    auto control = std::dynamic_pointer_cast<Control>(button);
    return button && button->isUserInteractionEnabled() && (!control || control->isEnabled());
  };
  // The page enables its bar once the camera answered; a page asking the camera again covers it with
  // its progress display meanwhile.
  platform::RunLoop::main().runUntil(enabled, std::chrono::seconds(20));
  if (!button) return "the page shows no page bar button " + std::to_string(code);
  if (const std::string shown = waitForNoProgressDisplay(run, std::chrono::seconds(30)); !shown.empty())
    return "a progress display stays over the page bar (" + shown + ")";
  // The camera's answers meanwhile may have built the bar anew: the button drawn now is touched.
  platform::RunLoop::main().runUntil(enabled, std::chrono::seconds(5));
  if (!button) return "the page shows no page bar button " + std::to_string(code);
  if (!driver.tap(button)) return driver.lastError();
  return {};
}

bool tapPageBack(testing::Driver& driver, const std::shared_ptr<NavigationController>& nav) {
  if (!nav) return false;
  if (nav->navigationBar()->backButton()) return driver.tapBack(nav);
  auto top = nav->topViewController();
  auto left = top ? top->navigationItem().leftBarButtonItem() : nullptr;
  if (!left) return driver.tapBack(nav);
  return driver.tapBarButton(left);
}

std::string backByTouchUntil(AppRun& run, const std::shared_ptr<NavigationController>& nav,
                             const std::function<bool()>& arrived, int maxTouches, std::chrono::seconds patience) {
  if (!nav) return "no navigation to go back in";
  testing::Driver driver(run.window);
  int inPlace = 0;
  for (int i = 0; i < maxTouches && !nav->viewControllers().empty() && !arrived(); ++i) {
    auto top = nav->topViewController();
    const std::string name = top ? top->className() : std::string("the page");
    const size_t depth = nav->viewControllers().size();
    if (const std::string shown = waitForNoProgressDisplay(run, std::chrono::seconds(30)); !shown.empty())
      return "a progress display stays over " + name + " (" + shown + ")";
    if (!tapPageBack(driver, nav)) return "the back of " + name + ": " + driver.lastError();
    endTransition(nav);
    platform::RunLoop::main().runUntil([&] { return nav->viewControllers().size() < depth || driver.hasAlert(); },
                                       patience);
    // A page holding edits asks first: leaving drops them.
    if (driver.hasAlert() && driver.alertTag() == RebootFormVC::kTagConfirmDiscard) {
      if (!driver.tapAlertButton(driver.topAlertView(), 1))
        return "the discard question of " + name + ": " + driver.lastError();
      endTransition(nav);
      platform::RunLoop::main().runUntil([&] { return nav->viewControllers().size() < depth; }, patience);
    }
    runFor(std::chrono::milliseconds(300));
    if (nav->viewControllers().size() < depth)
      inPlace = 0;
    else if (++inPlace >= 3)
      return "the back of " + name + " left no page after three touches";
  }
  run.window->layoutIfNeeded();
  return arrived() ? std::string() : kBacksLedElsewhere;
}

bool waitForMasterToStand(AppRun& run, std::chrono::seconds deadline) {
  auto root = run.hub->mainRootController();
  auto master = root ? std::dynamic_pointer_cast<ServiceController>(root->splitViewController()->serviceNavController())
                     : nullptr;
  if (!master) return true;
  auto stands = [&] {
    for (const auto& page : {master->localDeviceListVC(), master->remoteDeviceListVC()})
      if (auto list = std::dynamic_pointer_cast<DeviceListViewController>(page); list && list->isSliding())
        return false;
    return true;
  };
  platform::RunLoop::main().runUntil(stands, deadline);
  run.window->layoutIfNeeded();
  return stands();
}

std::string backToTabs(AppRun& run) {
  auto nav = run.hub->mainNavigationController();
  auto tabs = run.hub->mainTabBarController();
  if (!nav || !tabs) return "the phone's tabs are not there";
  const std::string error = backByTouchUntil(run, nav, [&] { return nav->topViewController() == tabs; });
  return error == kBacksLedElsewhere ? "the back buttons did not lead to the tabs" : error;
}

namespace {

// Whether the page on top shows a way back a person can touch: the bar's back button, or the page's
// own back item where the bar shows none (the recorder's page bar, which stands there, is none).
bool showsBack(AppRun& run, const std::shared_ptr<NavigationController>& nav) {
  run.window->layoutIfNeeded();
  if (nav->navigationBar()->backButton()) return true;
  auto top = nav->topViewController();
  auto left = top ? top->navigationItem().leftBarButtonItem() : nullptr;
  if (!left) return false;
  const auto& custom = left->customView();
  return !custom || custom->testId().rfind("page-bar", 0) != 0;
}

}  // namespace

std::string backToListByTouch(AppRun& run) {
  auto nav = deviceNavigation(run);
  if (!run.tablet) {
    auto tabs = run.hub->mainTabBarController();
    // A back may go up a level inside its page first (the recording list's days, hours and clips).
    const std::string error = backByTouchUntil(run, nav, [&] { return tabs && nav->topViewController() == tabs; });
    return error == kBacksLedElsewhere ? "the pages' backs did not lead to the list" : error;
  }
  // The tablet's device pages beside the list show no back: its first page (a person leaves it by
  // touching another row) and the pages its page bar opens over it. The pages those open show theirs.
  const auto atDevicePage = [&] { return nav->viewControllers().size() <= 2 || !showsBack(run, nav); };
  if (const std::string error = backByTouchUntil(run, nav, atDevicePage); !error.empty())
    return error == kBacksLedElsewhere ? "the pages' backs did not lead to the device's page" : error;
  if (nav->viewControllers().size() <= 2) return {};
  // A page of the page bar: the bar's first button (the camera's live view, the router's status)
  // brings the device's first page back.
  testing::Driver driver(run.window);
  const std::string over = nav->topViewController()->className();
  for (const int64_t code :
       {RemoteDeviceListViewController::kPageLiveView, RemoteDeviceListViewController::kPageRouterStatus}) {
    const std::string id = "page-bar-" + std::to_string(code);
    if (!driver.find([&](const View& v) { return v.testId() == id && v.window() == run.window.get(); })) continue;
    if (const std::string error = tapPageBarButton(run, code); !error.empty())
      return "the page bar over " + over + ": " + error;
    endTransition(nav);
    platform::RunLoop::main().runUntil([&] { return nav->viewControllers().size() <= 2; }, std::chrono::seconds(5));
    break;
  }
  run.window->layoutIfNeeded();
  if (nav->viewControllers().size() > 2)
    return "the page bar over " + over + " did not lead to the device's first page";
  return {};
}

std::string typeByTouch(AppRun& run, const std::shared_ptr<TextField>& field, const std::string& text) {
  testing::Driver driver(run.window);
  if (!field) return "no text field";
  if (!driver.tap(field)) return driver.lastError();
  if (!field->isFirstResponder()) return "the touched field did not take the keyboard";
  const size_t taken = driver.typeText(field, text);
  // One key a character: the bytes that start one.
  const auto keys = static_cast<size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
  if (taken != keys) return "the field took " + std::to_string(taken) + " of the keys";
  return {};
}

void runFor(std::chrono::milliseconds time) {
  platform::RunLoop::main().runUntil([] { return false; }, time);
}

void drawWindow(AppRun& run) {
  run.window->layoutIfNeeded();
  run.screen = run.window;
}

void endTransition(const std::shared_ptr<NavigationController>& nav) {
  if (auto base = std::dynamic_pointer_cast<tessaraBaseNavigationController>(nav))
    platform::RunLoop::main().runUntil([&] { return !base->isTransitioning(); }, std::chrono::seconds(5));
}

}  // namespace tessara::app
