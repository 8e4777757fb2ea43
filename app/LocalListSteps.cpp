// The local device list of a new user without an account: the cameras on this network, one's live
// picture, the set-up from the add-camera row, the join of a camera, and the tablet's split view.
#include <algorithm>
#include <string>
#include <vector>

#include "AppRun.h"
#include "AppSteps.h"
#include "SetupSteps.h"
#include "StepKit.h"

#include "Classes/Account/SignInVC.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Core/tessaraBaseNavigationController.h"
#include "Classes/Core/tessaraPadRootViewController.h"
#include "Classes/Core/tessaraSplitViewController.h"
#include "Classes/Core/tessaraliteMainTabBarController.h"
#include "Classes/Devices/LocalDeviceListViewController.h"
#include "Classes/Devices/RemoteDeviceListViewController.h"
#include "Classes/Devices/ServiceController.h"
#include "Classes/Devices/TessaraPasswordViewController.h"
#include "Classes/LiveView/LiveStreamPage.h"
#include "Classes/Setup/QIGViewController.h"
#include "libs/TessaraServiceIntegrator/FeatureManager.h"
#include "libs/TessaraServiceIntegrator/TessaraServiceIntegrator.h"
#include "libs/TessaraServiceIntegrator/tessaraDevice.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/testing/Driver.h"

namespace tessara::app {

using platform::Value;
using namespace platform::ui;

namespace {

constexpr auto kScanDeadline = std::chrono::seconds(30);
constexpr auto kJoinDeadline = std::chrono::seconds(30);

std::string demoCameraPassword() {
  const Value& peers = platform::settings("peers");
  if (!peers.is_object() || !peers.contains("demo") || !peers.at("demo").contains("camera")) return {};
  return platform::stringValue(peers.at("demo").at("camera"), "password");
}

std::shared_ptr<LocalDeviceListViewController> localList(AppRun& run) {
  auto tabs = run.hub->mainTabBarController();
  if (!tabs || tabs->viewControllers().empty()) return nullptr;
  return std::dynamic_pointer_cast<LocalDeviceListViewController>(tabs->viewControllers().front());
}

}  // namespace

std::string relaunchAsNewUser(AppRun& run) {
  // The launch signs in the account an earlier step stored first; a person waits for its answer and
  // signs out through the menu.
  run.startHub(false);
  waitForNoProgressDisplay(run, kScanDeadline);
  if (const std::string error = signOutThroughMenu(run); !error.empty()) return error;
  auto list = localList(run);
  if (!list) return "the local device list is not the first tab";
  // A progress display of the start covers the screen until it ends: a person waits for it.
  if (const std::string shown = waitForNoProgressDisplay(run, kScanDeadline); !shown.empty())
    return "a progress display stays over the screen (" + shown + ")";
  if (const std::string error = tapTab(run, 0); !error.empty()) return error;
  if (const std::string error = waitForLocalScan(run, *list); !error.empty()) return error;
  run.window->layoutIfNeeded();
  return {};
}

StepOutcome localListStep(AppRun& run) {
  if (const std::string error = relaunchAsNewUser(run); !error.empty()) return {false, "local: " + error};
  auto devices = run.hub->localDevice();
  if (!devices || devices->count() == 0) return {false, "local: no camera found on the home network"};
  std::string names;
  for (int64_t i = 0; i < static_cast<int64_t>(devices->count()); ++i) {
    const auto* r = devices->recordAt(i);
    if (!names.empty()) names += ", ";
    names += r->name().value_or("?") + (r->reg() ? " (registered)" : " (can be joined)");
  }
  std::vector<std::string> texts;
  for (int64_t i = 0; i < static_cast<int64_t>(devices->count()); ++i)
    texts.push_back(devices->recordAt(i)->name().value_or("?"));
  return shows("local: " + std::to_string(devices->count()) + " cameras on this network without an account: " + names,
               {"LocalDeviceListViewController"}, texts);
}

// A tap on the registered camera of the local list: its password in the list's alert, checked by
// the camera over the discovery protocol, then its live page streaming straight from the camera's
// address on this network. The list is on top again afterwards.
StepOutcome localLiveStep(AppRun& run) {
  auto list = localList(run);
  if (!list) return {false, "local live: no local device list"};
  auto devices = run.hub->localDevice();
  int64_t row = -1;
  for (int64_t i = 0; devices && i < static_cast<int64_t>(devices->count()); ++i)
    if (devices->recordAt(i)->reg()) row = i;
  if (row < 0) return {false, "local live: no registered camera in the local list"};
  const std::string name = devices->recordAt(row)->name().value_or("?");
  platform::ui::testing::Driver driver(run.window);
  if (!driver.selectRow(list->listtableView(), platform::ui::IndexPath::forRow(row, 0)))
    return {false, "local live: the row of " + name + " took no tap (" + driver.lastError() + ")"};
  std::shared_ptr<LiveStreamPage> page;
  bool prompted = false;
  std::string failed;
  platform::RunLoop::main().runUntil(
      [&] {
        if (driver.hasAlert()) {
          std::shared_ptr<platform::ui::TextField> field;
          if (auto c = driver.topAlertController(); c && !c->textFields().empty()) field = c->textFields()[0];
          if (auto a = driver.topAlertView(); a && !field) field = a->textFieldAtIndex(0);
          if (field && !prompted) {
            // Its password is not kept on this phone: the list asks for it.
            prompted = true;
            driver.typeText(field, demoCameraPassword());
            if (!driver.answerAlert("UI_BTN_DONE")) failed = driver.lastError();
          } else if (driver.alertTag() == LocalDeviceListViewController::kTagRememberPassword) {
            // Keeping the password is asked once it was right; the run keeps nothing.
            driver.answerAlert("UI_BTN_NO");
          } else {
            failed = "\"" + driver.alertTitle() + ": " + driver.alertMessage() + "\"";
          }
        }
        page = livePage(run);
        return (page && page->framesShown() > 0) || !failed.empty();
      },
      kFrameDeadline);
  if (!failed.empty()) return {false, "local live: " + name + " answered " + failed};
  if (!page || page->framesShown() == 0) return {false, "local live: no frame of " + name + " within 40 s"};
  run.window->layoutIfNeeded();
  std::string infoError;
  const std::string rates = touchedPanelRates(run, page, infoError);
  if (!infoError.empty()) return {false, "local live: " + infoError};
  const std::string size = std::to_string(page->frameWidth()) + "x" + std::to_string(page->frameHeight());
  const int64_t connType = page->lastConnType();
  return shows("local live: the password of " + name + (prompted ? " typed and" : " kept on the phone,") +
                   " checked by the camera, " + page->className() + " with a decoded " + size + " frame " +
                   (connType == 1 ? "straight from the camera on this network" : "through a tunnel") + " (" +
                   std::to_string(page->framesShown()) + " frames)" + rates,
               {page->className()});
}

namespace {

// The local list again, its live page left by its back button: "" or why it could not be.
std::string backToLocalList(AppRun& run) {
  auto nav = run.hub->mainNavigationController();
  if (!nav || !std::dynamic_pointer_cast<LiveStreamPage>(nav->topViewController())) return {};
  const size_t depth = nav->viewControllers().size();
  testing::Driver driver(run.window);
  if (!driver.tapBack(nav)) return "the live page's back: " + driver.lastError();
  platform::RunLoop::main().runUntil([&] { return nav->viewControllers().size() < depth; }, std::chrono::seconds(5));
  if (nav->viewControllers().size() >= depth) return "the live page's back did not leave it";
  // The page's own transition steps end.
  runFor(std::chrono::seconds(1));
  run.window->layoutIfNeeded();
  return {};
}

}  // namespace

// ---- the setup wizard from the local list's add-camera ----
// The phone's camera looks at the out-of-box camera's sticker (home.json "camera_frames"): the code
// is read, the power-on page, the WPS question (no), the method list (Ethernet) and the guide's
// steps follow up to its last step.
StepOutcome qrSetupStep(AppRun& run) {
  if (const std::string error = backToLocalList(run); !error.empty()) return {false, "qrsetup: " + error};
  auto list = localList(run);
  if (!list) return {false, "qrsetup: no local device list"};
  auto devices = run.hub->localDevice();
  const int64_t addRow = devices ? static_cast<int64_t>(devices->count()) : 0;
  platform::ui::testing::Driver driver(run.window);
  if (!driver.selectRow(list->listtableView(), platform::ui::IndexPath::forRow(addRow, 0)))
    return {false, "qrsetup: the add-camera row took no tap (" + driver.lastError() + ")"};
  const GuideReached r = walkFromCodeToGuide(run);
  if (!r.error.empty()) return {false, "qrsetup: " + r.error};
  // "ready" on this page scans for the camera the code names (its MAC): the steps after this one.
  return shows("qrsetup: the sticker's code read by the phone's camera (model " + r.code.modelName + ", MAC " +
                   r.code.macAddr +
                   "), after the power-on page, the WPS question and the method list: the Ethernet "
                   "guide's last step, " +
                   std::to_string(r.steps + 1) + " of " + std::to_string(r.guide->dataArray().size()) + ", with ready",
               {"QIGViewController"});
}

StepOutcome joinStep(AppRun& run) {
  if (const std::string error = backToTabs(run); !error.empty()) return {false, "join: " + error};
  if (const std::string error = backToLocalList(run); !error.empty()) return {false, "join: " + error};
  auto list = localList(run);
  if (!list) return {false, "join: no local device list"};
  platform::ui::testing::Driver driver(run.window);
  auto join = driver.findByTestId("join-button", list->listtableView());
  if (!join || !driver.tap(join)) return {false, "join: no join button in the list (" + driver.lastError() + ")"};
  auto nav = run.hub->mainNavigationController();
  std::shared_ptr<TessaraPasswordViewController> page;
  platform::RunLoop::main().runUntil(
      [&] {
        return (page = std::dynamic_pointer_cast<TessaraPasswordViewController>(nav->topViewController())) != nullptr;
      },
      std::chrono::seconds(5));
  if (!page) return {false, "join: the password page did not open"};
  run.window->layoutIfNeeded();
  driver.typeText(page->passwordField(), demoCameraPassword());
  if (!driver.tapBarButton(page->navigationItem().rightBarButtonItem()))
    return {false, "join: the join button stayed off (" + driver.lastError() + ")"};
  platform::RunLoop::main().runUntil([&] { return nav->presentedViewController() != nullptr || driver.hasAlert(); },
                                     kJoinDeadline);
  run.window->layoutIfNeeded();
  if (driver.hasAlert()) return {false, "join: " + driver.alertTitle() + " (" + driver.alertMessage() + ")"};
  auto flow = nav->presentedViewController();
  if (!flow) return {false, "join: the camera did not answer the password check within 30 s"};
  const std::string name = flow->className();
  // The page transitions end (their pending steps hold the pages); the flow stays on screen.
  runFor(std::chrono::seconds(1));
  run.window->layoutIfNeeded();
  auto flowNav = std::dynamic_pointer_cast<NavigationController>(flow);
  auto first = flowNav && !flowNav->viewControllers().empty() ? flowNav->viewControllers().front() : nullptr;
  if (first && first->className() == "newEnableTessaraViewController")
    return shows("join: the camera took its password, the sign-in flow opened on its sign-up page",
                 {"newEnableTessaraViewController"});
  return shows("join: the camera took its password, the sign-in flow (" + name + ") opened", {name});
}

namespace {

// The tablet's sign-in flow, when the launch presents it, left as a person leaves it: it signs a
// stored account in and goes by itself, else its local-cameras button (`how` says which, "" when
// none was presented). "" or why it could not be.
std::string leaveTabletSignInFlow(AppRun& run, std::string& how) {
  auto root = run.hub->mainRootController();
  auto split = root ? root->splitViewController() : nullptr;
  how.clear();
  if (!split) return {};
  // The launch presents the flow, which slides in over the split view; a stored account is signed
  // in by the flow itself, which then goes: a person waits for that before touching it.
  auto& loop = platform::RunLoop::main();
  runFor(std::chrono::milliseconds(800));
  auto flow = std::dynamic_pointer_cast<NavigationController>(split->presentedViewController());
  if (!std::dynamic_pointer_cast<AccountFlowPage>(flow)) return {};
  loop.runUntil([&] { return !split->presentedViewController() || !run.hub->isShowProgressHUD(); }, kSignInDeadline);
  runFor(std::chrono::milliseconds(800));
  if (!split->presentedViewController()) {
    how = "its sign-in flow signed the stored account in and closed by itself";
    return {};
  }
  auto page = std::dynamic_pointer_cast<SignInVC>(flow->topViewController());
  if (!page) {
    auto top = flow->topViewController();
    return "the sign-in flow shows " + (top ? top->className() : std::string("no page")) + ", not its sign-in page";
  }
  testing::Driver driver(run.window);
  if (!driver.tap(page->cancelButton)) return "the sign-in flow's local-cameras button: " + driver.lastError();
  loop.runUntil([&] { return !split->presentedViewController(); }, std::chrono::seconds(5));
  if (split->presentedViewController()) return "the sign-in flow stayed after its local-cameras button";
  how = "its sign-in flow left by its local-cameras button";
  return {};
}

}  // namespace

StepOutcome tabletSplitStep(AppRun& run) {
  run.startHub(true);
  // The launch presents the sign-in flow; a user who only wants this network's cameras leaves it.
  std::string how;
  if (const std::string error = leaveTabletSignInFlow(run, how); !error.empty()) return {false, "tablet: " + error};
  const std::string closed = how.empty() ? "" : ", " + how;
  // A stored account is signed in by itself after the launch, and its end turns the master column
  // to the cloud list, sliding the lists past each other: a person looks once the column stands.
  // Without an account signed in or signing in (its progress display up) no switch is to come.
  auto root = run.hub->mainRootController();
  auto master = root ? std::dynamic_pointer_cast<ServiceController>(root->splitViewController()->serviceNavController())
                     : nullptr;
  auto onCloudList = [&] {
    return run.hub->isSignIn() && master && master->topViewController() == master->remoteDeviceListVC();
  };
  if (run.hub->isSignIn() || run.hub->isShowProgressHUD())
    platform::RunLoop::main().runUntil(onCloudList, std::chrono::seconds(10));
  runFor(std::chrono::milliseconds(300));
  waitForMasterToStand(run);
  drawWindow(run);
  if (onCloudList())
    return shows("tablet: the split view, the stored account signed in by itself: the cloud device list column" +
                     presentedOver(run) + " (" + launched(run) + closed + ")",
                 {"RemoteDeviceListViewController"});
  return shows("tablet: the split view, the local device list column beside the logo page" + presentedOver(run) + " (" +
                   launched(run) + closed + ")",
               {"LocalDeviceListViewController"});
}

}  // namespace tessara::app
