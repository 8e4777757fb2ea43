// A device's own pages: the phone's device menu and the firmware and removal pages (from the menu
// on the phone, opened beside the list on the tablet).
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "AppRun.h"
#include "AppSteps.h"
#include "StepKit.h"

#include "Classes/Core/tessaraBaseNavigationController.h"
#include "Classes/Devices/DeviceListViewCell.h"
#include "Classes/Devices/DeviceMenuViewController.h"
#include "Classes/Devices/FirmwareInfoViewController.h"
#include "Classes/Devices/RemoteDeviceListViewController.h"
#include "Classes/Devices/RemoveDeviceViewController.h"
#include "Classes/LiveView/StandardLiveViewController.h"
#include "Classes/UIKit/AsyncImageView.h"
#include "libs/TessaraServiceIntegrator/tessaraDevice.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/testing/Driver.h"

namespace tessara::app {

using platform::Value;
using namespace platform::ui;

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
  runFor(std::chrono::milliseconds(600));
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

namespace {

// Until the navigation's push or pop has ended.
void waitForTransition(const std::shared_ptr<NavigationController>& nav) {
  endTransition(nav);
  runFor(std::chrono::milliseconds(600));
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
  drawWindow(run);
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

}  // namespace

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

namespace {

// Tablet: the page bar's button of the code over the camera's page beside the list, and the page of
// the class it opened on the detail side, once its push ended (none: error says why).
template <class Page>
std::shared_ptr<Page> openFromPageBar(AppRun& run, int64_t code, std::string& error) {
  auto nav = deviceNavigation(run);
  if (error = tapPageBarButton(run, code); !error.empty()) return nullptr;
  std::shared_ptr<Page> page;
  platform::RunLoop::main().runUntil(
      [&] { return (page = std::dynamic_pointer_cast<Page>(nav->topViewController())) != nullptr; },
      std::chrono::seconds(5));
  waitForTransition(nav);
  drawWindow(run);
  if (!page)
    error = "the button opened " + (nav->topViewController() ? nav->topViewController()->className() : "nothing");
  return page;
}

}  // namespace

// Tablet: the firmware button of the page bar over the camera's live page.
StepOutcome firmwareStep(AppRun& run) {
  const Value camera = cloudEntry(run, "CAMERA");
  testing::Driver driver(run.window);
  // The bar offers the upgrade's button when the cloud knows a newer firmware, else the version's.
  const int64_t code =
      driver.findByTestId("page-bar-" + std::to_string(RemoteDeviceListViewController::kPageFirmwareUpgrade))
          ? RemoteDeviceListViewController::kPageFirmwareUpgrade
          : RemoteDeviceListViewController::kPageFirmware;
  std::string error;
  auto page = openFromPageBar<FirmwareInfoViewController>(run, code, error);
  if (!page) return {false, "firmware: the page bar's firmware button: " + error};
  const std::string version = platform::stringValue(camera, "fw_ver");
  return shows("firmware: the page bar's firmware button: " + platform::stringValue(camera, "name") + ", version \"" +
                   version + "\", " +
                   (page->showUpgrade() ? "the upgrade offered (not started)" : "no upgrade offered"),
               {"FirmwareInfoViewController"}, {version.empty() ? std::string() : "v" + version});
}

// Tablet: the removal button of the same page bar (the camera's), the removal not confirmed.
StepOutcome removalStep(AppRun& run) {
  const Value camera = cloudEntry(run, "CAMERA");
  std::string error;
  auto page = openFromPageBar<RemoveDeviceViewController>(run, RemoteDeviceListViewController::kPageRemove, error);
  if (!page) return {false, "removal: the page bar's removal button: " + error};
  return shows("removal: the page bar's removal button: " + platform::stringValue(camera, "name") + " (" +
                   platform::stringValue(camera, "korvono") + "), the removal offered (not confirmed)",
               {"RemoveDeviceViewController"}, {platform::stringValue(camera, "name")});
}

}  // namespace tessara::app
