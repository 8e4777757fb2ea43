// The camera's Wi-Fi repeater in the run (phone). The account's camera whose model repeats Wi-Fi
// opens its settings from its device menu, as a person reaches them; the extender row opens the
// repeater page, whose switch is turned on but not applied: the page then offers Apply and Cancel
// (and names the network the camera would offer, when the camera has one). A phone's repeater page
// has the switch row only (the security page is the tablet's). Once drawn the edit is dropped and
// the device list is on top again, the camera left as it was.
#include "RepeaterSteps.h"

#include "CameraSettingsSteps2.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "Classes/CameraSettings/IPCamSetting.h"
#include "Classes/CameraSettings/IPCamSetting_RepeaterVC.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Core/tessaraBaseNavigationController.h"
#include "Classes/Core/tessaraliteMainTabBarController.h"
#include "Classes/Devices/DeviceListViewController.h"
#include "Classes/Devices/DeviceMenuViewController.h"
#include "Classes/LiveView/StandardLiveViewController.h"
#include "SetupSteps.h"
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

constexpr auto kReadDeadline = std::chrono::seconds(40);

bool listsTag(const Value& list, const std::string& tag) {
  if (!list.is_array()) return false;
  for (const auto& t : list)
    if (t.is_string() && t.get<std::string>() == tag) return true;
  return false;
}

// The hub's cloud list entry of the first camera whose features say it repeats Wi-Fi.
Value repeaterCamera(AppRun& run) {
  const auto& list = run.hub->remoteDevice();
  for (size_t i = 0; list && i < list->count(); ++i)
    if (const Value* d = list->dictionaryAt(static_cast<int64_t>(i));
        d && (listsTag(d->value("device_feature", Value()), "REPEATER") ||
              listsTag(d->value("feature", Value()), "REPEATER")))
      return *d;
  return Value();
}

}  // namespace

StepOutcome cameraRepeaterStep(AppRun& run) {
  const Value camera = repeaterCamera(run);
  const std::string key = platform::stringValue(camera, "korvono");
  if (key.empty()) return {false, "camera repeater: no camera of the account repeats Wi-Fi"};
  const std::string name = platform::stringValue(camera, "name");
  auto nav = deviceNavigation(run);
  if (!nav) return {false, "camera repeater: no device navigation"};
  auto& loop = platform::RunLoop::main();
  platform::ui::testing::Driver driver(run.window);

  // The camera's row in the cloud list opens its live page, which reads the camera's
  // configuration (the repeater group included); its menu button opens the device menu. An
  // offline camera's row opens the menu at once.
  clearDrawnPages(run);
  if (const std::string error = popToList(run); !error.empty())
    return {false, "camera repeater: back to the list: " + error};
  if (const std::string error = tapTab(run, 1); !error.empty()) return {false, "camera repeater: " + error};
  auto tabs = run.hub->mainTabBarController();
  auto list = tabs ? std::dynamic_pointer_cast<DeviceListViewController>(tabs->remoteDeviceListVC()) : nullptr;
  const auto row = cloudListRow(run, key);
  if (!list || !row) return {false, "camera repeater: the cloud list does not show " + name};
  if (!driver.selectRow(list->listtableView(), IndexPath::forRow(*row, 0)))
    return {false, "camera repeater: " + name + "'s row: " + driver.lastError()};
  std::shared_ptr<StandardLiveViewController> live;
  std::shared_ptr<DeviceMenuViewController> menu;
  loop.runUntil(
      [&] {
        live = std::dynamic_pointer_cast<StandardLiveViewController>(nav->topViewController());
        menu = std::dynamic_pointer_cast<DeviceMenuViewController>(nav->topViewController());
        return menu || (live && live->menuButton() && live->menuButton()->isEnabled() &&
                        run.hub->camGetConfigureInfo(key).contains("REPEATER"));
      },
      kReadDeadline);
  if (!menu && !live) return {false, "camera repeater: " + name + "'s row opened neither its live page nor its menu"};
  if (!menu) {
    if (!run.hub->camGetConfigureInfo(key).contains("REPEATER"))
      return {false, "camera repeater: " + name + "'s repeater settings were not read within 40 s"};
    if (!driver.tapBarButton(live->menuButton()))
      return {false, "camera repeater: the live page's menu button: " + driver.lastError()};
    loop.runUntil(
        [&] {
          return (menu = std::dynamic_pointer_cast<DeviceMenuViewController>(nav->topViewController())) != nullptr;
        },
        std::chrono::seconds(5));
    if (!menu) return {false, "camera repeater: the live page's menu button opened no device menu"};
  }
  settleFor(run, 300);
  std::shared_ptr<platform::ui::Button> settingsButton;
  for (auto& b : driver.findAllOf<platform::ui::Button>(menu->view()))
    if (b->tag() == 2) settingsButton = b;
  if (!settingsButton || !driver.tap(settingsButton))
    return {false, "camera repeater: the menu's settings button: " + driver.lastError()};
  settleFor(run, 500);
  auto settings = std::dynamic_pointer_cast<IPCamSetting>(nav->topViewController());
  if (!settings) return {false, "camera repeater: the settings button opened no settings page"};
  int64_t section = -1;
  loop.runUntil([&] { return (section = settings->sectionOf("IPCAMSETVC_TITLE_SECTION_EXTENDER_MODE")) >= 0; },
                kReadDeadline);
  if (section < 0) return {false, "camera repeater: " + name + "'s settings show no extender row"};
  if (const std::string shown = waitForNoProgressDisplay(run, std::chrono::seconds(30)); !shown.empty())
    return {false, "camera repeater: the settings page's progress display stays up (" + shown + ")"};

  // The extender row opens the repeater page.
  if (!driver.selectRow(settings->table(), IndexPath::forRow(0, section)))
    return {false, "camera repeater: the extender row: " + driver.lastError()};
  std::shared_ptr<IPCamSetting_RepeaterVC> page;
  loop.runUntil(
      [&] { return (page = std::dynamic_pointer_cast<IPCamSetting_RepeaterVC>(nav->topViewController())) != nullptr; },
      std::chrono::seconds(5));
  if (!page) return {false, "camera repeater: the extender row opened no repeater page"};
  settleFor(run, 400);
  const bool wasOn = page->enableSwitch()->isOn();
  if (!wasOn && !driver.toggleSwitch(page->enableSwitch()))
    return {false, "camera repeater: the switch: " + driver.lastError()};
  settleFor(run, 800);
  run.screen = run.window;

  // Once drawn: the edit dropped, nothing sent, the device list on top again.
  std::weak_ptr<IPCamSetting_RepeaterVC> weakPage = page;
  run.afterScreen = [&run, weakPage] {
    if (auto p = weakPage.lock()) {
      platform::ui::testing::Driver driver(run.window);
      // The panel's Cancel (over the page's navigation) asks whether to drop the edit: its second
      // button drops it.
      bool dropped = driver.tap(driver.findByText(
          "UI_BTN_CANCEL", p->navigationController() ? p->navigationController()->view() : p->view()));
      if (dropped) {
        platform::RunLoop::main().runUntilIdle();
        dropped = driver.tapAlertButton(driver.topAlertView(), 1);
      }
      if (!dropped) std::fprintf(stderr, "tessara: camera repeater: Cancel: %s\n", driver.lastError().c_str());
    }
    if (const std::string error = popToList(run); !error.empty())
      std::fprintf(stderr, "tessara: camera repeater: back to the list: %s\n", error.c_str());
    if (const std::string shown = waitForNoProgressDisplay(run, std::chrono::seconds(30)); !shown.empty())
      std::fprintf(stderr, "tessara: camera repeater: a progress display stays up (%s)\n", shown.c_str());
    platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(300));
    run.window->layoutIfNeeded();
  };
  if (!page->enableSwitch()->isOn()) return {false, "camera repeater: the switch did not turn on"};
  // The page shows the switch and the panel alone: the camera's name and networks stay off the line.
  return shows(std::string("camera repeater: the Wi-Fi Repeater page from a camera's settings (its extender row), "
                           "the Repeater switch ") +
                   (wasOn ? "on" : "switched on (not applied)") + "; Cancel and Apply offered",
               {"IPCamSetting_RepeaterVC"}, {platform::localizedString("IPCAMSETREPEATERROOTVC_TITLE_ROW_ENABLE")});
}

}  // namespace tessara::app
