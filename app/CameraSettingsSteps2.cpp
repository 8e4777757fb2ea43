// The camera's Wi-Fi pages in the run. On the phone, over the local camera's live page, its Wi-Fi
// page as its settings open it for a camera on this network: the camera's state, then its site
// survey, sorted without the joined network; once drawn its back button leads to the live page
// again. From the cloud camera's settings page the Wi-Fi row, grey over the relay, opens the
// reminder instead. The tablet goes back to its settings page once its last settings screen is drawn.
#include "CameraSettingsSteps2.h"
#include "StepKit.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Classes/CameraSettings/IPCamSetting.h"
#include "Classes/CameraSettings/IPCamSetting_WirelessTVC.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Core/tessaraBaseNavigationController.h"
#include "Classes/Devices/DeviceMenuViewController.h"
#include "Classes/LiveView/LiveStreamPage.h"
#include "Classes/LiveView/StandardLiveViewController.h"
#include "Classes/UIKit/RebootFormVC.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/testing/Driver.h"

namespace tessara::app {

namespace {

using platform::Value;
using platform::ui::IndexPath;

constexpr auto kWirelessDeadline = std::chrono::seconds(40);

// Back through the pages to the one given (the first page when none), as their back buttons lead:
// "" or why a back button could not be touched.
std::string backThroughPagesTo(AppRun& run, const std::shared_ptr<platform::ui::NavigationController>& nav,
                               const std::shared_ptr<platform::ui::ViewController>& target) {
  auto arrived = [&] { return nav->topViewController() == (target ? target : nav->viewControllers().front()); };
  return backByTouchUntil(run, nav, arrived, 8, std::chrono::seconds(5));
}

}  // namespace

StepOutcome localWirelessStep(AppRun& run) {
  auto nav = run.hub->mainNavigationController();
  auto live = nav ? std::dynamic_pointer_cast<StandardLiveViewController>(nav->topViewController()) : nullptr;
  if (!live) return {false, "local Wi-Fi: the local camera's live page is not on screen"};
  // The live page's camera: the registered one of the local list, as the live step chose it.
  auto devices = run.hub->localDevice();
  const DeviceWCPInfo* record = nullptr;
  for (int64_t i = 0; devices && i < static_cast<int64_t>(devices->count()); ++i)
    if (const auto* r = devices->recordAt(i); r && r->reg()) record = r;
  if (!record || !record->mac()) return {false, "local Wi-Fi: no registered camera in the local list"};
  const std::string name = record->name().value_or("?");
  // As a person goes: the live page's menu, its settings button, the settings' Wi-Fi row. The menu
  // hands on that the camera is on this network, so the row opens the Wi-Fi page, not the reminder.
  platform::ui::testing::Driver driver(run.window);
  auto& loop = platform::RunLoop::main();
  loop.runUntil([&] { return live->menuButton() && live->menuButton()->isEnabled(); }, kWirelessDeadline);
  if (!live->menuButton() || !live->menuButton()->isEnabled())
    return {false, "local Wi-Fi: the live page's menu button stayed disabled"};
  if (!driver.tapBarButton(live->menuButton()))
    return {false, "local Wi-Fi: the live page's menu button: " + driver.lastError()};
  std::shared_ptr<DeviceMenuViewController> menu;
  loop.runUntil(
      [&] {
        menu = std::dynamic_pointer_cast<DeviceMenuViewController>(nav->topViewController());
        return menu != nullptr;
      },
      std::chrono::seconds(5));
  if (!menu) return {false, "local Wi-Fi: the menu button opened no device menu, " + alertShown()};
  settleFor(run, 500);
  std::shared_ptr<platform::ui::Button> settingsButton;
  for (auto& b : driver.findAllOf<platform::ui::Button>(menu->view()))
    if (b->tag() == DeviceMenuViewController::kSetting) settingsButton = b;
  if (!settingsButton || !driver.tap(settingsButton))
    return {false, "local Wi-Fi: the menu's settings button: " + driver.lastError()};
  auto settings = std::dynamic_pointer_cast<IPCamSetting>(nav->topViewController());
  if (!settings) return {false, "local Wi-Fi: the menu's settings button opened no settings page, " + alertShown()};
  const char* const wirelessKey = "IPCAMSETVC_TITLE_SECTION_WIRELESS_CONNECTION";
  loop.runUntil([&] { return settings->sectionOf(wirelessKey) >= 0; }, kWirelessDeadline);
  if (const std::string shown = waitForNoProgressDisplay(run, kWirelessDeadline); !shown.empty())
    return {false, "local Wi-Fi: a progress display stays over the settings page (" + shown + ")"};
  settleFor(run, 300);
  const int64_t section = settings->sectionOf(wirelessKey);
  if (section < 0) return {false, "local Wi-Fi: the settings page has no Wi-Fi row"};
  settings->table()->scrollToRowAtIndexPath(IndexPath::forRow(0, section), platform::ui::TableViewScrollPosition::Top,
                                            false);
  run.window->layoutIfNeeded();
  if (!driver.selectRow(settings->table(), IndexPath::forRow(0, section)))
    return {false, "local Wi-Fi: the settings' Wi-Fi row: " + driver.lastError()};
  auto page = std::dynamic_pointer_cast<IPCamSetting_WirelessTVC>(nav->topViewController());
  if (!page)
    return {false, "local Wi-Fi: the settings' Wi-Fi row opened " + nav->topViewController()->className() +
                       ", not the Wi-Fi page"};
  platform::RunLoop::main().runUntil(
      [&] { return !page->wirelessDataArray().empty() && !run.hub->isShowProgressHUD(); }, kWirelessDeadline);
  settleFor(run, 400);
  run.screen = run.window;
  // Closed once drawn by its back button: the live page is on top again for the steps after.
  run.afterScreen = [nav, live, &run] {
    if (const std::string error = backThroughPagesTo(run, nav, live); !error.empty())
      std::fprintf(stderr, "tessara: local Wi-Fi: %s\n", error.c_str());
  };
  if (page->wirelessDataArray().empty())
    return {false, "local Wi-Fi: " + name + "'s site survey did not come within 40 s"};
  std::string networks;
  for (const auto& n : page->wirelessDataArray())
    networks += (networks.empty() ? "" : ", ") + platform::stringValue(n, "ssid");
  return shows("local Wi-Fi: " + name + "'s Wi-Fi page from its settings' Wi-Fi row, on this network, joined to \"" +
                   page->wifiSSID() + "\", its survey of " + std::to_string(page->wirelessDataArray().size()) +
                   " other networks: " + networks,
               {"IPCamSetting_WirelessTVC"},
               {platform::stringValue(page->wirelessDataArray().front(), "ssid")});
}

StepOutcome cloudWirelessRemindStep(AppRun& run) {
  auto nav = deviceNavigation(run);
  std::shared_ptr<IPCamSetting> page;
  for (const auto& vc : nav->viewControllers())
    if (auto p = std::dynamic_pointer_cast<IPCamSetting>(vc)) page = p;
  if (!page) return {false, "camera Wi-Fi: the camera settings page is not open"};
  if (const std::string error = backThroughPagesTo(run, nav, page); !error.empty()) return {false, "camera Wi-Fi: " + error};
  settleFor(run, 200);
  const int64_t section = page->sectionOf("IPCAMSETVC_TITLE_SECTION_WIRELESS_CONNECTION");
  if (section < 0) return {false, "camera Wi-Fi: the settings page has no Wi-Fi row"};
  const bool overTunnel = page->lastConnType() != 1;
  platform::ui::testing::Driver driver(run.window);
  if (!driver.selectRow(page->table(), IndexPath::forRow(0, section)))
    return {false, "camera Wi-Fi: " + driver.lastError()};
  std::shared_ptr<IPCamSetting_WirelessRemind> remind;
  platform::RunLoop::main().runUntil(
      [&] { return (remind = std::dynamic_pointer_cast<IPCamSetting_WirelessRemind>(nav->topViewController())) != nullptr; },
      std::chrono::seconds(5));
  settleFor(run, 400);
  run.screen = run.window;
  if (!remind) return {false, "camera Wi-Fi: the Wi-Fi row opened no reminder, " + nav->topViewController()->className()};
  run.afterScreen = [nav, page, &run] {
    if (const std::string error = backThroughPagesTo(run, nav, page); !error.empty())
      std::fprintf(stderr, "tessara: camera Wi-Fi: %s\n", error.c_str());
  };
  return shows(std::string("camera Wi-Fi: the cloud camera's Wi-Fi row, grey ") +
                   (overTunnel ? "over the tunnel" : "on this network") +
                   ", opens the reminder to change it from the camera's own network",
               {"IPCamSetting_WirelessRemind"}, {platform::localizedString("wifi_setting")});
}

void leaveCameraSettings(AppRun& run) {
  auto nav = deviceNavigation(run);
  if (!nav) return;
  bool settings = false;
  for (const auto& vc : nav->viewControllers()) settings = settings || std::dynamic_pointer_cast<IPCamSetting>(vc);
  if (!settings) return;
  // Back to the settings page by the backs of the pages over it. The tablet's settings page shows no
  // back item: it stays until a person leaves it from the master column (a row, the list's switch) or
  // the application starts anew, as the run's next step has it.
  std::shared_ptr<platform::ui::ViewController> settingsPage;
  for (const auto& vc : nav->viewControllers())
    if (!settingsPage && std::dynamic_pointer_cast<IPCamSetting>(vc)) settingsPage = vc;
  if (const std::string error = backThroughPagesTo(run, nav, settingsPage); !error.empty())
    std::fprintf(stderr, "tessara: leaving the camera settings: %s\n", error.c_str());
  if (const std::string shown = waitForNoProgressDisplay(run, std::chrono::seconds(30)); !shown.empty())
    std::fprintf(stderr, "tessara: leaving the camera settings: a progress display stays up (%s)\n", shown.c_str());
  platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(500));
  run.window->layoutIfNeeded();
}

void settleFor(AppRun& run, int ms) {
  platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(ms));
  run.window->layoutIfNeeded();
}

}  // namespace tessara::app
