#include "BleSetupSteps.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Setup/BLEDevicePinCodeViewController.h"
#include "Classes/Setup/DeviceModelTableViewController.h"
#include "Classes/Setup/DevicePasswordSettingViewController.h"
#include "Classes/Setup/DevicePowerOnViewController.h"
#include "Classes/Setup/OnlineSetupListViewController.h"
#include "Classes/Setup/QIGViewController.h"
#include "Classes/Setup/QRCodeViewController.h"
#include "Classes/Setup/SiteSurveyTableViewController.h"
#include "Classes/Setup/WPSPromotionViewController.h"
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

// Leaves the wizard once the screen is drawn, by its pages' back items (the flag off, back on the
// list; a tablet's wizard slides off the split view).
void leaveSetup(AppRun& run) {
  run.afterScreen = [&run] {
    if (const std::string error = leaveWizardByBack(run); !error.empty())
      std::fprintf(stderr, "tessara: setup over Bluetooth LE: leaving the wizard: %s\n", error.c_str());
  };
}

template <class Page>
std::shared_ptr<Page> waitForTop(AppRun& run, platform::ui::testing::Driver& driver, std::chrono::seconds deadline) {
  std::shared_ptr<Page> page;
  platform::RunLoop::main().runUntil([&] { return (page = bleTopPage<Page>(run)) != nullptr || driver.hasAlert(); },
                                     deadline);
  if (page) bleSettle(run);
  return page;
}

// What the wizard shows on top, for a line.
std::string topName(AppRun& run) {
  auto nav = wizardNavigation(run);
  auto top = nav ? nav->topViewController() : nullptr;
  return top ? top->className() : std::string("nothing");
}

// From the local list's add-camera to the survey, as a person without the camera's QR code at hand
// goes: the QR page's "no", the camera's model in the list (its first hardware version when asked),
// the power-on page's next, the WPS question's "no", the method list's Bluetooth LE card, the
// guide's steps to its last; then the PIN page, which searches for the model's cameras in setup:
// the camera of the setup name, the PIN of its sticker typed, next. "" or what stopped it.
std::string walkToSurvey(AppRun& run, const BleCamera& cam) {
  platform::ui::testing::Driver driver(run.window);
  if (const std::string error = openWizardFromLocalList(run); !error.empty()) return error;
  auto qr = waitForTop<QRCodeViewController>(run, driver, std::chrono::seconds(5));
  if (!qr) return "the add-camera row opened no QR code page" + alertText(driver);
  if (!driver.tap(driver.findByText("no", qr->view()))) return "the QR code page's no: " + driver.lastError();
  auto models = waitForTop<DeviceModelTableViewController>(run, driver, std::chrono::seconds(5));
  if (!models) return "the QR code page's no opened no model list" + alertText(driver);
  const auto& names = models->models();
  const auto at = std::find(names.begin(), names.end(), cam.model);
  if (at == names.end()) return "the model list does not offer " + cam.model;
  if (!driver.selectRow(models->tableView(), platform::ui::IndexPath::forRow(at - names.begin(), 0)))
    return "the model list's " + cam.model + ": " + driver.lastError();
  bleSettle(run);
  if (auto versions = bleTopPage<DeviceHWTableViewController>(run))
    if (!driver.selectRow(versions->tableView(), platform::ui::IndexPath::forRow(0, 0)))
      return "the hardware version list: " + driver.lastError();
  auto power = waitForTop<DevicePowerOnViewController>(run, driver, std::chrono::seconds(5));
  if (!power) return "the model opened no power-on page (" + topName(run) + ")" + alertText(driver);
  if (!driver.tapBarButton(power->navigationItem().rightBarButtonItem()))
    return "the power-on page's next: " + driver.lastError();
  bleSettle(run);
  if (auto wps = bleTopPage<WPSPromotionViewController>(run)) {
    if (!driver.tap(wps->backButton())) return "the WPS question's no: " + driver.lastError();
    bleSettle(run);
  }
  if (auto methods = bleTopPage<OnlineSetupListViewController>(run)) {
    const auto& rows = methods->arQIGType();
    auto ble = std::find(rows.begin(), rows.end(), QIGViewController::kBLE);
    if (ble == rows.end()) return "the method list offers no Bluetooth LE";
    if (!driver.selectRow(methods->camTypetableview(), platform::ui::IndexPath::forRow(ble - rows.begin(), 0)))
      return "the method list's Bluetooth LE card: " + driver.lastError();
    bleSettle(run);
  }
  std::shared_ptr<QIGViewController> guide;
  for (int steps = 0; (guide = bleTopPage<QIGViewController>(run)) && steps < 10; ++steps) {
    if (!driver.tapBarButton(guide->navigationItem().rightBarButtonItem()))
      return "the install guide's next: " + driver.lastError();
    bleSettle(run);
  }
  auto pin = waitForTop<BLEDevicePinCodeViewController>(run, driver, std::chrono::seconds(10));
  if (!pin) return "the guide's last step opened no PIN page (" + topName(run) + ")" + alertText(driver);
  // The page searches a few seconds at a time; the camera answers under its setup name.
  int64_t row = -1;
  platform::RunLoop::main().runUntil(
      [&] {
        row = -1;
        for (size_t i = 0; i < pin->devices().size() && row < 0; ++i)
          if (pin->devices()[i]->name() == cam.setupName) row = static_cast<int64_t>(i);
        return (row >= 0 && !pin->hasPendingSearch()) || driver.hasAlert();
      },
      std::chrono::seconds(30));
  if (row < 0) return "the PIN page found no " + cam.setupName + " within 30 s" + alertText(driver);
  if (const std::string shown = waitForNoProgressDisplay(run, std::chrono::seconds(30)); !shown.empty())
    return "the PIN page's progress display stays up (" + shown + ")";
  if (!driver.selectRow(pin->bleDeviceTable(), platform::ui::IndexPath::forRow(row, 0)))
    return "the PIN page's " + cam.setupName + ": " + driver.lastError();
  if (!driver.focus(pin->pincodeTF())) return "the PIN field: " + driver.lastError();
  driver.typeText(pin->pincodeTF(), cam.pin);
  if (!driver.tapBarButton(pin->doneItem())) return "the PIN keyboard's done: " + driver.lastError();
  if (!driver.tapBarButton(pin->navigationItem().rightBarButtonItem()))
    return "the PIN page's next: " + driver.lastError();
  if (!waitForTop<SiteSurveyTableViewController>(run, driver, std::chrono::seconds(60)))
    return "the PIN page opened no survey within 60 s (" + topName(run) + ")" + alertText(driver);
  return {};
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
  if (const std::string error = walkToSurvey(run, cam); !error.empty())
    return {false, "setup over Bluetooth LE: " + error};
  auto survey = bleTopPage<SiteSurveyTableViewController>(run);
  platform::ui::testing::Driver driver(run.window);
  loop.runUntil([&] { return !survey->wirelessDataArray().empty() || driver.hasAlert(); }, std::chrono::seconds(30));
  if (survey->wirelessDataArray().empty())
    return {false, "setup over Bluetooth LE: the camera listed no network within 30 s" + alertText(driver)};
  if (const std::string shown = waitForNoProgressDisplay(run, std::chrono::seconds(30)); !shown.empty())
    return {false, "setup over Bluetooth LE: the survey's progress display stays up (" + shown + ")"};
  bleSettle(run);
  std::string names;
  for (const auto& n : survey->wirelessDataArray())
    names += (names.empty() ? "" : ", ") + platform::stringValue(n.ap, "ssid");
  const bool unlocked = survey->currentDeviceBLEInfo() != nullptr;
  return shows("setup over Bluetooth LE: " + std::string(run.tablet ? "in the wizard over the split view, " : "") +
                   "the " + machine(run) + " on \"" + run.joinedWifi().value_or("") +
                   "\"; the camera found by its setup name " + cam.setupName +
                   (unlocked ? ", unlocked by its PIN," : "") + " lists " +
                   std::to_string(survey->wirelessDataArray().size()) + " Wi-Fi networks it sees: " + names +
                   " (the wizard from the local list's add-camera without the QR code: the camera's model, the "
                   "Bluetooth LE guide, the PIN page with the PIN of the camera's sticker)",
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
  if (const std::string shown = waitForNoProgressDisplay(run, std::chrono::seconds(30)); !shown.empty())
    return {false, "setup over Bluetooth LE: the password page's progress display stays up (" + shown + ")"};
  bleSettle(run);
  const auto found = run.hub->getSetupDeviceInfo();
  const std::string mac = found && found->mac() ? *found->mac() : std::string();
  return shows("setup over Bluetooth LE: the camera took the home's Wi-Fi \"" + ssid +
                   "\" over the radio, joined it and was found on the home network (" + mac +
                   "): its password page",
               {"DevicePasswordSettingViewController"});
}

}  // namespace tessara::app
