#include "BleSetupSteps.h"

#include <chrono>
#include <memory>
#include <string>

#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Core/tessaraBaseNavigationController.h"
#include "Classes/Setup/DevicePasswordSettingViewController.h"
#include "Classes/Setup/SiteSurveyTableViewController.h"
#include "SetupSteps.h"
#include "libs/ble/DeviceBLEManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/testing/Driver.h"

namespace tessara::app {

namespace {

using platform::Value;

struct BleCamera {
  std::string model, setupName, pin, mac, name;
};

// The home's camera in Bluetooth LE setup: its QR code's content (model, setup name, PIN) from the
// peers settings, its MAC as the home network describes it.
BleCamera bleCamera(const AppRun& run) {
  const Value& peers = platform::settings("peers");
  const Value demo = peers.is_object() ? peers.value("demo", Value::object()) : Value::object();
  const Value cam = demo.value("ble_camera", Value::object());
  BleCamera c;
  c.model = platform::stringValue(cam, "model");
  c.setupName = platform::stringValue(cam, "ble_name");
  c.pin = platform::stringValue(cam, "pin");
  c.name = platform::stringValue(cam, "name");
  c.mac = platform::stringValue(run.home.value("ble", Value::object()), "mac");
  return c;
}

std::string bleHomeWifi(const std::string& key) {
  const Value& peers = platform::settings("peers");
  const Value demo = peers.is_object() ? peers.value("demo", Value::object()) : Value::object();
  return platform::stringValue(demo.value("home_wifi", Value::object()), key);
}

// The wizard's page on top: the phone's main navigation, or the tablet's wizard over the split view.
template <class Page>
std::shared_ptr<Page> bleTopPage(AppRun& run) {
  auto nav = wizardNavigation(run);
  return nav ? std::dynamic_pointer_cast<Page>(nav->topViewController()) : nullptr;
}

// What the lines call the device the run plays.
std::string machine(const AppRun& run) {
  return run.tablet ? "tablet" : "phone";
}

void bleSettle(AppRun& run) {
  platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(500));
  run.window->layoutIfNeeded();
}

// Leaves the wizard as its leave function does: the flag off, back on the list (a tablet's wizard
// slides off the split view).
void leaveSetup(AppRun& run) {
  run.afterScreen = [&run] {
    run.hub->forceCloseProgressHUD();
    run.hub->setIsInSetupFlow(false);
    if (!run.tablet) {
      popToList(run);
      return;
    }
    if (auto nav = wizardNavigation(run)) {
      run.hub->popViewController(nav);
      platform::RunLoop::main().runUntil([&run] { return !wizardNavigation(run); }, std::chrono::seconds(5));
    }
  };
}

// Opens the survey as the wizard does once the QR code gave the PIN: on the phone's navigation, or
// on a tablet in the wizard's own navigation that slides over the split view.
bool openSurvey(AppRun& run, const std::shared_ptr<SiteSurveyTableViewController>& survey) {
  if (!run.tablet) {
    popToList(run);
    run.hub->mainNavigationController()->pushViewController(survey, false);
    return true;
  }
  auto& loop = platform::RunLoop::main();
  // A wizard an earlier step left open goes first.
  if (auto earlier = wizardNavigation(run)) {
    run.hub->popViewController(earlier);
    loop.runUntil([&run] { return !wizardNavigation(run); }, std::chrono::seconds(5));
  }
  run.hub->pushViewController(tessaraBaseNavigationController::create(survey));
  loop.runUntil([&] { return bleTopPage<SiteSurveyTableViewController>(run) == survey; }, std::chrono::seconds(5));
  return bleTopPage<SiteSurveyTableViewController>(run) == survey;
}

}  // namespace

StepOutcome bleSetupSurveyStep(AppRun& run) {
  clearDrawnPages(run);
  run.screen = run.window;
  const BleCamera cam = bleCamera(run);
  if (cam.mac.empty() || cam.setupName.empty() || cam.pin.empty())
    return {false, "setup over Bluetooth LE: the home network names no camera in Bluetooth LE setup"};
  // The phone is on the home Wi-Fi (an earlier setup may have left it on a camera's network).
  run.joinWifi(bleHomeWifi("ssid"));
  auto manager = DeviceBLEManager::sharedManager();
  auto& loop = platform::RunLoop::main();
  loop.runUntil([&] { return manager->isBluetoothOn(); }, std::chrono::seconds(10));
  if (!manager->isBluetoothOn()) return {false, "setup over Bluetooth LE: the radio did not come on within 10 s"};
  // What the camera's QR code gave the wizard: model, setup name and PIN (and the MAC the scans
  // filter on); nothing was scanned before, so the hub holds no setup record.
  auto hub = run.hub;
  hub->setIsInSetupFlow(true);
  hub->setCurrentSetupDevModel(cam.model);
  hub->setCurrentSetupDevSSID(cam.setupName);
  hub->setCurrentSetupDevPinCode(cam.pin);
  std::string bare = cam.mac;
  std::erase(bare, ':');
  hub->setCurrentSetupDevMac(bare);
  hub->setSetupDeviceInfo(std::nullopt);
  auto survey = SiteSurveyTableViewController::initDeviceBLEinfo(nullptr);
  if (!openSurvey(run, survey)) {
    leaveSetup(run);
    return {false, "setup over Bluetooth LE: the survey did not open"};
  }
  platform::ui::testing::Driver driver(run.window);
  loop.runUntil([&] { return !survey->wirelessDataArray().empty() || driver.hasAlert(); }, std::chrono::seconds(30));
  if (survey->wirelessDataArray().empty()) {
    leaveSetup(run);
    return {false, "setup over Bluetooth LE: the camera listed no network within 30 s" + alertText(driver)};
  }
  hub->forceCloseProgressHUD();
  bleSettle(run);
  std::string names;
  for (const auto& n : survey->wirelessDataArray())
    names += (names.empty() ? "" : ", ") + platform::stringValue(n.ap, "ssid");
  const bool unlocked = survey->currentDeviceBLEInfo() != nullptr;
  return shows("setup over Bluetooth LE: " + std::string(run.tablet ? "in the wizard over the split view, " : "") +
                   "the " + machine(run) + " on \"" + run.joinedWifi().value_or("") +
                   "\"; the camera found by its setup name " + cam.setupName +
                   (unlocked ? ", unlocked by its PIN," : "") + " lists " +
                   std::to_string(survey->wirelessDataArray().size()) + " Wi-Fi networks it sees: " + names,
               {"SiteSurveyTableViewController"}, {bleHomeWifi("ssid")});
}

StepOutcome bleSetupPasswordStep(AppRun& run) {
  run.screen = run.window;
  platform::ui::testing::Driver driver(run.window);
  auto survey = bleTopPage<SiteSurveyTableViewController>(run);
  if (!survey) return {false, "setup over Bluetooth LE: no survey"};
  leaveSetup(run);
  const std::string ssid = bleHomeWifi("ssid");
  int64_t row = -1;
  for (size_t i = 0; i < survey->wirelessDataArray().size() && row < 0; ++i)
    if (platform::stringValue(survey->wirelessDataArray()[i].ap, "ssid") == ssid) row = static_cast<int64_t>(i);
  if (row < 0) return {false, "setup over Bluetooth LE: the survey does not list " + ssid};
  if (!driver.selectRow(survey->tableView(), platform::ui::IndexPath::forRow(row, 1)))
    return {false, "setup over Bluetooth LE: the row of " + ssid + ": " + driver.lastError()};
  auto& loop = platform::RunLoop::main();
  loop.runUntilIdle();
  // The phone is on the home Wi-Fi: its own network is the pick, no warning; the key is asked.
  if (driver.hasAlert() && driver.alertTag() == SiteSurveyTableViewController::kTagDifferentNetwork)
    return {false, "setup over Bluetooth LE: the " + machine(run) + "'s own network was taken for another one"};
  std::shared_ptr<platform::ui::TextField> field;
  if (auto alert = driver.topAlertView()) field = alert->textFieldAtIndex(0);
  if (auto c = driver.topAlertController(); c && !field && !c->textFields().empty()) field = c->textFields()[0];
  if (!field) return {false, "setup over Bluetooth LE: no prompt for the key of " + ssid + alertText(driver)};
  driver.typeText(field, bleHomeWifi("key"));
  if (!driver.answerAlert("UI_BTN_DONE")) return {false, "setup over Bluetooth LE: " + driver.lastError()};
  loop.runUntilIdle();
  if (!driver.tapBarButton(survey->navigationItem().rightBarButtonItem()))
    return {false, "setup over Bluetooth LE: the survey's next took no tap (" + driver.lastError() + ")"};
  // The camera takes the setting over the radio and joins; its state is polled until it has, then
  // the LAN's scan finds it and its cloud information opens the password page.
  std::shared_ptr<DevicePasswordSettingViewController> page;
  loop.runUntil(
      [&] { return (page = bleTopPage<DevicePasswordSettingViewController>(run)) != nullptr || driver.hasAlert(); },
      std::chrono::seconds(120));
  if (!page) {
    const auto seen = run.hub->getSetupDeviceInfo();
    return {false, "setup over Bluetooth LE: no password page within 120 s (state polls " +
                       std::to_string(survey->checkCount()) + ", verifying scans " +
                       std::to_string(survey->checkSSIDCount()) + ", found on the LAN: " +
                       (seen && seen->mac() ? *seen->mac() : std::string("nothing")) + ")" + alertText(driver)};
  }
  run.hub->forceCloseProgressHUD();
  bleSettle(run);
  const auto found = run.hub->getSetupDeviceInfo();
  const std::string mac = found && found->mac() ? *found->mac() : std::string();
  return shows("setup over Bluetooth LE: the camera took the home's Wi-Fi \"" + ssid +
                   "\" over the radio, joined it and was found on the home network (" + mac +
                   "): its password page",
               {"DevicePasswordSettingViewController"});
}

}  // namespace tessara::app
