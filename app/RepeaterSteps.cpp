// The camera's Wi-Fi repeater in the run (phone). The account's camera whose model repeats Wi-Fi
// opens its settings from its device menu, as a person reaches them; the extender row opens the
// repeater page, whose switch is turned on but not applied: the page then offers Apply and Cancel
// (and names the network the camera would offer, when the camera has one). A phone's repeater page
// has the switch row only (the security page is the tablet's). Once drawn the edit is dropped and
// the device list is on top again, the camera left as it was.
#include "RepeaterSteps.h"

#include "CameraSettingsSteps2.h"

#include <chrono>
#include <memory>
#include <string>

#include "Classes/CameraSettings/IPCamSetting.h"
#include "Classes/CameraSettings/IPCamSetting_RepeaterVC.h"
#include "Classes/Core/CameraHandler.h"
#include "Classes/Core/HubPages.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Devices/DeviceMenuViewController.h"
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

// Keeps the camera's connection open while its settings are read, as a live page under the menu does.
struct Reader : CameraDelegate {
  void onCameraDidReceiveData(const CameraResponseData&) override {}
};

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

  // The camera's configuration, repeater group included, as its live page leaves it read.
  auto reader = std::make_shared<Reader>();
  run.hub->camSetDelegate(CameraHandler::kTypeCloud, key, reader);
  run.hub->camStartVideo(CameraHandler::kTypeCloud, key, std::nullopt);
  loop.runUntil(
      [&] {
        const Value c = run.hub->camGetConfigureInfo(key);
        return c.is_object() && c.contains("REPEATER") && c.contains("DATETIME");
      },
      kReadDeadline);
  run.hub->camStopVideo(CameraHandler::kTypeCloud, key, Value());
  if (!run.hub->camGetConfigureInfo(key).contains("REPEATER")) {
    run.hub->camRemoveDelegate(CameraHandler::kTypeCloud, key, reader.get());
    return {false, "camera repeater: " + name + "'s repeater settings were not read within 40 s"};
  }

  // Its device menu, then the menu's settings button.
  clearDrawnPages(run);
  popToList(run);
  auto menu = std::dynamic_pointer_cast<DeviceMenuViewController>(HubPages::make("DeviceMenuViewController"));
  if (!menu) return {false, "camera repeater: the device menu is not registered"};
  menu->setPageArguments(Value{{"tessaraDevice", camera}, {"connectType", 0}, {"isLocalDevice", false}});
  nav->pushViewController(menu, false);
  settleFor(run, 300);
  std::shared_ptr<platform::ui::Button> settingsButton;
  for (auto& b : driver.findAllOf<platform::ui::Button>(menu->view()))
    if (b->tag() == 2) settingsButton = b;
  if (!settingsButton || !driver.tap(settingsButton))
    return {false, "camera repeater: the menu's settings button: " + driver.lastError()};
  settleFor(run, 500);
  run.hub->camRemoveDelegate(CameraHandler::kTypeCloud, key, reader.get());
  auto settings = std::dynamic_pointer_cast<IPCamSetting>(nav->topViewController());
  if (!settings) return {false, "camera repeater: the settings button opened no settings page"};
  int64_t section = -1;
  loop.runUntil(
      [&] { return (section = settings->sectionOf("IPCAMSETVC_TITLE_SECTION_EXTENDER_MODE")) >= 0; }, kReadDeadline);
  run.hub->forceCloseProgressHUD();
  if (section < 0) return {false, "camera repeater: " + name + "'s settings show no extender row"};

  // The extender row opens the repeater page.
  settings->table()->scrollToRowAtIndexPath(IndexPath::forRow(0, section),
                                            platform::ui::TableViewScrollPosition::Top, false);
  run.window->layoutIfNeeded();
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
    if (auto p = weakPage.lock()) p->cancelAll();
    popToList(run);
    run.hub->forceCloseProgressHUD();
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
