// The run's start: the launch, the what-is-new pages of a first start, the sign-in (phone and
// tablet) and the cloud's terms, and the application's entry points (an opened URL, a push).
#include <string>
#include <vector>

#include "AppRun.h"
#include "AppSteps.h"
#include "StepKit.h"

#include "Classes/Account/ConsentsViewController.h"
#include "Classes/Account/NewFeatureVC.h"
#include "Classes/Account/SignInVC.h"
#include "Classes/Account/tessaraSignInViewController.h"
#include "Classes/Core/AppGlobals.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Core/tessaraLiteAppDelegate.h"
#include "Classes/Core/tessaraPadRootViewController.h"
#include "Classes/Core/tessaraSplitViewController.h"
#include "Classes/Core/tessaraliteMainTabBarController.h"
#include "Classes/Devices/LocalDeviceListViewController.h"
#include "libs/TessaraServiceIntegrator/TessaraServiceIntegrator.h"
#include "platform/foundation/AppInfo.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/LayoutCheck.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/WebView.h"
#include "platform/ui/testing/Driver.h"

namespace tessara::app {

using platform::Value;
using namespace platform::ui;

// The what-is-new page a first start presents over the screen, while it is there.
std::shared_ptr<NewFeatureVC> whatsNewPage(const AppRun& run) {
  return std::dynamic_pointer_cast<NewFeatureVC>(presentedPage(run.window->rootViewController()));
}

namespace {

// Waits for the what-is-new page's load to end (or the page to end itself); the page's title.
std::string whatsNewPageShown(AppRun& run, const std::shared_ptr<NewFeatureVC>& page) {
  platform::RunLoop::main().runUntil(
      [&] {
        return whatsNewPage(run) != page || (!page->webView()->isLoading() && !page->webView()->page().title.empty());
      },
      kFeatureFileDeadline);
  run.window->layoutIfNeeded();
  return whatsNewPage(run) == page ? page->webView()->page().title : std::string();
}

}  // namespace

StepOutcome startStep(AppRun& run) {
  // The what-is-new pages of a first start come from the home network's content server.
  enableWebPages(run);
  run.startHub(run.tablet);
  if (!run.launchAlertError.empty()) return {false, "start: " + run.launchAlertError};
  if (auto whatsNew = whatsNewPage(run)) {
    const std::string title = whatsNewPageShown(run, whatsNew);
    if (title.empty()) return {false, "start: the what-is-new page loaded no page from the content server"};
    return shows("start: the first start after an update shows the what-is-new page over the " +
                     std::string(run.tablet ? "tablet's split view" : "phone's tabs") + ", its first page \"" + title +
                     "\" from the content server (" + launched(run) + ")",
                 {"NewFeatureVC"});
  }
  if (run.tablet) {
    // The launch presents the sign-in flow over the split view when no account is signed in.
    auto shown = presentedPage(run.window->rootViewController());
    if (shown)
      return shows("start: the tablet's sign-in flow (" + shown->className() +
                       ") presented full screen over the split view (" + launched(run) + ")",
                   {shown->className()});
    return shows(
        "start: the tablet's split view, the local device list column beside the logo page (" + launched(run) + ")",
        {"LocalDeviceListViewController"});
  }
  auto tabs = run.hub->mainTabBarController();
  if (!tabs) return {false, "start: the phone's tabs are not on screen"};
  run.window->layoutIfNeeded();
  auto first = tabs->selectedViewController();
  const std::string page = first ? first->className() : "?";
  return shows("start: the phone's tabs, the " + std::string(tabs->selectedIndex() == 0 ? "local" : "cloud") +
                   " tab selected showing " + page + " (" + launched(run) + ")",
               {page});
}

// The what-is-new pages followed link by link as a reader would, until the last page's link ends
// them: only that records the version as seen, so later starts show them no more.
StepOutcome whatsNewStep(AppRun& run) {
  auto page = whatsNewPage(run);
  if (!page) return {false, "what is new: no what-is-new page at the first start"};
  std::vector<std::string> titles;
  // The chain is short; a page that links on for ever ends the step instead of the run's time.
  for (int turn = 0; turn < 10 && whatsNewPage(run) == page; ++turn) {
    const std::string title = whatsNewPageShown(run, page);
    if (whatsNewPage(run) != page) break;
    if (title.empty()) return {false, "what is new: a page did not load from the content server"};
    titles.push_back(title);
    std::string next;
    for (const auto& b : page->webView()->page().blocks)
      if (b.kind == WebBlock::Kind::Link) next = b.text;
    if (next.empty()) return {false, "what is new: the page \"" + title + "\" links nowhere"};
    testing::Driver driver(run.window);
    auto link = driver.find(
        [&](const View& v) { return v.testId() == "web-link" && testing::Driver::textOf(v) == next; }, page->webView());
    if (!link || !driver.tap(link))
      return {false, "what is new: the link \"" + next + "\" of \"" + title +
                         "\": " + (link ? driver.lastError() : std::string("not drawn"))};
    platform::RunLoop::main().runUntilIdle();
  }
  if (whatsNewPage(run) == page) return {false, "what is new: the pages did not end after 10 links"};
  const bool recorded =
      platform::UserDefaults::standard().stringForKey("Settings.LastVersionRun") == platform::app::version();
  if (!recorded) return {false, "what is new: the pages ended without reaching their last page"};
  // The tablet's end switches the mode, which presents the sign-in flow (animated).
  runFor(std::chrono::milliseconds(800));
  drawWindow(run);
  const std::string seen = "what is new: " + std::to_string(titles.size()) +
                           " pages followed to the last page's link, version " + platform::app::version() +
                           " recorded as seen; ";
  if (run.tablet) {
    if (auto shown = presentedPage(run.window->rootViewController()))
      return shows(seen + "the sign-in flow (" + shown->className() + ") presented full screen over the split view",
                   {shown->className()});
    return shows(seen + "the split view with the local device list", {"LocalDeviceListViewController"});
  }
  auto tabs = run.hub->mainTabBarController();
  auto first = tabs ? tabs->selectedViewController() : nullptr;
  if (!first) return {false, "what is new: no tabs under the pages"};
  return shows(seen + "the phone's tabs under them, the " +
                   std::string(tabs->selectedIndex() == 0 ? "local" : "cloud") + " tab showing " + first->className(),
               {first->className()});
}

namespace {

// ---- sign-in: the real pages ----

// The phone's sign-in page in the cloud tab, or the tablet's in the flow presented at launch.
std::shared_ptr<tessaraSignInViewController> tabSignInPage(AppRun& run) {
  auto tabs = run.hub->mainTabBarController();
  return std::dynamic_pointer_cast<tessaraSignInViewController>(tabs ? tabs->signInVC() : nullptr);
}

std::shared_ptr<SignInVC> flowSignInPage(AppRun& run) {
  auto root = run.hub->mainRootController();
  auto split = root ? root->splitViewController() : nullptr;
  auto flow = std::dynamic_pointer_cast<NavigationController>(split ? split->presentedViewController() : nullptr);
  return std::dynamic_pointer_cast<SignInVC>(flow ? flow->topViewController() : nullptr);
}

}  // namespace

// Phone: the demo account typed into the cloud tab's sign-in page, as a user would.
// Tablet: the flow presented at launch signs in by itself with a stored account, or takes it typed.
StepOutcome signInStep(AppRun& run) {
  const std::string account = demoSetting("account");
  if (account.empty()) return {false, "sign-in: no demo account in the peers settings"};
  enableWebPages(run);
  waitForFeatureFile(run);
  platform::ui::testing::Driver driver(run.window);
  if (!run.tablet) {
    if (auto tabs = run.hub->mainTabBarController()) {
      if (!driver.selectTab(tabs, 1)) return {false, "sign-in: the cloud tab: " + driver.lastError()};
      run.window->layoutIfNeeded();
    }
    auto page = tabSignInPage(run);
    if (!page || !page->isViewLoaded()) return {false, "sign-in: no sign-in page in the cloud tab"};
    driver.typeText(page->tfUsername, account);
    driver.typeText(page->tfPassword, demoSetting("password"));
    run.window->layoutIfNeeded();
    return shows(
        "sign-in: the cloud tab's sign-in page with the demo account " + account + " typed in (the password hidden)",
        {"tessaraSignInViewController"});
  }
  auto page = flowSignInPage(run);
  if (!page) return {false, "sign-in: the tablet's sign-in flow is not on screen"};
  const bool byItself = run.hub->isShowProgressHUD() || run.hub->isSignIn();
  if (!byItself) {
    driver.typeText(page->usernameTextField, account);
    driver.typeText(page->passwordTextField, demoSetting("password"));
    if (!driver.tap(page->loginButton)) return {false, "sign-in: " + driver.lastError()};
  }
  auto root = run.hub->mainRootController();
  auto split = root->splitViewController();
  platform::RunLoop::main().runUntil([&] { return !split->presentedViewController() || driver.hasAlert(); },
                                     kSignInDeadline);
  if (driver.hasAlert()) return {false, "sign-in: " + driver.alertTitle() + " (" + driver.alertMessage() + ")"};
  if (split->presentedViewController()) return {false, "sign-in: no answer from the cloud within 30 s"};
  run.window->layoutIfNeeded();
  return shows("sign-in: the tablet's sign-in flow " +
                   std::string(byItself ? "signed in by itself with the stored account " : "took ") + account +
                   (byItself ? "" : " typed in") + " and closed over the split view, " +
                   std::to_string(run.hub->tsi()->loginResult().size()) + " devices in the answer",
               {"tessaraSplitViewController"});
}

// Phone: the sign-in button; the cloud asks this account to agree to its changed terms first.
StepOutcome termsStep(AppRun& run) {
  auto page = tabSignInPage(run);
  if (!page) return {false, "terms: no sign-in page"};
  platform::ui::testing::Driver driver(run.window);
  if (!driver.tap(page->btLogin)) return {false, "terms: " + driver.lastError()};
  std::shared_ptr<ConsentsViewController> consents;
  platform::RunLoop::main().runUntil(
      [&] {
        consents = page->consentsPage();
        return (consents && consents->controlPanel() && consents->controlPanel()->isShow()) ||
               run.hub->mainTabBarController()->viewControllers()[1] != page || driver.hasAlert();
      },
      kSignInDeadline);
  if (driver.hasAlert()) return {false, "terms: " + driver.alertTitle() + " (" + driver.alertMessage() + ")"};
  if (!consents || !consents->controlPanel()->isShow()) {
    if (run.hub->isSignIn()) return {true, "terms: signed in at once, the cloud asked for no consent"};
    return {false, "terms: no answer from the cloud within 30 s"};
  }
  // The panel's own slide ends before the picture.
  runFor(std::chrono::milliseconds(600));
  run.window->layoutIfNeeded();
  return shows("terms: signed in, the cloud's changed terms of use (\"" + consents->wvContent()->pageTitle() +
                   "\") with Decline and Agree",
               {"ConsentsViewController"});
}

// The terms page's Agree, when the cloud asked for it: the consents go to the cloud, the tabs
// show the list.
std::string agreeToTerms(AppRun& run) {
  auto page = run.tablet ? nullptr : tabSignInPage(run);
  auto consents = page ? page->consentsPage() : nullptr;
  if (!consents || !consents->controlPanel() || !consents->controlPanel()->isShow()) return {};
  platform::ui::testing::Driver driver(run.window);
  bool agreed = false;
  for (const auto& b : consents->controlPanel()->buttons())
    if (b->currentTitle() == platform::localizedString("UI_BTN_AGREE")) {
      if (!driver.tap(b)) return ", the terms' Agree could not be touched: " + driver.lastError();
      agreed = true;
    }
  if (!agreed) return ", the terms page shows no Agree";
  platform::RunLoop::main().runUntil([&] { return !platform::UserDefaults::standard().hasKey("tos"); },
                                     kSignInDeadline);
  return platform::UserDefaults::standard().hasKey("tos") ? ", the terms agreed (the cloud did not confirm)"
                                                          : ", the terms agreed";
}

namespace {

// The application delegate takes the entry points from here on (it works on the running hub).
void installDelegate(AppRun& run) {
  if (tessaraLiteAppDelegate::sharedAppDelegate()) return;
  auto d = tessaraLiteAppDelegate::create();
  d->setWindow(run.window);
}

// What a person would notice changing: the pages on screen and the alerts.
std::string screenState(AppRun& run) {
  std::string state;
  for (const auto& p : platform::ui::layout::shownOn(*run.window).pages) state += p + " ";
  return state + std::to_string(Application::shared().visibleAlerts().size());
}

}  // namespace

StepOutcome openURLStep(AppRun& run) {
  installDelegate(run);
  const std::string before = screenState(run);
  const bool handled = platform::ui::lifecycle::openURL(run.openURL, "");
  platform::RunLoop::main().runUntilIdle();
  drawWindow(run);
  const auto& answers = Application::shared().openedURLs();
  StepOutcome o;
  o.unchanged = screenState(run) == before;
  o.line = std::string("open-url: ") + (handled ? "taken" : "refused") + ", " +
           (run.hub->isLaunched() ? "a launch is running" : "no launch running") +
           (pendingTessaraNo.empty() ? std::string() : ", waiting for device " + pendingTessaraNo) + ", " +
           std::to_string(answers.size()) + " answers to the caller, " + alertShown() +
           (o.unchanged ? ", the screen unchanged" : "");
  return o;
}

StepOutcome pushStep(AppRun& run) {
  installDelegate(run);
  platform::ui::lifecycle::deliverRemoteNotification(run.push);
  platform::RunLoop::main().runUntilIdle();
  drawWindow(run);
  std::vector<std::string> texts;
  const auto& alerts = Application::shared().visibleAlerts();
  if (!alerts.empty())
    if (auto a = std::dynamic_pointer_cast<AlertView>(alerts.back()); a && !a->message().empty())
      texts.push_back(a->message());
  return shows("push: delivered, " + alertShown() +
                   (pendingTessaraNo.empty() ? std::string() : ", device " + pendingTessaraNo + " pending"),
               {}, texts);
}

}  // namespace tessara::app
