// A camera out of its box set up on the home network (phone, signed in): from its power-on page
// over the wired install guide, and again through its own access point up to the rejoin page.
#include <algorithm>
#include <string>
#include <vector>

#include "AppRun.h"
#include "AppSteps.h"
#include "SetupSteps.h"
#include "StepKit.h"

#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Core/tessaraBaseNavigationController.h"
#include "Classes/Core/tessaraliteMainTabBarController.h"
#include "Classes/Devices/LocalDeviceListViewController.h"
#include "Classes/Devices/RemoteDeviceListViewController.h"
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
#include "platform/foundation/Localization.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/testing/Driver.h"

namespace tessara::app {

using platform::Value;
using namespace platform::ui;

namespace {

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
  runFor(std::chrono::milliseconds(500));
  run.window->layoutIfNeeded();
  return topPage<Page>(run);
}

// A person's wait for a page's slide before the next touch.
void settleSetup(AppRun& run) {
  runFor(std::chrono::milliseconds(700));
  run.window->layoutIfNeeded();
}

std::string alertOfSetup(platform::ui::testing::Driver& driver) {
  return driver.hasAlert() ? " (alert \"" + driver.alertTitle() + ": " + driver.alertMessage() + "\")" : "";
}

// The phone started and signed in (its cloud tab), then the wizard as a person opens it for the
// camera out of its box: the local list's add-camera row, the QR code page's yes, the sticker read
// by the phone's camera, up to the power-on page. An error text, or "" when that page shows.
std::string beginSetup(AppRun& run, const BoxedCamera& cam) {
  if (cam.mac.empty() || cam.model.empty()) return "the home network names no camera out of its box";
  if (const std::string error = uncoverAppMenu(run); !error.empty()) return error;
  if (const std::string error = backToTabs(run); !error.empty()) return error;
  if (const std::string error = tapTab(run, 0); !error.empty()) return error;
  auto tabs = run.hub->mainTabBarController();
  auto list = std::dynamic_pointer_cast<LocalDeviceListViewController>(tabs->selectedViewController());
  if (!list) return "the local tab shows no local list";
  auto& loop = platform::RunLoop::main();
  // The list's scan of the home network ends before its rows answer.
  loop.runUntil([&] { return list->acceptsTaps(); }, std::chrono::seconds(30));
  if (!list->acceptsTaps()) return "the local list's scan did not end within 30 s";
  if (const std::string shown = waitForNoProgressDisplay(run, std::chrono::seconds(30)); !shown.empty())
    return "a progress display stays over the local list (" + shown + ")";
  run.window->layoutIfNeeded();
  auto devices = run.hub->localDevice();
  const int64_t addRow = devices ? static_cast<int64_t>(devices->count()) : 0;
  platform::ui::testing::Driver driver(run.window);
  if (!driver.selectRow(list->listtableView(), IndexPath::forRow(addRow, 0)))
    return "the local list's add-camera row: " + driver.lastError();
  std::shared_ptr<QRCodeViewController> qr;
  loop.runUntil([&] { return (qr = topPage<QRCodeViewController>(run)) != nullptr || driver.hasAlert(); },
                std::chrono::seconds(5));
  if (!qr) return "the add-camera row opened no QR code page" + alertOfSetup(driver);
  settleSetup(run);
  // The phone's camera looks at the sticker the home network drew (home.json "camera_frames").
  if (!driver.tap(qr->buttonNext())) return "the QR code page's yes: " + driver.lastError();
  auto power = waitForPage<DevicePowerOnViewController>(run, std::chrono::seconds(10));
  if (!power) return "the phone's camera read no setup code from the sticker within 10 s" + alertOfSetup(driver);
  std::string read = qr->scanResult().macAddr, bare = cam.mac;
  std::erase(bare, ':');
  if (read != bare) return "the sticker named " + read + ", not the camera out of its box (" + bare + ")";
  return {};
}

// From the power-on page's next to the first step of the method's install guide: the WPS question
// answered "no", the method's card in the list. The guide's first step, or none (`error` says why).
std::shared_ptr<QIGViewController> openGuide(AppRun& run, uint64_t method, std::string& error) {
  platform::ui::testing::Driver driver(run.window);
  auto power = topPage<DevicePowerOnViewController>(run);
  if (!power) return error = "no power-on page", nullptr;
  if (!driver.tapBarButton(power->navigationItem().rightBarButtonItem()))
    return error = "the power-on page's next took no tap (" + driver.lastError() + ")", nullptr;
  settleSetup(run);
  if (auto wps = topPage<WPSPromotionViewController>(run)) {
    if (!driver.tap(wps->backButton())) return error = "the WPS question's no: " + driver.lastError(), nullptr;
    settleSetup(run);
  }
  if (auto methods = topPage<OnlineSetupListViewController>(run)) {
    const auto& rows = methods->arQIGType();
    auto at = std::find(rows.begin(), rows.end(), method);
    if (at == rows.end()) return error = "the method list does not offer the method", nullptr;
    if (!driver.selectRow(methods->camTypetableview(), IndexPath::forRow(at - rows.begin(), 0)))
      return error = "the method list's row: " + driver.lastError(), nullptr;
    settleSetup(run);
  }
  auto guide = waitForPage<QIGViewController>(run, std::chrono::seconds(5));
  if (!guide) {
    auto nav = run.hub->mainNavigationController();
    auto top = nav ? nav->topViewController() : nullptr;
    error =
        "no install guide opened (" + (top ? top->className() : std::string("nothing")) + ")" + alertOfSetup(driver);
    return nullptr;
  }
  return guide;
}

// Next on each step of the guide up to its last: the steps walked (the first counts), 0 when a
// step's next failed (`error` says why).
size_t walkGuide(AppRun& run, std::shared_ptr<QIGViewController>& step, std::string& error) {
  platform::ui::testing::Driver driver(run.window);
  size_t steps = 1;
  while (!step->isLastStep() && steps < 10) {
    if (!driver.tapBarButton(step->navigationItem().rightBarButtonItem()))
      return error = "step " + std::to_string(steps) + "'s next: " + driver.lastError(), 0;
    auto next = waitForPage<QIGViewController>(run, std::chrono::seconds(5));
    if (!next || next == step) return error = "step " + std::to_string(steps + 1) + " did not open", 0;
    step = next;
    ++steps;
  }
  if (!step->isLastStep()) return error = "the guide has no last step", 0;
  return steps;
}

std::string homeWifi(const std::string& key) {
  const Value& peers = platform::settings("peers");
  const Value demo = peers.is_object() ? peers.value("demo", Value::object()) : Value::object();
  return platform::stringValue(demo.value("home_wifi", Value::object()), key);
}

}  // namespace

StepOutcome setupPowerOnStep(AppRun& run) {
  const BoxedCamera cam = boxedCamera(run);
  if (const std::string error = beginSetup(run, cam); !error.empty()) return {false, "setup: " + error};
  return shows("setup: the power-on page of a " + cam.model + " out of its box (" + cam.mac +
                   "), as its QR code opens the wizard: power the camera on",
               {"DevicePowerOnViewController"}, {platform::localizedString("power_cube")});
}

StepOutcome setupGuideStep(AppRun& run) {
  std::string error;
  auto step = openGuide(run, QIGViewController::kEthernet, error);
  if (!step) return {false, "setup guide: " + error};
  const size_t steps = walkGuide(run, step, error);
  if (steps == 0) return {false, "setup guide: " + error};
  const std::string key = step->dataArray().empty() ? std::string() : step->dataArray().back();
  // The step's picture shows; its text too, save for the unplug step, which a wired guide shows
  // without text.
  std::vector<std::string> texts, pictures;
  if (!key.empty() && key != "unplug_ethernet_outdoor") texts.push_back(platform::localizedString(key));
  if (!key.empty()) pictures.push_back(key);
  return shows("setup guide: the Ethernet install guide walked to its last step (" + std::to_string(steps) +
                   " steps, the last \"" + key + "\"" +
                   (key == "unplug_ethernet_outdoor" ? ", its picture alone" : "") + "), its ready button",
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
  if (const std::string shown = waitForNoProgressDisplay(run, kSetupDeadline); !shown.empty())
    return {false, "setup finish: a progress display stays over the finish page (" + shown + ")"};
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
  // The wizard went by itself: the tabs are back on top, and a person touches the cloud tab
  // without waiting for the last slide to end.
  auto nav = run.hub->mainNavigationController();
  if (!nav || nav->topViewController() != run.hub->mainTabBarController()) {
    auto top = nav ? nav->topViewController() : nullptr;
    return {false, "setup done: the wizard left " + (top ? top->className() : std::string("nothing")) + " on top"};
  }
  if (const std::string error = tapTab(run, 1); !error.empty()) return {false, "setup done: " + error};
  if (const std::string shown = waitForNoProgressDisplay(run, kSetupDeadline); !shown.empty())
    return {false, "setup done: a progress display stays over the cloud list (" + shown + ")"};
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
  if (cam.accessPoint.empty()) return {false, "setup over its network: the camera has no access point"};
  if (const std::string error = beginSetup(run, cam); !error.empty())
    return {false, "setup over its network: " + error};
  // The camera was set up from its sticker before: its reset button takes it back out of its box.
  if (const std::string error = pressSetupCameraReset(run); !error.empty())
    return {false, "setup over its network: " + error};
  std::string error;
  auto step = openGuide(run, QIGViewController::kDirect, error);
  if (!step) return {false, "setup over its network: " + error};
  if (walkGuide(run, step, error) == 0) return {false, "setup over its network: " + error};
  // As the guide asks, the phone joins the camera's own Wi-Fi (the simulated network's state: a
  // person does that in the phone's settings, outside this application); then its ready.
  run.joinWifi(cam.accessPoint);
  platform::ui::testing::Driver driver(run.window);
  if (!driver.tapBarButton(step->navigationItem().rightBarButtonItem()))
    return {false, "setup over its network: the guide's ready: " + driver.lastError()};
  if (!waitForPage<ConnecttoCamAPViewCtrler>(run, std::chrono::seconds(5)))
    return {false, "setup over its network: the guide's ready opened no access-point page" + alertOfSetup(driver)};
  return shows("setup over its network: the camera reset by its button; the phone joined the camera's own Wi-Fi \"" +
                   cam.accessPoint + "\"; the access-point page of the " + cam.model,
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
  if (const std::string shown = waitForNoProgressDisplay(run, kSetupDeadline); !shown.empty())
    return {false, "setup survey: a progress display stays over the survey (" + shown + ")"};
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
  if (const std::string shown = waitForNoProgressDisplay(run, kSetupDeadline); !shown.empty())
    return {false, "setup rejoin: a progress display stays over the rejoin page (" + shown + ")"};
  run.window->layoutIfNeeded();
  return shows("setup rejoin: the camera took the home's Wi-Fi \"" + ssid +
                   "\" and left its own; the phone, still on \"" + run.joinedWifi().value_or("") +
                   "\", is asked to rejoin the home Wi-Fi",
               {"GuideConnectWifiViewCtrler"});
}

}  // namespace tessara::app
