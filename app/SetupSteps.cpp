// The setup wizard from the sticker on: "ready" on the guide's last step scans the home network for
// the camera whose MAC the code carries, its password page takes a new password, the phone without
// an account signs in inside the wizard, the account binds the camera, and the finish page waits
// until the cloud lists it. Afterwards the phone is without an account again, as the local steps
// had it.
#include "SetupSteps.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "Classes/Account/newEnableTessaraViewController.h"
#include "Classes/Account/tessaraSignInViewController.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Core/tessaraBaseNavigationController.h"
#include "Classes/Core/tessaraliteMainTabBarController.h"
#include "Classes/Devices/DeviceListViewController.h"
#include "Classes/Devices/LocalDeviceListViewController.h"
#include "libs/TessaraServiceIntegrator/FeatureManager.h"
#include "libs/TessaraServiceIntegrator/TessaraServiceIntegrator.h"
#include "Classes/Setup/DevicePasswordSettingViewController.h"
#include "Classes/Setup/QIGViewController.h"
#include "Classes/Setup/SetupFinishViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/net/UrlLoader.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/testing/Driver.h"

namespace tessara::app {

namespace {

using platform::Value;

constexpr auto kDeadline = std::chrono::seconds(60);
// The camera's new admin password (the demo's own passwords never show in a line).
constexpr const char* kNewPassword = "garden-gate-2026";

std::string demoText(const std::string& key) {
  const Value& peers = platform::settings("peers");
  const Value demo = peers.is_object() ? peers.value("demo", Value::object()) : Value::object();
  return platform::stringValue(demo, key);
}

std::shared_ptr<platform::ui::NavigationController> mainNav(AppRun& run) {
  return run.hub->mainNavigationController();
}

template <class Page>
std::shared_ptr<Page> onTop(AppRun& run) {
  auto nav = mainNav(run);
  return nav ? std::dynamic_pointer_cast<Page>(nav->topViewController()) : nullptr;
}

void settle(AppRun& run, std::chrono::milliseconds wait = std::chrono::milliseconds(700)) {
  platform::RunLoop::main().runUntil([] { return false; }, wait);
  run.window->layoutIfNeeded();
}

std::string alertOf(platform::ui::testing::Driver& driver) {
  return driver.hasAlert() ? " (alert \"" + driver.alertTitle() + ": " + driver.alertMessage() + "\")" : "";
}

// The account's flow the wizard presented, as a navigation controller.
std::shared_ptr<platform::ui::NavigationController> presentedFlow(AppRun& run) {
  auto nav = mainNav(run);
  return nav ? std::dynamic_pointer_cast<platform::ui::NavigationController>(nav->presentedViewController()) : nullptr;
}

std::string setupNumber(const AppRun& run) {
  return platform::stringValue(run.home.value("setup_camera", Value::object()), "tessara_id");
}

}  // namespace

std::optional<int64_t> cloudListRow(AppRun& run, const std::string& number) {
  const auto& list = run.hub->remoteDevice();
  for (size_t i = 0; list && i < list->count(); ++i)
    if (const Value* d = list->dictionaryAt(static_cast<int64_t>(i)); d && platform::stringValue(*d, "korvono") == number)
      return static_cast<int64_t>(i);
  return std::nullopt;
}

void showInCloudList(AppRun& run, const std::string& number) {
  auto tabs = run.hub->mainTabBarController();
  if (!tabs) return;
  tabs->setSelectedIndex(1);
  run.window->layoutIfNeeded();
  auto page = std::dynamic_pointer_cast<DeviceListViewController>(tabs->remoteDeviceListVC());
  const auto row = cloudListRow(run, number);
  if (!page || !page->listtableView() || !row) return;
  // The account's list is longer than a screen: the new camera's row is scrolled into view.
  page->listtableView()->scrollToRowAtIndexPath(platform::ui::IndexPath::forRow(*row, 0),
                                                platform::ui::TableViewScrollPosition::Middle, false);
  run.window->layoutIfNeeded();
}

StepOutcome qrSetupPasswordStep(AppRun& run) {
  platform::ui::testing::Driver driver(run.window);
  auto guide = onTop<QIGViewController>(run);
  if (!guide || !guide->isLastStep()) return {false, "qrsetup password: no last install guide step"};
  const std::string wanted = run.hub->currentSetupDevMac().value_or("");
  if (!driver.tapBarButton(guide->navigationItem().rightBarButtonItem()))
    return {false, "qrsetup password: ready took no tap (" + driver.lastError() + ")"};
  auto& loop = platform::RunLoop::main();
  std::shared_ptr<DevicePasswordSettingViewController> page;
  loop.runUntil([&] { return (page = onTop<DevicePasswordSettingViewController>(run)) != nullptr || driver.hasAlert(); },
                kDeadline);
  if (!page) return {false, "qrsetup password: ready found no camera " + wanted + " within 60 s" + alertOf(driver)};
  settle(run, std::chrono::milliseconds(500));
  driver.typeText(page->passwordField(), kNewPassword);
  run.window->layoutIfNeeded();
  const auto setup = run.hub->getSetupDeviceInfo();
  const std::string name = setup && setup->name() ? *setup->name() : "?";
  const std::string mac = setup && setup->mac() ? *setup->mac() : "?";
  return shows("qrsetup password: ready scanned the home network for the sticker's MAC " + wanted + " and found " +
                   name + " (" + mac + ") out of its box; the password page with a new password typed",
               {"DevicePasswordSettingViewController"});
}

StepOutcome qrSetupSignInStep(AppRun& run) {
  platform::ui::testing::Driver driver(run.window);
  auto page = onTop<DevicePasswordSettingViewController>(run);
  if (!page) return {false, "qrsetup sign-in: no password page"};
  if (!driver.tapBarButton(page->navigationItem().rightBarButtonItem()))
    return {false, "qrsetup sign-in: the password page's next took no tap (" + driver.lastError() + ")"};
  auto& loop = platform::RunLoop::main();
  loop.runUntil([&] { return driver.hasAlert(); }, kDeadline);
  if (!driver.hasAlert() || driver.alertTag() != DevicePasswordSettingViewController::kTagSetupDone)
    return {false, "qrsetup sign-in: the camera did not take its password within 60 s" + alertOf(driver)};
  const std::string taken = driver.alertMessage();
  if (!driver.answerAlert("UI_BTN_OK")) return {false, "qrsetup sign-in: " + driver.lastError()};
  // No account on the phone: the binding needs one, the wizard presents the account's flow.
  std::shared_ptr<platform::ui::NavigationController> flow;
  loop.runUntil([&] { return (flow = presentedFlow(run)) != nullptr || driver.hasAlert(); }, std::chrono::seconds(10));
  if (!flow) return {false, "qrsetup sign-in: no account flow over the wizard" + alertOf(driver)};
  settle(run);
  auto first = flow->viewControllers().empty() ? nullptr : flow->viewControllers().front();
  auto signUp = std::dynamic_pointer_cast<newEnableTessaraViewController>(first);
  if (!signUp || !signUp->btnSignIn) return {false, "qrsetup sign-in: the flow did not open on its sign-up page"};
  if (!driver.tap(signUp->btnSignIn)) return {false, "qrsetup sign-in: " + driver.lastError()};
  std::shared_ptr<tessaraSignInViewController> signIn;
  loop.runUntil(
      [&] { return (signIn = std::dynamic_pointer_cast<tessaraSignInViewController>(flow->topViewController())) != nullptr; },
      std::chrono::seconds(5));
  if (!signIn) return {false, "qrsetup sign-in: the sign-up page opened no sign-in page"};
  settle(run);
  const std::string account = demoText("account");
  driver.typeText(signIn->tfUsername, account);
  driver.typeText(signIn->tfPassword, demoText("password"));
  run.window->layoutIfNeeded();
  return shows("qrsetup sign-in: the camera took its new password (\"" + taken +
                   "\"); the phone has no account, so the wizard's account flow opened: its sign-in page with " +
                   account + " typed (the password hidden)",
               {"tessaraSignInViewController"});
}

StepOutcome qrSetupFinishStep(AppRun& run) {
  platform::ui::testing::Driver driver(run.window);
  auto flow = presentedFlow(run);
  auto signIn = flow ? std::dynamic_pointer_cast<tessaraSignInViewController>(flow->topViewController()) : nullptr;
  if (!signIn) return {false, "qrsetup finish: no sign-in page in the wizard"};
  if (!driver.tap(signIn->btLogin)) return {false, "qrsetup finish: " + driver.lastError()};
  auto& loop = platform::RunLoop::main();
  std::shared_ptr<SetupFinishViewController> finish;
  loop.runUntil([&] { return (finish = onTop<SetupFinishViewController>(run)) != nullptr || driver.hasAlert(); },
                std::chrono::seconds(90));
  if (!finish) return {false, "qrsetup finish: the sign-in and binding did not end on the finish page" + alertOf(driver)};
  settle(run, std::chrono::milliseconds(500));
  run.hub->forceCloseProgressHUD();
  run.window->layoutIfNeeded();
  return shows("qrsetup finish: signed in inside the wizard as " + demoText("account") +
                   ", the account bound the camera: the finish page (the wizard's flag " +
                   std::string(run.hub->isInSetupFlow() ? "still on" : "off") + ")",
               {"SetupFinishViewController"});
}

StepOutcome qrSetupDoneStep(AppRun& run) {
  platform::ui::testing::Driver driver(run.window);
  auto finish = onTop<SetupFinishViewController>(run);
  if (!finish) return {false, "qrsetup done: no finish page"};
  const std::string number = setupNumber(run);
  const Value& peers = platform::settings("peers");
  const std::string name = platform::stringValue(
      peers.is_object() ? peers.value("demo", Value::object()).value("setup_camera", Value::object()) : Value::object(),
      "name");
  auto listed = [&] { return cloudListRow(run, number).has_value(); };
  if (!driver.tapBarButton(finish->navigationItem().rightBarButtonItem()))
    return {false, "qrsetup done: the finish page's done took no tap (" + driver.lastError() + ")"};
  auto& loop = platform::RunLoop::main();
  loop.runUntil([&] { return finish->isFinished() && !onTop<SetupFinishViewController>(run) && listed(); }, kDeadline);
  if (!finish->isFinished()) return {false, "qrsetup done: the finish page did not end within 60 s" + alertOf(driver)};
  if (!listed()) return {false, "qrsetup done: the cloud list does not name " + number};
  popToList(run);
  settle(run, std::chrono::seconds(1));
  run.hub->forceCloseProgressHUD();
  showInCloudList(run, number);
  run.screen = run.window;
  // Back to a phone as a new user has it, its local list scanned, as the steps after it expect.
  AppRun* r = &run;
  run.afterScreen = [r] {
    r->startHub(false);
    r->hub->signOutWithClearAccount(true);
    auto tabs = r->hub->mainTabBarController();
    auto list = tabs && !tabs->viewControllers().empty()
                    ? std::dynamic_pointer_cast<LocalDeviceListViewController>(tabs->viewControllers().front())
                    : nullptr;
    if (!list) return;
    tabs->setSelectedIndex(0);
    r->window->layoutIfNeeded();
    auto& loop = platform::RunLoop::main();
    auto& tsi = r->hub->tsi();
    loop.runUntil([&] { return tsi->featureManager() && tsi->featureManager()->jsonFinishFlag(); },
                  std::chrono::seconds(20));
    loop.runUntil([&] { return list->acceptsTaps(); }, std::chrono::seconds(30));
    list->onClickedRefreshButton(nullptr);
    loop.runUntil([&] { return list->acceptsTaps(); }, std::chrono::seconds(30));
    // The list's scan is answered; what its progress display still shows goes with it.
    r->hub->forceCloseProgressHUD();
    loop.runUntil([] { return false; }, std::chrono::milliseconds(500));
    r->window->layoutIfNeeded();
  };
  return shows("qrsetup done: the camera answered online" + std::string(finish->endedReady() ? "" : " (not yet)") +
                   ", the wizard left; the cloud list shows " + (name.empty() ? number : name) + " (" + number + ")",
               {"RemoteDeviceListViewController"}, {name.empty() ? number : name});
}

std::string pressSetupCameraReset(AppRun& run) {
  const Value cam = run.home.value("setup_camera", Value::object());
  const int64_t port = platform::intValue(cam.value("http_port", Value(0)));
  const std::string path = platform::stringValue(cam, "reset_path");
  if (port <= 0 || path.empty()) return "the home network names no reset button of the camera";
  platform::net::UrlRequest request;
  request.url = "http://" + platform::stringValue(run.home, "address") + ":" + std::to_string(port) + path;
  request.timeoutSeconds = 10;
  // The load blocks: it runs beside the main loop, which goes on meanwhile.
  std::atomic<bool> done{false};
  platform::net::UrlLoader::Result result;
  std::thread press([&] {
    result = platform::net::UrlLoader::sendSynchronousRequest(request, 4096);
    done = true;
  });
  platform::RunLoop::main().runUntil([&] { return done.load(); }, std::chrono::seconds(15));
  press.join();
  if (result.error || result.response.statusCode != 200)
    return "the camera's reset button did not take (status " + std::to_string(result.response.statusCode) + ")";
  return {};
}

}  // namespace tessara::app
