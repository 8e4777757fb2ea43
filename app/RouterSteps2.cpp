/*
 * Opens the router from the cloud device list by a tap on its row and walks its pages, on the
 * phone and on the tablet. On the phone openRouterByTap does the opening for two steps, and
 * routerApplyAfterTapStep later changes a band from wherever the stack was left. On the tablet
 * routerStatusByTapStep brings up the status page, from whose bar routerSettingsFromBarStep goes
 * on to the settings. The steps hand over through the device navigation's stack, so their order
 * matters, and through run.screen, which holds the window to be drawn. waitRouter and
 * settleRouterPage serve the steps of RouterSteps.cpp too.
 */
#include "RouterSteps2.h"

#include <chrono>
#include <functional>

#include "Classes/Core/HubPages.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Core/tessaraPadRootViewController.h"
#include "Classes/Core/tessaraSplitViewController.h"
#include "Classes/Core/tessaraliteMainTabBarController.h"
#include "Classes/Devices/RemoteDeviceListViewController.h"
#include "Classes/Router/ClientTableViewController.h"
#include "Classes/Router/CloudGateViewController.h"
#include "Classes/Router/EmailSettingView.h"
#include "Classes/Router/LANInfo.h"
#include "Classes/Router/RouterNewSettingVC.h"
#include "Classes/Router/RouterStatusVC.h"
#include "Classes/Utility/NSStringCategories.h"
#include "SetupSteps.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/testing/Driver.h"

namespace tessara::app {

// The router answers through its tunnel on the real clock.
constexpr auto kRouterDeadline = std::chrono::seconds(40);

// Runs the main loop until pred holds and returns false when 40 s pass first. Callers either turn
// false into their error or ignore it and test the state themselves.
bool waitRouter(const std::function<bool()>& pred) {
  return platform::RunLoop::main().runUntil(pred, kRouterDeadline);
}

// The predicate never holds, so the loop runs for the full 700 ms and late page changes can
// finish. Layout comes after that, and then the window is set as the screen to draw.
void settleRouterPage(AppRun& run) {
  platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(700));
  run.window->layoutIfNeeded();
  run.screen = run.window;
}

namespace {

using platform::Value;
using platform::ui::IndexPath;

// Null when any other page is on top, even if a router page lies below it.
std::shared_ptr<CloudGateViewController> gateOnTop(AppRun& run) {
  return std::dynamic_pointer_cast<CloudGateViewController>(deviceNavigation(run)->topViewController());
}

}  // namespace

// Returns the router page with its data read, or null with the reason in why, which is left alone
// on success. Callers put their own step name before the reason. Its three waits have 40 s each,
// so a slow router can hold the step for up to two minutes.
std::shared_ptr<CloudGateViewController> openRouterByTap(AppRun& run, std::string& why) {
  // The cloud list may be refreshing after the steps before: its entries come back with it.
  waitRouter([&] { return !cloudEntry(run, "ROUTER").is_null(); });
  // The wait's result is not used: if the entry never came, the number read from it is empty and
  // the check below reports it.
  const Value router = cloudEntry(run, "ROUTER");
  // This value identifies the router from here on: the list is scrolled to it and its row is
  // looked up by it. The name is only for messages.
  const std::string number = platform::stringValue(router, "korvono");
  const std::string name = platform::stringValue(router, "name");
  if (number.empty()) {
    why = "no router in the hub's cloud list";
    return nullptr;
  }
  // The pages left by earlier steps go first, since the row can only be tapped with the list on
  // top.
  clearDrawnPages(run);
  if (const std::string error = popToList(run); !error.empty()) {
    why = "back to the list: " + error;
    return nullptr;
  }
  platform::RunLoop::main().runUntilIdle();
  // Comes before the row lookup, so that the router's entry is shown in the list by the time its
  // row is asked for.
  showInCloudList(run, number);
  auto tabs = run.hub->mainTabBarController();
  // Without a tab bar controller the cast gives null, and the check below reports it like a list
  // that does not show the router.
  auto list = std::dynamic_pointer_cast<RemoteDeviceListViewController>(tabs ? tabs->remoteDeviceListVC() : nullptr);
  const auto row = cloudListRow(run, number);
  if (!list || !list->listtableView() || !row) {
    why = "the cloud list does not show " + name;
    return nullptr;
  }
  platform::ui::testing::Driver driver(run.window);
  const IndexPath at = IndexPath::forRow(*row, 0);
  if (!driver.selectRow(list->listtableView(), at)) {
    why = "the row of " + name + " took no tap (" + driver.lastError() + ")";
    return nullptr;
  }
  // The list asks the cloud about the account first; the router's page follows its answer.
  std::shared_ptr<CloudGateViewController> gate;
  // An alert ends the wait as well, so a refusal is reported at once, with its text, rather than
  // after 40 s.
  waitRouter([&] {
    gate = gateOnTop(run);
    return gate != nullptr || driver.hasAlert();
  });
  if (!gate) {
    // The top page's class and the alert go into the reason, because a missing page alone would
    // not tell a lost tap from a refusal.
    auto top = deviceNavigation(run)->topViewController();
    why = "the tap on " + name + "'s row opened nothing (on top: " + (top ? top->className() : "none") + ", " +
          alertShown() + ")";
    return nullptr;
  }
  // The page comes up before its data. The pool has to exist and the progress display has to be
  // gone before callers may read rows or tap them.
  if (!waitRouter([&] { return gate->pool() != nullptr && !run.hub->isShowProgressHUD(); })) {
    why = name + "'s data did not come within 40 s, " + alertShown();
    return nullptr;
  }
  return gate;
}

// Opens the router afresh and ends with the client list on top, where routerClientStep picks it
// up.
StepOutcome routerClientsByTapStep(AppRun& run) {
  std::string why;
  auto gate = openRouterByTap(run, why);
  if (!gate) return {false, "router clients: " + why};
  const std::string name = platform::stringValue(cloudEntry(run, "ROUTER"), "name");
  settleRouterPage(run);
  platform::ui::testing::Driver driver(run.window);
  // An alert over the page would take the tap meant for the row, so it is answered first. Having
  // none is just as well.
  if (driver.hasAlert()) driver.answerAlert("UI_BTN_OK");
  // The clients row is the first of the router page.
  if (!driver.selectRow(gate->table(), IndexPath::forRow(0, 0)))
    return {false, "router clients: the clients row: " + driver.lastError()};
  settleRouterPage(run);
  auto list = std::dynamic_pointer_cast<ClientTableViewController>(deviceNavigation(run)->topViewController());
  if (!list) return {false, "router clients: the clients row opened no client list"};
  // The groups are 0 for connected, 1 for suspect and 2 for blocked clients. The screen check
  // looks for the suspect section's title, not for the counts.
  return shows("router clients: " + name + "'s client list, " + std::to_string(list->clientCount(0)) + " connected, " +
                   std::to_string(list->clientCount(1)) + " suspect, " + std::to_string(list->clientCount(2)) +
                   " blocked (the router opened by a tap on its row)",
               {"ClientTableViewController"}, {platform::localizedString("ROUTERSTATUSVC_SECTION_SUSPECT_LIST")});
}

// Opens the router afresh and leaves its main page on top for routerWifiStep and the other steps
// that search the stack for it.
StepOutcome routerByTapStep(AppRun& run) {
  std::string why;
  auto gate = openRouterByTap(run, why);
  if (!gate) return {false, "router: " + why};
  const std::string name = platform::stringValue(cloudEntry(run, "ROUTER"), "name");
  // The Wi-Fi state comes with the bands' answers of the same read.
  waitRouter([&] { return gate->wifiMask() != 0; });
  // An empty string means that no progress display is left. Otherwise the returned text tells what
  // is still shown and goes into the error.
  if (const std::string shown = waitForNoProgressDisplay(run, std::chrono::seconds(30)); !shown.empty())
    return {false, "router: the router page's progress display stays up (" + shown + ")"};
  settleRouterPage(run);
  // The first row's detail is the number of connected clients. It is used twice, in the report and
  // as a text the drawn page must show.
  const std::string clients = gate->rowDetail(0);
  // A Wi-Fi mask still 0 after the wait above does not fail the step: the report then says "dead"
  // instead of "alive".
  return shows("router: " + name + "'s main page, opened by a tap on its row, through the " +
                   (gate->connectionType() == 3 ? "relay tunnel" : "tunnel") + ": up " + gate->uploadText() +
                   ", down " + gate->downloadText() + ", " + clients + " connected, Wi-Fi " +
                   (gate->wifiMask() != 0 ? "alive" : "dead"),
               {"CloudGateViewController"}, {gate->rowTitle(0), clients});
}

// Starts anywhere up to three pages above the router page, changes the 5 GHz band and applies it.
// The router restarts at the end, so steps that need its answers belong before this one.
StepOutcome routerApplyAfterTapStep(AppRun& run) {
  auto nav = deviceNavigation(run);
  std::shared_ptr<CloudGateViewController> gate;
  for (const auto& vc : nav->viewControllers())
    if (auto g = std::dynamic_pointer_cast<CloudGateViewController>(vc)) gate = g;
  if (!gate) return {false, "router apply: the router page is not on screen"};
  platform::ui::testing::Driver driver(run.window);
  // Runs the loop for the whole time given, since the predicate never holds.
  auto pause = [](int ms) { platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(ms)); };
  // Back from the notification and e-mail pages to the main page, then its Wi-Fi row.
  for (int i = 0; i < 3 && nav->topViewController() != gate && !std::dynamic_pointer_cast<LANInfo>(nav->topViewController());
       ++i) {
    // The top is read anew on each pass. From the e-mail page over the notification page it takes
    // two passes to reach the router page, and a Wi-Fi page on top ends the loop at once.
    auto top = nav->topViewController();
    // The e-mail page is left by its Cancel button, the other pages by the left item of their
    // navigation bar.
    const bool tapped = std::dynamic_pointer_cast<EmailSettingView>(top)
                            ? driver.tapBarButton(std::dynamic_pointer_cast<EmailSettingView>(top)->cancelButton())
                            : driver.tapBarButton(top->navigationItem().leftBarButtonItem());
    if (!tapped) return {false, "router apply: back from " + top->className() + ": " + driver.lastError()};
    pause(800);
  }
  // Either the Wi-Fi page was already on top, or it is opened from the router page. With anything
  // else on top lan stays null and the step fails below.
  auto lan = std::dynamic_pointer_cast<LANInfo>(nav->topViewController());
  if (!lan && nav->topViewController() == gate) {
    if (!driver.selectRow(gate->table(), IndexPath::forRow(gate->rowCount() - 1, 0)))
      return {false, "router apply: the Wi-Fi row: " + driver.lastError()};
    pause(800);
    lan = std::dynamic_pointer_cast<LANInfo>(nav->topViewController());
  }
  if (!lan) return {false, "router apply: the Wi-Fi page is not on screen"};
  // Null when the page shows no 5 GHz band, which is reported on its own rather than as a failed
  // tap.
  auto five = lan->bandSwitch(true);
  if (!five) return {false, "router apply: the Wi-Fi page shows no 5 GHz band"};
  if (!driver.toggleSwitch(five)) return {false, "router apply: the 5 GHz switch: " + driver.lastError()};
  // The first change of a visit brings the notice that changes wait for Apply.
  std::string notice;
  if (driver.hasAlert()) {
    // Only the first change of a visit brings the notice, so its absence is no error. It has to be
    // answered before Back, which it would cover.
    notice = " (the first change's notice answered)";
    driver.answerAlert("UI_BTN_OK");
    platform::RunLoop::main().runUntilIdle();
  }
  if (!driver.tapBarButton(lan->navigationItem().leftBarButtonItem()))
    return {false, "router apply: back from the Wi-Fi page: " + driver.lastError()};
  pause(800);
  // The change is applied from the router page, not from the Wi-Fi page, so the Apply panel is
  // looked for only once that page is on top again.
  if (nav->topViewController() != gate) return {false, "router apply: Back did not return to the router page"};
  if (!gate->panel() || !gate->panel()->isShow()) return {false, "router apply: no Apply panel with the change"};
  // Apply is the last button of the panel.
  if (!driver.tap(gate->panel()->buttons().back())) return {false, "router apply: Apply: " + driver.lastError()};
  platform::RunLoop::main().runUntilIdle();
  if (!driver.hasAlert() || !driver.answerAlert("UI_BTN_YES")) return {false, "router apply: no restart question"};
  // Waits up to 5 s for the count-down. A timeout is not handled here, since the check below looks
  // again after two more seconds.
  platform::RunLoop::main().runUntil([&] { return run.hub->isCountDownProgressHUDShowing(); }, std::chrono::seconds(5));
  pause(2000);
  run.window->layoutIfNeeded();
  // Set before the last check, so the screen is the current window even when the count-down is
  // missing.
  run.screen = run.window;
  if (!run.hub->isCountDownProgressHUDShowing())
    return {false, "router apply: no restart count-down, " + alertShown()};
  return shows("router apply: 5 GHz switched off" + notice +
                   ", Apply: the router takes the settings and restarts under a count-down",
               {"CloudGateViewController"});
}

namespace {

// Null without the split view's root, and also when the master column shows another list.
// routerStatusByTapStep uses that second case to learn whether the list has to be switched.
std::shared_ptr<RemoteDeviceListViewController> tabletCloudList(AppRun& run) {
  auto root = run.hub->mainRootController();
  auto master = root ? root->splitViewController()->serviceNavController() : nullptr;
  return std::dynamic_pointer_cast<RemoteDeviceListViewController>(master ? master->topViewController() : nullptr);
}

// The top page of the content side if it is a Page, otherwise null. Pages further down the stack
// do not count.
template <class Page>
std::shared_ptr<Page> contentTop(AppRun& run) {
  return std::dynamic_pointer_cast<Page>(deviceNavigation(run)->topViewController());
}

// For 3, 1 and 0 it gives "3 connected, 1 suspect, 0 blocked".
std::string countsLine(size_t connected, size_t suspect, size_t blocked) {
  return std::to_string(connected) + " connected, " + std::to_string(suspect) + " suspect, " + std::to_string(blocked) +
         " blocked";
}

}  // namespace

StepOutcome routerStatusByTapStep(AppRun& run) {
  // The master column shows the cloud list again (the steps before left the local one there): its
  // list-switch bar, which also ends the device chosen before and reloads the lists.
  auto root = run.hub->mainRootController();
  if (!root) return {false, "router status: the tablet's split view is not on screen"};
  // Has to be read before showTabletList, after which the cloud list is in the master column
  // either way. True means that the switch also ended the device chosen before.
  const bool switched = !tabletCloudList(run);
  if (const std::string error = showTabletList(run, false); !error.empty()) return {false, "router status: " + error};
  auto list = tabletCloudList(run);
  if (!list) return {false, "router status: the cloud device list is not in the master column"};
  waitRouter([&] { return !cloudEntry(run, "ROUTER").is_null(); });
  const Value router = cloudEntry(run, "ROUTER");
  if (router.is_null()) return {false, "router status: no router in the hub's cloud list"};
  const std::string number = platform::stringValue(router, "korvono");
  const std::string name = platform::stringValue(router, "name");
  // The row is the entry's index in the list's own array, not in the hub's list, because the two
  // may differ in order. It stays -1 when the router is not shown.
  int64_t row = -1;
  const auto container = list->devicesArray();
  for (size_t i = 0; container && i < container->count() && row < 0; ++i)
    if (const Value* d = container->dictionaryAt(static_cast<int64_t>(i));
        d && platform::stringValue(*d, "korvono") == number)
      row = static_cast<int64_t>(i);
  if (row < 0) return {false, "router status: " + name + " is not in the cloud list"};
  clearDrawnPages(run);
  // The list's switch ends the device chosen before; without it, that device's pages stay beside the
  // list, and the pages opened over them go by their back buttons. A tap on the chosen row is
  // ignored: when the router is the one chosen, its status page (its first) is beside the list then.
  if (const std::string error = popToList(run); !error.empty())
    return {false, "router status: back to the device's page: " + error};
  // True only if the list was not switched and the hub's current device has the router's address.
  // The entry's address goes through filteredMAC first, to have the form the hub keeps. The tap is
  // then left out, and the wait below finds the status page already there.
  const bool chosen = !switched && run.hub->currRemoteDeviceMac() &&
                      *run.hub->currRemoteDeviceMac() == nsstring::filteredMAC(platform::stringValue(router, "mac"));
  platform::ui::testing::Driver driver(run.window);
  if (!chosen && !driver.selectRow(list->listtableView(), IndexPath::forRow(row, 0)))
    return {false, "router status: the row of " + name + " took no tap (" + driver.lastError() + ")"};
  std::shared_ptr<RouterStatusVC> page;
  // Ends on the status page or on an alert, so a refused tap does not use up the 40 s. With the
  // router chosen before, it holds on the first pass.
  waitRouter([&] {
    page = contentTop<RouterStatusVC>(run);
    return page != nullptr || driver.hasAlert();
  });
  if (!page) {
    auto top = deviceNavigation(run)->topViewController();
    return {false, "router status: " +
                       std::string(chosen ? "the chosen " + name + " shows" : "the tap on " + name + "'s row opened") +
                       " nothing (on top: " + (top ? top->className() : "none") + ", " + alertShown() + ")"};
  }
  // The first row value is the model. It must exist and have text here, because the report and the
  // screen check read rowValues()[0] without asking again.
  if (!waitRouter(
          [&] { return !page->rowValues().empty() && !page->rowValues()[0].empty() && !run.hub->isShowProgressHUD(); }))
    return {false, "router status: the router's data did not come within 40 s, " + alertShown()};
  settleRouterPage(run);
  // The router's waiting firmware is offered once: the run declines, which reads the router again.
  std::string offer;
  if (driver.hasAlert()) {
    // Tag and title are read before the tap, while the alert is still up. The tag tells the
    // firmware offer from other alerts, which are closed in the same way but reported differently.
    const bool firmware = driver.alertTag() == RouterStatusVC::kTagFirmware;
    const std::string title = driver.alertTitle();
    // Button 0 is the one that declines the offer. Another button could start the firmware update
    // in the middle of the run.
    if (!driver.tapAlertButton(driver.topAlertView(), 0))
      return {false, "router status: the alert \"" + title + "\": " + driver.lastError()};
    offer = firmware ? ", its firmware offer (\"" + title + "\") declined" : ", an alert (\"" + title + "\") closed";
    // Gives the new read 300 ms to put up its progress display. Without the pause the wait below
    // could pass at once, before the read had begun.
    platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(300));
    if (!waitRouter([&] { return !run.hub->isShowProgressHUD(); }))
      return {false, "router status: the router's data did not come again within 40 s"};
    settleRouterPage(run);
  }
  // One alert is dealt with above. A second one would cover the page in the picture, so it fails
  // the step with its text.
  if (driver.hasAlert())
    return {false, "router status: an alert stays: " + driver.alertTitle() + " " + driver.alertMessage()};
  // A missing bar only changes the report here, while routerSettingsFromBarStep cannot go on
  // without it.
  const bool bar = driver.findByTestId("page-bar-" + std::to_string(RemoteDeviceListViewController::kPageRouterSettings)) !=
                   nullptr;
  return shows(
      "router status: " + name + offer +
          (chosen ? ", its status page beside the list (its row chosen before)" : ", opened by a tap on its row") +
          (bar ? " with the router's page bar" : "") + ", model " + page->rowValues()[0] + ", rates up " +
          page->uploadText() + " down " + page->downloadText() + ", " +
          countsLine(page->connectionList().size(), page->suspectList().size(), page->blockedList().size()),
      {"RouterStatusVC"}, {page->rowValues()[0]});
}

// Starts on the status page or on one page above it, such as the client page left by
// routerDeviceStep, and ends with the settings page on top for routerSettingsApplyStep.
StepOutcome routerSettingsFromBarStep(AppRun& run) {
  // Back from the client page to the status page, whose bar holds the settings button.
  auto nav = deviceNavigation(run);
  // Goes back only when there is a page beneath, so the first page of the stack is never asked to
  // close.
  if (!contentTop<RouterStatusVC>(run) && nav->viewControllers().size() > 1) {
    platform::ui::testing::Driver back(run.window);
    const auto item = nav->topViewController()->navigationItem().leftBarButtonItem();
    // A page with its own left item is left by that item, one without it by the navigation's back
    // button.
    if (item ? !back.tapBarButton(item) : !back.tapBack(nav))
      return {false, "router settings: the client page's back: " + back.lastError()};
    platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(500));
  }
  auto status = contentTop<RouterStatusVC>(run);
  if (!status) return {false, "router settings: the status page is not on screen"};
  // The layout is brought up to date before the bar's button is looked up and touched, since the
  // page may just have come back.
  run.window->layoutIfNeeded();
  platform::ui::testing::Driver driver(run.window);
  auto button =
      driver.findByTestId("page-bar-" + std::to_string(RemoteDeviceListViewController::kPageRouterSettings));
  if (!button) return {false, "router settings: the status page shows no router page bar"};
  if (!driver.tap(button)) return {false, "router settings: the bar's settings button: " + driver.lastError()};
  std::shared_ptr<RouterNewSettingVC> page;
  // The page counts as open only when it has data and the progress display is gone, because the
  // band texts below are taken from what it has read.
  if (!waitRouter([&] {
        page = contentTop<RouterNewSettingVC>(run);
        return page && page->hasData() && !run.hub->isShowProgressHUD();
      }))
    return {false, "router settings: the settings page did not read the router within 40 s, " + alertShown()};
  settleRouterPage(run);
  if (driver.hasAlert())
    return {false, "router settings: an alert stays: " + driver.alertTitle() + " " + driver.alertMessage()};
  // Describes one band from the page's edited values, for example "5 GHz Home5 (WPA2, channel
  // 36)".
  auto band = [&](bool five) {
    const Value& b = page->edited(five ? RouterNewSettingVC::kWifi5 : RouterNewSettingVC::kWifi24);
    return std::string(five ? "5 GHz " : "2.4 GHz ") + platform::stringValue(b, "f_ssid") + " (" +
           page->securityText(five) + ", channel " + page->channelText(five) + ")";
  };
  // The relay note is added only over the relay. The screen is checked for the 2.4 GHz band's
  // security text alone, and the other values appear just in the report.
  return shows("router settings: from the page bar over the status page, " + band(false) + ", " + band(true) +
                   (page->isRelay() ? ", names grey over the relay" : "") + ", event notification " +
                   page->eventText() + ", remote web access " + page->remoteText(),
               {"RouterNewSettingVC"}, {page->securityText(false)});
}

}  // namespace tessara::app
