// The setup wizard from the sticker on: "ready" on the guide's last step scans the home network for
// the camera whose MAC the code carries, its password page takes a new password, the phone without
// an account signs in inside the wizard, the account binds the camera, and the finish page waits
// until the cloud lists it. Afterwards the phone is without an account again, as the local steps
// had it.
#include "SetupSteps.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "AppSteps.h"
#include "StepKit.h"
#include "Classes/Account/SignInVC.h"
#include "Classes/Account/newEnableTessaraViewController.h"
#include "Classes/Account/tessaraSignInViewController.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Core/tessaraBaseNavigationController.h"
#include "Classes/Core/tessaraPadRootViewController.h"
#include "Classes/Core/tessaraSplitViewController.h"
#include "Classes/Core/tessaraliteMainTabBarController.h"
#include "Classes/Devices/AddLocalCameraView.h"
#include "Classes/Devices/DeviceListViewController.h"
#include "Classes/Devices/LocalDeviceListViewController.h"
#include "Classes/Devices/ServiceController.h"
#include "Classes/Setup/DevicePasswordSettingViewController.h"
#include "Classes/Setup/DevicePowerOnViewController.h"
#include "Classes/Setup/OnlineSetupListViewController.h"
#include "Classes/Setup/QIGViewController.h"
#include "Classes/Setup/QRCodeViewController.h"
#include "Classes/Setup/SetupFinishViewController.h"
#include "Classes/Setup/WPSPromotionViewController.h"
#include "libs/TessaraServiceIntegrator/FeatureManager.h"
#include "libs/TessaraServiceIntegrator/TessaraServiceIntegrator.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/net/UrlLoader.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/testing/Driver.h"

namespace tessara::app {

namespace {

using platform::Value;

// The limit for the scan after ready, the password being taken and the listing after done. The
// failure texts spell out "60 s" by hand, so they have to change with it.
constexpr auto kDeadline = std::chrono::seconds(60);
// The camera's new admin password (the demo's own passwords never show in a line).
constexpr const char* kNewPassword = "garden-gate-2026";

// A peers setting that is not an object counts as an empty demo entry, so the key is then simply
// absent.
std::string demoText(const std::string& key) {
  const Value& peers = platform::settings("peers");
  const Value demo = peers.is_object() ? peers.value("demo", Value::object()) : Value::object();
  return platform::stringValue(demo, key);
}

std::shared_ptr<platform::ui::NavigationController> mainNav(AppRun& run) {
  return run.hub->mainNavigationController();
}

// Goes through wizardNavigation, so one step finds its page both in a phone's main navigation and
// in a tablet's wizard. Null while another page is on top or the navigation is gone, which lets
// the waits poll it.
template <class Page>
std::shared_ptr<Page> onTop(AppRun& run) {
  auto nav = wizardNavigation(run);
  return nav ? std::dynamic_pointer_cast<Page>(nav->topViewController()) : nullptr;
}

// The condition never holds, so the loop runs for the whole wait and animations and queued work
// move on. The layout pass afterwards gives the next tap or picture current frames.
void settle(AppRun& run, std::chrono::milliseconds wait = std::chrono::milliseconds(700)) {
  platform::RunLoop::main().runUntil([] { return false; }, wait);
  run.window->layoutIfNeeded();
}

std::string alertOf(platform::ui::testing::Driver& driver) {
  return driver.hasAlert() ? " (alert \"" + driver.alertTitle() + ": " + driver.alertMessage() + "\")" : "";
}

// The account's flow the wizard presented, as a navigation controller.
std::shared_ptr<platform::ui::NavigationController> presentedFlow(AppRun& run) {
  auto nav = wizardNavigation(run);
  // Null while nothing is presented, and also when the presented page is no navigation controller.
  return nav ? std::dynamic_pointer_cast<platform::ui::NavigationController>(nav->presentedViewController()) : nullptr;
}

// The account flow's sign-in page: the phone's, or the tablet's own.
struct SignInPage {
  // A null page means that neither kind of sign-in page was on top; the fields below are then null
  // too.
  std::shared_ptr<platform::ui::ViewController> page;
  std::shared_ptr<platform::ui::TextField> user, password;
  std::shared_ptr<platform::ui::Button> login;
};
// The two pages name their fields differently, so each is copied into one shape: tfUsername and
// usernameTextField both become user. The steps can then type and tap without asking which device
// they run on. A null top gives the empty result.
SignInPage signInPageOf(const std::shared_ptr<platform::ui::ViewController>& top) {
  if (auto phone = std::dynamic_pointer_cast<tessaraSignInViewController>(top))
    return {phone, phone->tfUsername, phone->tfPassword, phone->btLogin};
  if (auto pad = std::dynamic_pointer_cast<SignInVC>(top))
    return {pad, pad->usernameTextField, pad->passwordTextField, pad->loginButton};
  return {};
}

// The out-of-box camera's name, as the home network's cloud lists it.
std::string setupName() {
  // The name is for the texts and the expected row only; the done steps fall back to the camera's
  // number when it is empty.
  const Value& peers = platform::settings("peers");
  return platform::stringValue(
      peers.is_object() ? peers.value("demo", Value::object()).value("setup_camera", Value::object()) : Value::object(),
      "name");
}

// Comes from the run's home description, not from the settings. It is the key cloudListRow
// compares with the entries of the cloud list.
std::string setupNumber(const AppRun& run) {
  return platform::stringValue(run.home.value("setup_camera", Value::object()), "tessara_id");
}

// The list dragged until the row is in the middle of what it shows, as a person scrolls to it.
void dragRowToMiddle(AppRun& run, const std::shared_ptr<platform::ui::TableView>& table, int64_t row) {
  // The row's rectangle and the table's bounds are read next, so pending layout has to be done
  // first.
  run.window->layoutIfNeeded();
  const platform::ui::Rect at = table->rectForRowAtIndexPath(platform::ui::IndexPath::forRow(row, 0));
  const platform::ui::Point from = table->contentOffset();
  // Puts the row's middle at half the table's height. A row from 880 to 960 in a table 600 high
  // wants the offset 920 - 300 = 620; clamping keeps a row near either end from asking for more
  // than the list can scroll.
  const platform::ui::Point to = table->clampedOffset({from.x, at.midY() - table->bounds().height() / 2});
  platform::ui::testing::Driver driver(run.window);
  // Content follows the finger, so the sign is turned: to go from offset 0 to 620 the drag is
  // -620, upwards. A row already in place needs no drag, and a failed drag is printed without
  // failing the step.
  if (to.y != from.y && !driver.drag(table, {0, from.y - to.y}))
    std::fprintf(stderr, "tessara: the list: %s\n", driver.lastError().c_str());
  run.window->layoutIfNeeded();
}

}  // namespace

// The navigation the wizard's pages are in. On a phone this is the main navigation, which is there
// without the wizard too, so a non-null result does not mean that the wizard is open. On a tablet
// it turns null when the wizard goes, and the steps use that as the sign of its end.
std::shared_ptr<platform::ui::NavigationController> wizardNavigation(AppRun& run) {
  if (!run.tablet) return mainNav(run);
  auto root = run.hub->mainRootController();
  if (!root) return nullptr;
  const auto& children = root->childViewControllers();
  // A single child means no wizard is shown. With more, the last one is tried, and it counts only
  // if it is a navigation controller.
  return children.size() > 1 ? std::dynamic_pointer_cast<platform::ui::NavigationController>(children.back())
                             : nullptr;
}

// The index in the hub's cloud list, which the callers also use as the table's row in section 0.
// No list or an unknown number gives nullopt; if a number came twice, the first entry would win.
std::optional<int64_t> cloudListRow(AppRun& run, const std::string& number) {
  const auto& list = run.hub->remoteDevice();
  for (size_t i = 0; list && i < list->count(); ++i)
    if (const Value* d = list->dictionaryAt(static_cast<int64_t>(i)); d && platform::stringValue(*d, "korvono") == number)
      return static_cast<int64_t>(i);
  return std::nullopt;
}

// For the phone, as it goes through the tab bar. It is a best effort: a failed tab tap is printed,
// and a missing page, table or row leaves the list where it is, because qrSetupDoneStep has
// confirmed the listing before.
void showInCloudList(AppRun& run, const std::string& number) {
  auto tabs = run.hub->mainTabBarController();
  if (!tabs) return;
  // Tab 1 is the cloud list; openWizardFromLocalList taps tab 0 for the local one.
  if (const std::string error = tapTab(run, 1); !error.empty())
    std::fprintf(stderr, "tessara: the cloud list: %s\n", error.c_str());
  auto page = std::dynamic_pointer_cast<DeviceListViewController>(tabs->remoteDeviceListVC());
  const auto row = cloudListRow(run, number);
  if (!page || !page->listtableView() || !row) return;
  // The account's list is longer than a screen: the new camera's row is dragged into view.
  dragRowToMiddle(run, page->listtableView(), *row);
}

// Expects the tap that opens the wizard to have been made and leaves the guide's ready untapped.
// Each failure fills error and returns at once, so callers test error first and use guide, code
// and steps only when it is empty.
GuideReached walkFromCodeToGuide(AppRun& run) {
  platform::ui::testing::Driver driver(run.window);
  GuideReached r;
  // Asked anew on each call: a tap changes the page, and on a tablet the navigation itself appears
  // only once the wizard has opened.
  auto top = [&] {
    auto nav = wizardNavigation(run);
    return nav ? nav->topViewController() : nullptr;
  };
  auto& loop = platform::RunLoop::main();
  // A tablet's wizard slides over the split view first.
  std::shared_ptr<QRCodeViewController> qr;
  loop.runUntil([&] { return (qr = std::dynamic_pointer_cast<QRCodeViewController>(top())) != nullptr; },
                std::chrono::seconds(5));
  // The comma expression first stores the reason in r and then returns r; the checks below use the
  // same form.
  if (!qr) return r.error = "the add-camera row opened no QR code page", r;
  settle(run);
  if (!driver.tap(qr->buttonNext())) return r.error = "\"yes\" took no tap (" + driver.lastError() + ")", r;
  std::shared_ptr<DevicePowerOnViewController> power;
  // The alert is tested first, so when the code is refused the wait ends at once and the alert's
  // own text becomes the reason, not the 10 s limit.
  loop.runUntil(
      [&] { return driver.hasAlert() || (power = std::dynamic_pointer_cast<DevicePowerOnViewController>(top())) != nullptr; },
      std::chrono::seconds(10));
  if (driver.hasAlert()) return r.error = driver.alertTitle() + " (" + driver.alertMessage() + ")", r;
  if (!power) return r.error = "the camera read no setup code from the sticker within 10 s", r;
  // qr still holds the QR code page although the power-on page now covers it, so the scanned code
  // can be read here.
  r.code = qr->scanResult();
  settle(run);
  // "next" on each page up to the guide's last step; the WPS question is answered "no" and the
  // method list's Ethernet card taken.
  if (!driver.tapBarButton(power->navigationItem().rightBarButtonItem()))
    return r.error = "the power-on page's next took no tap", r;
  settle(run);
  // This page and the method list after it may each be absent; the cast then gives null and the
  // walk goes on with whatever is on top.
  if (auto wps = std::dynamic_pointer_cast<WPSPromotionViewController>(top())) {
    if (!driver.tap(wps->backButton())) return r.error = "the WPS question's no took no tap", r;
    settle(run);
  }
  if (auto methods = std::dynamic_pointer_cast<OnlineSetupListViewController>(top())) {
    const auto& rows = methods->arQIGType();
    // The tapped row is the type's position in this array, so the table has to show the types in
    // the same order. With Ethernet as the second entry, at - begin is 1 and row 1 is tapped.
    auto at = std::find(rows.begin(), rows.end(), QIGViewController::kEthernet);
    if (at == rows.end()) return r.error = "the method list offers no Ethernet", r;
    if (!driver.selectRow(methods->camTypetableview(), platform::ui::IndexPath::forRow(at - rows.begin(), 0)))
      return r.error = "the method list's Ethernet row: " + driver.lastError(), r;
    settle(run);
  }
  // The guide is fetched again each round, as next may bring a new page object. The loop stops on
  // the last step, on a page that is no guide, or after 10 taps, so it cannot run forever. steps
  // counts taps, not pages: after 3 taps the guide is on page 4, hence the + 1 in the tablet
  // step's text.
  while ((r.guide = std::dynamic_pointer_cast<QIGViewController>(top())) && !r.guide->isLastStep() && r.steps < 10) {
    if (!driver.tapBarButton(r.guide->navigationItem().rightBarButtonItem()))
      return r.error = "the install guide's next: " + driver.lastError(), r;
    settle(run);
    ++r.steps;
  }
  // Reached when no guide came at all and also when a next led away from it; the class of the page
  // shown instead goes into the reason.
  if (!r.guide) {
    auto shown = top();
    return r.error = "no install guide opened (" + (shown ? shown->className() : std::string("nothing")) + ")", r;
  }
  run.window->layoutIfNeeded();
  return r;
}

// Takes the tablet from launch to the Ethernet guide. The order matters: the sign-in flow lies
// over the split view, so it is closed before the master column is touched, and the column has to
// show the local list before its add-camera row can be tapped. walkFromCodeToGuide does the rest.
StepOutcome tabletQrSetupStep(AppRun& run) {
  // A tablet as a new user has it: no account stored, the sign-in flow the launch presents closed.
  // The launch signs in with the account an earlier step stored first; the sign-out follows its
  // answer, as a person's would (cut short, its request ended in the hub's no-answer alert).
  run.startHub(true);
  waitForNoProgressDisplay(run, std::chrono::seconds(30));
  if (const std::string error = signOutThroughMenu(run); !error.empty())
    return {false, "tablet qrsetup: " + error};
  auto root = run.hub->mainRootController();
  auto split = root ? root->splitViewController() : nullptr;
  if (!split) return {false, "tablet qrsetup: no split view"};
  auto& loop = platform::RunLoop::main();
  // The sign-in flow over the split view is closed by its cancel button.
  if (auto flow = std::dynamic_pointer_cast<platform::ui::NavigationController>(split->presentedViewController())) {
    // Without a presented flow this part is skipped. If there is one, its top page must be the
    // sign-in page, as the cancel button is taken from that class.
    auto signIn = std::dynamic_pointer_cast<SignInVC>(flow->topViewController());
    if (!signIn || !signIn->cancelButton)
      return {false, "tablet qrsetup: the flow over the split view shows " +
                         (flow->topViewController() ? flow->topViewController()->className() : std::string("nothing")) +
                         ", not the sign-in page with its cancel button"};
    settle(run);
    platform::ui::testing::Driver driver(run.window);
    if (!driver.tap(signIn->cancelButton))
      return {false, "tablet qrsetup: the sign-in's cancel: " + driver.lastError()};
    // The tap only starts the closing, so the presented flow is polled until it is gone before the
    // column under it is used.
    loop.runUntil([&] { return !split->presentedViewController(); }, std::chrono::seconds(5));
    if (split->presentedViewController())
      return {false, "tablet qrsetup: the sign-in's cancel left the flow on screen"};
    settle(run);
  }
  auto master = std::dynamic_pointer_cast<ServiceController>(split->serviceNavController());
  auto list = master ? std::dynamic_pointer_cast<LocalDeviceListViewController>(master->localDeviceListVC()) : nullptr;
  if (!list) return {false, "tablet qrsetup: no local device list in the master column"};
  if (const std::string error = showTabletList(run, true); !error.empty()) return {false, "tablet qrsetup: " + error};
  // The scan has to end first: a camera found later would move the add-camera row down after its
  // index was worked out.
  if (const std::string error = waitForLocalScan(run, *list); !error.empty())
    return {false, "tablet qrsetup: " + error};
  settle(run);
  auto devices = run.hub->localDevice();
  // The add-camera row follows the cameras: with 3 found they take rows 0 to 2 and row 3 is
  // tapped. With none, or without a device list, it is row 0.
  const int64_t addRow = devices ? static_cast<int64_t>(devices->count()) : 0;
  platform::ui::testing::Driver driver(run.window);
  if (!driver.selectRow(list->listtableView(), platform::ui::IndexPath::forRow(addRow, 0)))
    return {false, "tablet qrsetup: the add-camera row took no tap (" + driver.lastError() + ")"};
  const GuideReached r = walkFromCodeToGuide(run);
  if (!r.error.empty()) return {false, "tablet qrsetup: " + r.error};
  return shows("tablet qrsetup: the master column's add-camera opened the wizard over the split view; the sticker's "
               "code read by the tablet's camera (model " +
                   r.code.modelName + ", MAC " + r.code.macAddr +
                   "), the power-on page, the WPS question and the method list: the Ethernet guide's last step, " +
                   std::to_string(r.steps + 1) + " of " + std::to_string(r.guide->dataArray().size()) + ", with ready",
               {"QIGViewController"});
}

// Goes on from the finish page that qrSetupFinishStep leaves on top, and ends with the new
// camera's row in the master column's cloud list.
StepOutcome tabletQrSetupDoneStep(AppRun& run) {
  platform::ui::testing::Driver driver(run.window);
  auto finish = onTop<SetupFinishViewController>(run);
  if (!finish) return {false, "tablet qrsetup done: no finish page"};
  const std::string number = setupNumber(run);
  // Looks the number up anew on each call, so the wait below notices the camera as soon as the
  // hub's list holds it.
  auto listed = [&] { return cloudListRow(run, number).has_value(); };
  if (!driver.tapBarButton(finish->navigationItem().rightBarButtonItem()))
    return {false, "tablet qrsetup done: the finish page's done took no tap (" + driver.lastError() + ")"};
  auto& loop = platform::RunLoop::main();
  // Done asks the cloud until the camera is listed, then the wizard's navigation goes.
  loop.runUntil([&] { return finish->isFinished() && !wizardNavigation(run) && listed(); }, kDeadline);
  if (!finish->isFinished())
    return {false, "tablet qrsetup done: the finish page did not end within 60 s" + alertOf(driver)};
  if (wizardNavigation(run)) return {false, "tablet qrsetup done: the wizard is still shown"};
  if (!listed()) return {false, "tablet qrsetup done: the cloud list does not name " + number};
  settle(run, std::chrono::seconds(1));
  if (const std::string shown = waitForNoProgressDisplay(run, std::chrono::seconds(30)); !shown.empty())
    return {false, "tablet qrsetup done: a progress display stays up (" + shown + ")"};
  // The master column's cloud list, scrolled to the new camera's row.
  auto root = run.hub->mainRootController();
  auto master = root ? std::dynamic_pointer_cast<ServiceController>(root->splitViewController()->serviceNavController())
                     : nullptr;
  if (!master) return {false, "tablet qrsetup done: no device list column"};
  // The column may still be on the local list from which the wizard was opened; false asks for the
  // cloud list.
  if (const std::string error = showTabletList(run, false); !error.empty())
    return {false, "tablet qrsetup done: " + error};
  auto list = std::dynamic_pointer_cast<DeviceListViewController>(master->remoteDeviceListVC());
  loop.runUntil([&] { return list && master->topViewController() == list; }, std::chrono::seconds(5));
  if (!list || master->topViewController() != list) return {false, "tablet qrsetup done: the cloud list did not show"};
  settle(run);
  // The row is looked up again instead of kept from the wait, as the list may have changed
  // meanwhile. If it is absent now, only the scrolling is skipped.
  if (const auto row = cloudListRow(run, number); row && list->listtableView())
    dragRowToMiddle(run, list->listtableView(), *row);
  run.screen = run.window;
  const std::string name = setupName();
  // endedReady changes nothing but the text: a finish without it still passes, marked "(not yet)".
  return shows("tablet qrsetup done: the camera answered online" + std::string(finish->endedReady() ? "" : " (not yet)") +
                   ", the wizard left the split view (its flag " +
                   std::string(run.hub->isInSetupFlow() ? "still on" : "off") + "); the master column's cloud list shows " +
                   (name.empty() ? number : name) + " (" + number + ")",
               {"RemoteDeviceListViewController"}, {name.empty() ? number : name});
}

// Taps ready on the guide's last step and fills in the password page that follows, on a phone and
// a tablet alike. Next is left untapped, so the step's screen shows the typed page;
// qrSetupSignInStep goes on from there.
StepOutcome qrSetupPasswordStep(AppRun& run) {
  platform::ui::testing::Driver driver(run.window);
  auto guide = onTop<QIGViewController>(run);
  if (!guide || !guide->isLastStep()) return {false, "qrsetup password: no last install guide step"};
  // Kept for the step's texts, so a failed scan can name the MAC it was looking for; without one
  // the text is empty.
  const std::string wanted = run.hub->currentSetupDevMac().value_or("");
  if (!driver.tapBarButton(guide->navigationItem().rightBarButtonItem()))
    return {false, "qrsetup password: ready took no tap (" + driver.lastError() + ")"};
  auto& loop = platform::RunLoop::main();
  std::shared_ptr<DevicePasswordSettingViewController> page;
  // The page is assigned inside the condition. An alert ends the wait with page still null, and
  // alertOf adds its words to the reason.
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

// Sends the typed password by the page's next and confirms the alert that follows. When taken is
// true, text holds that alert's message, otherwise the reason. A null page is answered with a
// reason, so callers can pass on what onTop gave without a check.
PasswordTaken passwordNextAndAnswer(AppRun& run, DevicePasswordSettingViewController* page) {
  platform::ui::testing::Driver driver(run.window);
  if (!page) return {false, "no password page"};
  if (!driver.tapBarButton(page->navigationItem().rightBarButtonItem()))
    return {false, "the password page's next took no tap (" + driver.lastError() + ")"};
  platform::RunLoop::main().runUntil([&] { return driver.hasAlert(); }, kDeadline);
  // A refusal can come as an alert too, so the tag decides whether this is the one that ends the
  // setup of the password.
  if (!driver.hasAlert() || driver.alertTag() != DevicePasswordSettingViewController::kTagSetupDone)
    return {false, "the camera did not take its password within 60 s" + alertOf(driver)};
  // Copied before the answer, because answering closes the alert the message is read from.
  const std::string message = driver.alertMessage();
  if (!driver.answerAlert("UI_BTN_OK")) return {false, driver.lastError()};
  return {true, message};
}

// Confirms the password, waits for the account flow over the wizard, goes from its sign-up page to
// the sign-in page and types the demo's account. Login is not tapped here: qrSetupFinishStep finds
// the filled page again and does it.
StepOutcome qrSetupSignInStep(AppRun& run) {
  platform::ui::testing::Driver driver(run.window);
  // The shared pointer behind get() is a temporary that lives until the whole statement ends, so
  // it holds the page throughout the call, even when the wizard moves on meanwhile.
  const PasswordTaken answer = passwordNextAndAnswer(run, onTop<DevicePasswordSettingViewController>(run).get());
  if (!answer.taken) return {false, "qrsetup sign-in: " + answer.text};
  const std::string& taken = answer.text;
  auto& loop = platform::RunLoop::main();
  // No account on the phone: the binding needs one, the wizard presents the account's flow.
  std::shared_ptr<platform::ui::NavigationController> flow;
  loop.runUntil([&] { return (flow = presentedFlow(run)) != nullptr || driver.hasAlert(); }, std::chrono::seconds(10));
  if (!flow) return {false, "qrsetup sign-in: no account flow over the wizard" + alertOf(driver)};
  settle(run);
  // The flow's first page is checked, not its top one: it has to start on the sign-up page, whose
  // button leads to the sign-in. An empty flow gives null and fails in the check below.
  auto first = flow->viewControllers().empty() ? nullptr : flow->viewControllers().front();
  auto signUp = std::dynamic_pointer_cast<newEnableTessaraViewController>(first);
  if (!signUp || !signUp->btnSignIn) return {false, "qrsetup sign-in: the flow did not open on its sign-up page"};
  if (!driver.tap(signUp->btnSignIn)) return {false, "qrsetup sign-in: " + driver.lastError()};
  SignInPage signIn;
  // The condition stores the whole struct, so once it holds, the fields and the button belong to
  // the page that is on top.
  loop.runUntil([&] { return (signIn = signInPageOf(flow->topViewController())).page != nullptr; },
                std::chrono::seconds(5));
  if (!signIn.page) return {false, "qrsetup sign-in: the sign-up page opened no sign-in page"};
  settle(run);
  const std::string account = demoText("account");
  driver.typeText(signIn.user, account);
  driver.typeText(signIn.password, demoText("password"));
  run.window->layoutIfNeeded();
  return shows("qrsetup sign-in: the camera took its new password (\"" + taken + "\"); the " +
                   (run.tablet ? "tablet" : "phone") +
                   " has no account, so the wizard's account flow opened: its sign-in page with " + account +
                   " typed (the password hidden)",
               {signIn.page->className()});
}

// Needs the sign-in page as qrSetupSignInStep left it, with both fields typed. One tap on login
// starts the sign-in and the binding, and the finish page in the wizard's navigation is the sign
// that both are done.
StepOutcome qrSetupFinishStep(AppRun& run) {
  platform::ui::testing::Driver driver(run.window);
  auto flow = presentedFlow(run);
  // A missing flow becomes a null page and then an empty struct, so the one check below covers a
  // missing flow and a wrong page.
  const SignInPage signIn = signInPageOf(flow ? flow->topViewController() : nullptr);
  if (!signIn.page) return {false, "qrsetup finish: no sign-in page in the wizard"};
  if (!driver.tap(signIn.login)) return {false, "qrsetup finish: " + driver.lastError()};
  auto& loop = platform::RunLoop::main();
  std::shared_ptr<SetupFinishViewController> finish;
  // Longer than kDeadline, since the sign-in and the binding both fall into this one wait.
  loop.runUntil([&] { return (finish = onTop<SetupFinishViewController>(run)) != nullptr || driver.hasAlert(); },
                std::chrono::seconds(90));
  if (!finish) return {false, "qrsetup finish: the sign-in and binding did not end on the finish page" + alertOf(driver)};
  // The finish page may be on top while its progress display is still up, so the picture waits for
  // that to go.
  if (const std::string shown = waitForNoProgressDisplay(run, std::chrono::seconds(30)); !shown.empty())
    return {false, "qrsetup finish: the finish page's progress display stays up (" + shown + ")"};
  settle(run, std::chrono::milliseconds(500));
  return shows("qrsetup finish: signed in inside the wizard as " + demoText("account") +
                   ", the account bound the camera: the finish page (the wizard's flag " +
                   std::string(run.hub->isInSetupFlow() ? "still on" : "off") + ")",
               {"SetupFinishViewController"});
}

// The phone's counterpart of tabletQrSetupDoneStep: it returns to the tab bar and its cloud tab
// instead of the master column, and afterwards puts the phone back to having no account.
StepOutcome qrSetupDoneStep(AppRun& run) {
  platform::ui::testing::Driver driver(run.window);
  auto finish = onTop<SetupFinishViewController>(run);
  if (!finish) return {false, "qrsetup done: no finish page"};
  const std::string number = setupNumber(run);
  const std::string name = setupName();
  auto listed = [&] { return cloudListRow(run, number).has_value(); };
  if (!driver.tapBarButton(finish->navigationItem().rightBarButtonItem()))
    return {false, "qrsetup done: the finish page's done took no tap (" + driver.lastError() + ")"};
  auto& loop = platform::RunLoop::main();
  // A phone's main navigation stays when the wizard ends, so the end is read from the finish page
  // no longer being on top, not from a null navigation as on the tablet.
  loop.runUntil([&] { return finish->isFinished() && !onTop<SetupFinishViewController>(run) && listed(); }, kDeadline);
  if (!finish->isFinished()) return {false, "qrsetup done: the finish page did not end within 60 s" + alertOf(driver)};
  if (!listed()) return {false, "qrsetup done: the cloud list does not name " + number};
  // The tab bar has to be on top again before showInCloudList can tap its cloud tab.
  if (const std::string error = popToList(run); !error.empty()) return {false, "qrsetup done: back to the list: " + error};
  settle(run, std::chrono::seconds(1));
  if (const std::string shown = waitForNoProgressDisplay(run, std::chrono::seconds(30)); !shown.empty())
    return {false, "qrsetup done: a progress display stays up (" + shown + ")"};
  showInCloudList(run, number);
  run.screen = run.window;
  // Back to a phone as a new user has it, its local list scanned, as the steps after it expect.
  AppRun* r = &run;
  // The relaunch waits in the hook because it would take away the cloud list this step shows. The
  // hook outlives this call, so it captures the pointer to the run and none of the locals.
  run.afterScreen = [r] {
    if (const std::string error = relaunchAsNewUser(*r); !error.empty())
      std::fprintf(stderr, "tessara: back to a new user's local list: %s\n", error.c_str());
  };
  return shows("qrsetup done: the camera answered online" + std::string(finish->endedReady() ? "" : " (not yet)") +
                   ", the wizard left; the cloud list shows " + (name.empty() ? number : name) + " (" + number + ")",
               {"RemoteDeviceListViewController"}, {name.empty() ? number : name});
}

// Brings the master column to the local list (true) or the cloud list (false) and returns an empty
// text on success. Both the steps and openWizardFromLocalList rely on the wanted list being on top
// then.
std::string showTabletList(AppRun& run, bool local) {
  auto root = run.hub->mainRootController();
  auto master = root ? std::dynamic_pointer_cast<ServiceController>(root->splitViewController()->serviceNavController())
                     : nullptr;
  if (!master) return "no device list column";
  const auto wanted = local ? master->localDeviceListVC() : master->remoteDeviceListVC();
  // The bar switches between the two lists, so a tap while the wanted one is on top would lead
  // away from it.
  if (master->topViewController() == wanted) return {};
  // The bar to tap is the one on the list now shown, not the one on the wanted list.
  auto shown = std::dynamic_pointer_cast<DeviceListViewController>(master->topViewController());
  if (!shown || !shown->vModeSwitch())
    return "the column shows no list-switch bar (" +
           (master->topViewController() ? master->topViewController()->className() : std::string("nothing")) + ")";
  platform::ui::testing::Driver driver(run.window);
  if (!driver.tap(shown->vModeSwitch())) return "the list-switch bar: " + driver.lastError();
  platform::RunLoop::main().runUntil([&] { return master->topViewController() == wanted; }, std::chrono::seconds(5));
  if (master->topViewController() != wanted) return "the list-switch bar's touch did not switch the list";
  settle(run);
  return {};
}

// Makes the tap that opens the wizard and returns an empty text, without waiting for the wizard's
// first page; walkFromCodeToGuide does that waiting.
std::string openWizardFromLocalList(AppRun& run) {
  std::shared_ptr<LocalDeviceListViewController> list;
  if (run.tablet) {
    if (const std::string error = showTabletList(run, true); !error.empty()) return error;
    auto root = run.hub->mainRootController();
    // Used without a check: showTabletList returns an empty text only after it has found the root
    // and a ServiceController in the column.
    auto master = std::dynamic_pointer_cast<ServiceController>(root->splitViewController()->serviceNavController());
    list = std::dynamic_pointer_cast<LocalDeviceListViewController>(master->localDeviceListVC());
  } else {
    // The tabs can be tapped only when no page lies over them, so the pop comes before the tap on
    // tab 0.
    if (const std::string error = popToList(run); !error.empty()) return "back to the list: " + error;
    if (const std::string error = tapTab(run, 0); !error.empty()) return error;
    auto tabs = run.hub->mainTabBarController();
    list = tabs && !tabs->viewControllers().empty()
               ? std::dynamic_pointer_cast<LocalDeviceListViewController>(tabs->viewControllers().front())
               : nullptr;
  }
  if (!list) return "no local device list";
  platform::RunLoop::main().runUntil([&] { return list->acceptsTaps(); }, std::chrono::seconds(30));
  if (const std::string shown = waitForNoProgressDisplay(run, std::chrono::seconds(30)); !shown.empty())
    return "the local list's progress display stays up (" + shown + ")";
  // The add-camera row ends the list as it shows; a phone's empty list shows its add-camera button.
  run.window->layoutIfNeeded();
  auto table = list->listtableView();
  // Counted from the table, so the add-camera row is included, unlike the hub's device count in
  // tabletQrSetupStep. 3 cameras give 4 rows and row 3 is tapped; a missing table counts as 0 and
  // leads to the button.
  const int64_t rows = table ? table->numberOfRowsInSection(0) : 0;
  platform::ui::testing::Driver driver(run.window);
  if (rows == 0) {
    auto empty = list->addLocalCameraView();
    if (!empty || empty->isHidden()) return "the local list shows no add-camera row nor button";
    if (!driver.tap(empty->btAddCamera)) return "the add-camera button: " + driver.lastError();
    return {};
  }
  if (!driver.selectRow(table, platform::ui::IndexPath::forRow(rows - 1, 0)))
    return "the add-camera row: " + driver.lastError();
  return {};
}

// Backs out page by page, on a phone or a tablet, and returns an empty text once the wizard is
// left and the hub's setup flag is off. Called when the wizard is already left, it taps nothing
// and checks only the flag.
std::string leaveWizardByBack(AppRun& run) {
  auto& loop = platform::RunLoop::main();
  // On a tablet the wizard is left when its navigation is gone, on a phone when the tab bar is the
  // main navigation's top page. A phone without a navigation or tabs counts as left too.
  auto left = [&run] {
    if (run.tablet) return !wizardNavigation(run);
    auto nav = mainNav(run);
    auto tabs = run.hub->mainTabBarController();
    return !nav || !tabs || nav->topViewController() == tabs;
  };
  platform::ui::testing::Driver driver(run.window);
  // Eight rounds at most, so back items that lead in a circle end in an error instead of an
  // endless loop.
  for (int i = 0; i < 8 && !left(); ++i) {
    if (const std::string shown = waitForNoProgressDisplay(run, std::chrono::seconds(30)); !shown.empty())
      return "a progress display stays over the wizard (" + shown + ")";
    auto nav = wizardNavigation(run);
    auto top = nav ? nav->topViewController() : nullptr;
    if (!top) break;
    const std::string page = top->className();
    const auto item = top->navigationItem().leftBarButtonItem();
    // A page's own left bar item goes first, since it may do more than pop; without one the
    // navigation's standard back is tapped.
    if (item ? !driver.tapBarButton(item) : !driver.tapBack(nav)) return page + "'s back: " + driver.lastError();
    // One page less is enough to go on with the next round. nav and top are held here, so the
    // comparison stays valid even when the tap has removed them from the screen.
    loop.runUntil([&] { return left() || (!nav->viewControllers().empty() && nav->topViewController() != top); },
                  std::chrono::seconds(5));
    if (!left() && nav->topViewController() == top) return page + "'s back left it on screen" + alertOf(driver);
    settle(run, std::chrono::milliseconds(400));
  }
  if (!left()) return "the wizard's back items did not lead out of it";
  // Leaving the pages is not enough: a flag still on would have the hub take later steps for part
  // of the setup.
  if (run.hub->isInSetupFlow()) return "the wizard was left with its flag still on";
  return {};
}

// Presses the camera's reset button by an HTTP request to the address, port and path in the run's
// home description. An absent port reads as 0 and is refused together with an empty path, before a
// thread is started.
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
  // Needs no lock: the thread writes it before setting done, and it is read here only after the
  // join. done is atomic because the main loop polls it while the thread runs.
  platform::net::UrlLoader::Result result;
  std::thread press([&] {
    result = platform::net::UrlLoader::sendSynchronousRequest(request, 4096);
    done = true;
  });
  // The 15 s lie above the request's own limit of 10 s, so normally the load has ended by then.
  platform::RunLoop::main().runUntil([&] { return done.load(); }, std::chrono::seconds(15));
  // Joined on every path, also after the wait ran out: the thread refers to this call's locals,
  // and destroying a thread that is still joinable ends the program.
  press.join();
  // Any status but 200 counts as not pressed, even another one of the 2xx range.
  if (result.error || result.response.statusCode != 200)
    return "the camera's reset button did not take (status " + std::to_string(result.response.statusCode) + ")";
  return {};
}

}  // namespace tessara::app
