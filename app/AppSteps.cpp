// The table of steps of a run. Each later screen replaces its stand-in here (the sign-in page once
// it takes typed input) or adds a step of its own.
#include <algorithm>
#include <cstdio>
#include <string>

#include "AppRun.h"
#include "Classes/Core/AppGlobals.h"
#include "Classes/Core/ContentController.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Core/tessaraLiteAppDelegate.h"
#include "Classes/Core/tessaraPadRootViewController.h"
#include "Classes/Core/tessaraSplitViewController.h"
#include "Classes/Core/tessaraliteMainTabBarController.h"
#include "Classes/Devices/RemoteDeviceListViewController.h"
#include "Classes/LiveView/LiveStreamPage.h"
#include "Classes/Utility/myUIString.h"
#include "libs/TessaraServiceIntegrator/FeatureManager.h"
#include "libs/TessaraServiceIntegrator/TessaraServiceIntegrator.h"
#include "libs/TessaraServiceIntegrator/tessaraDevice.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/media/RGBImage.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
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

std::string hex(int64_t code) {
  char b[24];
  std::snprintf(b, sizeof b, "0x%llX", static_cast<unsigned long long>(code));
  return b;
}

std::string joinDevices(const Value& devices) {
  std::string s;
  for (const auto& d : devices) {
    if (!s.empty()) s += ", ";
    s += platform::stringValue(d, "name") + " (" + platform::stringValue(d, "group") + ")";
  }
  return s;
}

StepOutcome start(AppRun& run) {
  run.startHub(run.tablet);
  if (run.tablet) return {true, "start: the tablet's split view, the local device list column beside the logo page"};
  if (auto tabs = run.hub->mainTabBarController()) tabs->setSelectedIndex(1);
  run.window->layoutIfNeeded();
  return {true, "start: the phone's tabs, the cloud tab holding the sign-in page"};
}

// What the hub's account road answered, with its meaning for the run's line.
std::string answerMeaning(uint64_t event) {
  switch (event) {
    case 0x100:
      return "signed in";
    case 0x10D:
      return "signed in, the e-mail address not yet verified";
    case 0x10E:
      return "refused or not reached";
    default:
      return "unexpected answer";
  }
}

StepOutcome signIn(AppRun& run) {
  auto& tsi = run.hub->tsi();
  const std::string account = demoSetting("account");
  if (account.empty()) return {false, "sign-in: no demo account in the peers settings"};
  // The device models come from the feature file the cloud serves: the list is read with it.
  platform::RunLoop::main().runUntil([&] { return tsi->featureManager() && tsi->featureManager()->jsonFinishFlag(); },
                                     kFeatureFileDeadline);
  // The hub's own account road, as the sign-in page uses it: it shows its progress display, stores
  // the account (the password in the keychain) and answers once.
  run.hub->signInToTessaraByAccount(account, demoSetting("password"), run.account);
  auto alert = [] { return myUIString::sharedInstance()->errorAlert(); };
  platform::RunLoop::main().runUntil([&] { return run.account->answered() || alert() != nullptr; }, kSignInDeadline);
  if (!run.account->answered()) {
    if (auto a = alert()) return {false, "sign-in: " + a->title() + " (" + a->message() + ")"};
    return {false, "sign-in: no answer from the cloud within 30 s"};
  }
  const auto& answer = run.account->answers.front();
  if (answer.event != 0x100 && answer.event != 0x10D)
    return {false, "sign-in: answer " + hex(static_cast<int64_t>(answer.event)) + " " + answerMeaning(answer.event) +
                       (answer.strMessage.empty() ? std::string() : " (" + answer.strMessage + ")")};
  return {true, "sign-in: " + account + " " + answerMeaning(answer.event) + " through the account road, " +
                    std::to_string(tsi->loginResult().size()) + " devices in the answer"};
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
StepOutcome deviceList(AppRun& run) {
  run.hub->forceCloseProgressHUD();
  if (run.tablet) {
    auto master = std::dynamic_pointer_cast<ServiceControllerPage>(
        run.hub->mainRootController()->splitViewController()->serviceNavController());
    if (master) master->switchViewControllerWithServiceMode(2, true);
  } else if (auto tabs = run.hub->mainTabBarController()) {
    tabs->switchViewControllerWithNewData(true, true);
    tabs->setSelectedIndex(1);
  }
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
                                {"online", platform::stringValue(*d, "online")},
                                {"row", i}});
  }
  return {true, "list: the cloud device list with " + std::to_string(run.devices.size()) +
                    " devices: " + joinDevices(run.devices)};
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
  driver.selectRow(list->listtableView(), row);
  std::shared_ptr<LiveStreamPage> page;
  platform::RunLoop::main().runUntil(
      [&] {
        page = livePage(run);
        return page && page->framesShown() > 0;
      },
      kFrameDeadline);
  const std::string name = platform::stringValue(camera, "name");
  if (!page) {
    if (auto a = myUIString::sharedInstance()->errorAlert())
      return {false, "live: the tap on " + name + " ended in \"" + a->title() + ": " + a->message() + "\""};
    return {false, "live: the tap on " + name + " opened no live page within 40 s"};
  }
  if (page->framesShown() == 0)
    return {false, "live: " + page->className() + " of " + name + " showed no frame within 40 s"};
  run.window->layoutIfNeeded();
  const std::string size = std::to_string(page->frameWidth()) + "x" + std::to_string(page->frameHeight());
  const int64_t connType = page->lastConnType();
  const char* path = connType == 3 ? "relay tunnel" : connType == 1 ? "local network" : "tunnel";
  return {true, "live: a tap on " + name + " opened " + page->className() + ", a decoded " + size +
                    " frame through the " + path + " (" + std::to_string(page->framesShown()) + " frames)"};
}

// The application delegate takes the entry points from here on (it works on the running hub).
void installDelegate(AppRun& run) {
  if (tessaraLiteAppDelegate::sharedAppDelegate()) return;
  auto d = tessaraLiteAppDelegate::create();
  d->setWindow(run.window);
}

// What is on screen after an entry point: the newest alert, or the top page.
std::string onScreen(AppRun& run) {
  const auto& alerts = Application::shared().visibleAlerts();
  if (!alerts.empty())
    if (auto a = std::dynamic_pointer_cast<AlertView>(alerts.back()))
      return "the alert \"" + a->title() + (a->message().empty() ? "" : ": " + a->message()) + "\"";
  return "no alert";
}

StepOutcome openURLStep(AppRun& run) {
  installDelegate(run);
  const bool handled = platform::ui::lifecycle::openURL(run.openURL, "");
  platform::RunLoop::main().runUntilIdle();
  run.window->layoutIfNeeded();
  run.screen = run.window;
  const auto& answers = Application::shared().openedURLs();
  return {true, std::string("open-url: ") + (handled ? "taken" : "refused") + ", " +
                    (run.hub->isLaunched() ? "a launch is running" : "no launch running") +
                    (pendingTessaraNo.empty() ? std::string() : ", waiting for device " + pendingTessaraNo) + ", " +
                    std::to_string(answers.size()) + " answers to the caller, " + onScreen(run)};
}

StepOutcome pushStep(AppRun& run) {
  installDelegate(run);
  platform::ui::lifecycle::deliverRemoteNotification(run.push);
  platform::RunLoop::main().runUntilIdle();
  run.window->layoutIfNeeded();
  run.screen = run.window;
  return {true, "push: delivered, " + onScreen(run) +
                    (pendingTessaraNo.empty() ? std::string() : ", device " + pendingTessaraNo + " pending")};
}

StepOutcome tabletSplit(AppRun& run) {
  run.startHub(true);
  return {true, "tablet: the split view, the local device list column beside the logo page"};
}

}  // namespace

const std::vector<Step>& steps() {
  static const std::vector<Step> table = {
      {"start", start},
      {"signin", signIn},
      {"list", deviceList},
      {"live", liveFrame},
      {"openurl", openURLStep, [](const AppRun& r) { return !r.openURL.empty(); }},
      {"push", pushStep, [](const AppRun& r) { return !r.push.is_null(); }},
      {"tablet", tabletSplit},
  };
  return table;
}

}  // namespace tessara::app
