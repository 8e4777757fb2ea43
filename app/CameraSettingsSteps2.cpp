// The camera's Wi-Fi pages in the run. On the phone, over the local camera's live page, its Wi-Fi
// page as its settings open it for a camera on this network: the camera's state, then its site
// survey, sorted without the joined network; once drawn its back button leads to the live page
// again. From the cloud camera's settings page the Wi-Fi row, grey over the relay, opens the
// reminder instead. The tablet leaves its settings pages once its last settings screen is drawn.
#include "CameraSettingsSteps2.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Classes/CameraSettings/IPCamSetting.h"
#include "Classes/CameraSettings/IPCamSetting_WirelessTVC.h"
#include "Classes/Core/HubPages.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/LiveView/LiveStreamPage.h"
#include "Classes/UIKit/RebootFormVC.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/testing/Driver.h"

namespace tessara::app {

namespace {

using platform::Value;
using platform::ui::IndexPath;

constexpr auto kWirelessDeadline = std::chrono::seconds(40);

Value texts(const std::optional<std::vector<std::string>>& list) {
  Value out = Value::array();
  if (list)
    for (const auto& t : *list) out.push_back(t);
  return out;
}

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
  auto live = nav ? std::dynamic_pointer_cast<LiveStreamPage>(nav->topViewController()) : nullptr;
  if (!live) return {false, "local Wi-Fi: the local camera's live page is not on screen"};
  // The live page's camera: the registered one of the local list, as the live step chose it.
  auto devices = run.hub->localDevice();
  const DeviceWCPInfo* record = nullptr;
  for (int64_t i = 0; devices && i < static_cast<int64_t>(devices->count()); ++i)
    if (const auto* r = devices->recordAt(i); r && r->reg()) record = r;
  if (!record || !record->mac()) return {false, "local Wi-Fi: no registered camera in the local list"};
  const std::string mac = *record->mac();
  const std::string name = record->name().value_or("?");
  // As the settings page opens it for a camera of this network: not the cloud mode, by its MAC. The
  // page is opened by code: the settings page a person reaches through the live page's menu knows
  // no connection type (nothing records "connectType" in the hub's configuration of the camera), so
  // its Wi-Fi row opens the reminder for a camera on this network too.
  auto page = std::dynamic_pointer_cast<IPCamSetting_WirelessTVC>(HubPages::make("IPCamSetting_WirelessTVC"));
  if (!page) return {false, "local Wi-Fi: the Wi-Fi page is not registered"};
  page->setPageArguments(Value{{"mode", run.hub->isRemoteDevice(mac)},
                               {"infoDict",
                                {{"korvono", mac},
                                 {"mac", mac},
                                 {"name", name},
                                 {"feature", texts(record->feature())},
                                 {"device_feature", texts(record->deviceFeature())}}}});
  nav->pushViewController(page, true);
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
  return shows("local Wi-Fi: " + name + "'s Wi-Fi page straight from the camera on this network, joined to \"" +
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
  // Back to the settings page; the tablet's settings page itself shows no back item (a person
  // leaves it from the master column), so the content side goes back to its first page by code.
  std::shared_ptr<platform::ui::ViewController> settingsPage;
  for (const auto& vc : nav->viewControllers())
    if (!settingsPage && std::dynamic_pointer_cast<IPCamSetting>(vc)) settingsPage = vc;
  if (const std::string error = backThroughPagesTo(run, nav, settingsPage); !error.empty())
    std::fprintf(stderr, "tessara: leaving the camera settings: %s\n", error.c_str());
  nav->popToRootViewControllerAnimated(false);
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
