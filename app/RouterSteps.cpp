// The router's pages from the cloud list: Wi-Fi, e-mail notification, its clients and the
// tablet's settings with an apply.
#include <optional>
#include <string>
#include <vector>

#include "AppRun.h"
#include "AppSteps.h"
#include "RouterSteps2.h"
#include "StepKit.h"

#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Router/ClientTableViewController.h"
#include "Classes/Router/CloudGateViewController.h"
#include "Classes/Router/EmailSettingView.h"
#include "Classes/Router/EventNotificationView.h"
#include "Classes/Router/LANInfo.h"
#include "Classes/Router/RouterDeviceVC.h"
#include "Classes/Router/RouterNewSettingVC.h"
#include "Classes/Router/RouterStatusVC.h"
#include "Classes/Router/VisitedHistory.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/testing/Driver.h"

namespace tessara::app {

using platform::Value;
using namespace platform::ui;

namespace {

// ---- the phone's router pages, from the cloud list ----

std::shared_ptr<CloudGateViewController> routerPage(AppRun& run) {
  // The whole stack is searched, not just its top, so the router page is found while its Wi-Fi,
  // notification or e-mail page covers it. Steps that need it on top compare it with the top page
  // themselves.
  for (const auto& vc : deviceNavigation(run)->viewControllers())
    if (auto gate = std::dynamic_pointer_cast<CloudGateViewController>(vc)) return gate;
  return nullptr;
}

// The Wi-Fi page only when it is on top. Null after the Wi-Fi row's tap therefore means the tap
// did not open it, whatever else came up.
std::shared_ptr<LANInfo> lanPage(AppRun& run) {
  return std::dynamic_pointer_cast<LANInfo>(deviceNavigation(run)->topViewController());
}

}  // namespace

// Needs the router page in the device navigation with its data read (a pool), as an earlier step
// leaves it. The step ends with the Wi-Fi page still on top, and routerNotifyStep goes back from
// there.
StepOutcome routerWifiStep(AppRun& run) {
  auto gate = routerPage(run);
  if (!gate || !gate->pool()) return {false, "router Wi-Fi: the router page is not on screen"};
  testing::Driver driver(run.window);
  // The Wi-Fi row is taken as the page's last one: with 6 rows, row 5 is tapped. A row added below
  // it would be tapped instead, here and in routerApplyAfterTapStep.
  if (!driver.selectRow(gate->table(), IndexPath::forRow(gate->rowCount() - 1, 0)))
    return {false, "router Wi-Fi: " + driver.lastError()};
  // The page gets 800 ms to come in before the window is drawn and the top page is read.
  runFor(std::chrono::milliseconds(800));
  drawWindow(run);
  auto lan = lanPage(run);
  if (!lan) return {false, "router Wi-Fi: the Wi-Fi row opened no Wi-Fi page, " + alertShown()};
  std::string bands;
  std::vector<std::string> texts;
  // False stands for 2.4 GHz and true for 5 GHz, so the slower band comes first. A band without a
  // name field or switch is left out, and the line might read: 2.4 GHz "Home" on, 5 GHz "Home5"
  // off (name grey).
  for (bool five : {false, true}) {
    auto field = lan->ssidField(five);
    auto sw = lan->bandSwitch(five);
    if (!field || !sw) continue;
    bands += std::string(bands.empty() ? "" : ", ") + (five ? "5 GHz \"" : "2.4 GHz \"") + field->text() + "\" " +
             (sw->isOn() ? "on" : "off") + (lan->canEditBand(five) ? "" : " (name grey)");
  }
  // The bands' section titles (the names sit in text fields).
  for (int64_t i = 0; i < lan->table()->numberOfSections(); ++i)
    if (auto t = lan->titleForHeaderInSection(*lan->table(), i); t && !t->empty()) texts.push_back(*t);
  // Connection type 3 is the relay, and any other type is reported as this network. The value
  // changes only the report's wording, not the outcome.
  const bool relay = gate->connectionType() == 3;
  return shows(
      "router Wi-Fi: the Wi-Fi page " + std::string(relay ? "over the relay" : "on this network") + ": " + bands,
      {"LANInfo"}, texts);
}

namespace {

// Searches the whole stack. routerEmailStep only needs the page to be there, while
// routerNotifyStep also checks that it is on top.
std::shared_ptr<EventNotificationView> notifyPage(AppRun& run) {
  for (const auto& vc : deviceNavigation(run)->viewControllers())
    if (auto page = std::dynamic_pointer_cast<EventNotificationView>(vc)) return page;
  return nullptr;
}

}  // namespace

// Works from the router page itself or from one page above it, and leaves the notification page on
// top for routerEmailStep.
StepOutcome routerNotifyStep(AppRun& run) {
  auto gate = routerPage(run);
  if (!gate || !gate->pool()) return {false, "router notify: the router page is not on screen"};
  testing::Driver driver(run.window);
  auto nav = deviceNavigation(run);
  // One Back at most, enough for the Wi-Fi page of the step before. From two pages up, the check
  // below ends the step rather than tapping a row of a covered table.
  if (nav->topViewController() != gate) {
    if (!driver.tapBarButton(nav->topViewController()->navigationItem().leftBarButtonItem()))
      return {false, "router notify: Back: " + driver.lastError()};
    runFor(std::chrono::milliseconds(800));
  }
  if (nav->topViewController() != gate) return {false, "router notify: Back did not return to the router page"};
  // The row is found by its localized title, so the step does not depend on its position. The loop
  // runs to the end, so the last matching row would win.
  std::optional<int64_t> row;
  for (int64_t r = 0; r < gate->rowCount(); ++r)
    if (gate->rowTitle(r) == platform::localizedString("ROUTERDEVICEVC_EMAIL_NOTIFICATION")) row = r;
  if (!row) return {false, "router notify: the router page has no e-mail notification row"};
  if (!driver.selectRow(gate->table(), IndexPath::forRow(*row, 0)))
    return {false, "router notify: " + driver.lastError()};
  runFor(std::chrono::milliseconds(800));
  drawWindow(run);
  auto page = notifyPage(run);
  // Being in the stack is not enough: the page must be on top, which shows that this tap opened
  // it.
  if (!page || nav->topViewController() != page)
    return {false, "router notify: the row opened no notification page, " + alertShown()};
  // A row without a switch counts as off, so on, off and missing give "1 of 3".
  int on = 0;
  for (int64_t r = 0; r < 3; ++r) on += page->switchAt(r) && page->switchAt(r)->isOn() ? 1 : 0;
  return shows("router notify: the notification page, " + std::to_string(on) + " of 3 events mailed from " +
                   page->emailRowDetail(),
               {"EventNotificationView"}, {page->emailRowDetail()});
}

// Taps the account's row on the notification page, which must still be in the stack. It leaves the
// e-mail page on top, and routerApplyAfterTapStep can go back from there.
StepOutcome routerEmailStep(AppRun& run) {
  auto page = notifyPage(run);
  if (!page) return {false, "router e-mail: the notification page is not on screen"};
  testing::Driver driver(run.window);
  if (!driver.selectRow(page->table(), IndexPath::forRow(0, 1))) return {false, "router e-mail: " + driver.lastError()};
  runFor(std::chrono::milliseconds(800));
  drawWindow(run);
  auto email = std::dynamic_pointer_cast<EmailSettingView>(deviceNavigation(run)->topViewController());
  // A page without its record counts as not opened. The lines below read the record without
  // another check.
  if (!email || !email->record()) return {false, "router e-mail: the row opened no e-mail page, " + alertShown()};
  // For the "Other" provider the screen is checked for "SMTP" instead of the service's own name,
  // and the report describes the account as one with its own server.
  const std::string service = email->record()->emailService.value_or("");
  return shows("router e-mail: the e-mail account page, provider " +
                   (service == "Other" ? std::string("of its own (server, port, account name)") : service) +
                   ", sender " + email->addressField()->text(),
               {"EmailSettingView"}, {service == "Other" ? std::string("SMTP") : service});
}

namespace {

// ---- the router's clients (phone: list and client page; tablet: status and client page) ----

constexpr const char* kRunClientMac = "A4:5E:60:01:02:03";

}  // namespace

// A tap on the laptop's row: its page with the names it looked up, from the router's visit log.
StepOutcome routerClientStep(AppRun& run) {
  // The client list must be on top, as routerClientsByTapStep leaves it.
  auto list = std::dynamic_pointer_cast<ClientTableViewController>(deviceNavigation(run)->topViewController());
  if (!list) return {false, "router client: the client list is not on screen"};
  // Only group 0, the connected clients, is searched, and the search stops at the first match. The
  // address is compared as text, so the colons and upper case of the constant matter.
  std::optional<IndexPath> at;
  for (int64_t r = 0; r < list->clientCount(0) && !at; ++r)
    if (platform::stringValue(*list->clientAt(0, r), "mac") == kRunClientMac) at = IndexPath::forRow(r, 0);
  if (!at) return {false, "router client: the laptop is not among the connected clients"};
  platform::ui::testing::Driver driver(run.window);
  if (!driver.selectRow(list->table(), *at)) return {false, "router client: the laptop's row: " + driver.lastError()};
  // The page is read straight after the tap, without a wait, so it has to be on the stack by the
  // time selectRow returns. Only its records are waited for.
  auto page = std::dynamic_pointer_cast<VisitedHistory>(deviceNavigation(run)->topViewController());
  if (!page) return {false, "router client: the row opened no client page"};
  // An empty history does not pass: a client without visits would run into the 40 s limit. That is
  // also what lets the report read records()[0].
  if (!waitRouter([&] { return !page->records().empty() && !run.hub->isShowProgressHUD(); }))
    return {false, "router client: no visit history within 40 s"};
  settleRouterPage(run);
  return shows("router client: " + page->title() + " (" + kRunClientMac + "), " +
                   std::to_string(page->records().size()) + " visited names, first " +
                   platform::stringValue(page->records()[0], "dns") + ", and its Block button",
               {"VisitedHistory"}, {platform::localizedString("ROUTERDEVICEVC_CELL_BLOCK")});
}

namespace {

std::shared_ptr<RouterStatusVC> statusPage(AppRun& run) {
  return std::dynamic_pointer_cast<RouterStatusVC>(deviceNavigation(run)->topViewController());
}

}  // namespace

// The tablet's counterpart of routerClientStep, starting from the status page, which must be on
// top.
StepOutcome routerDeviceStep(AppRun& run) {
  auto status = statusPage(run);
  if (!status) return {false, "router device: the status page is not on screen"};
  // The index of the first match, or -1 when the laptop is not listed. It serves as the table row
  // too, so the table has to show the connected clients in the order of connectionList().
  int64_t row = -1;
  for (size_t i = 0; i < status->connectionList().size() && row < 0; ++i)
    if (platform::stringValue(status->connectionList()[i], "mac") == kRunClientMac) row = static_cast<int64_t>(i);
  if (row < 0) return {false, "router device: the laptop is not among the connected clients"};
  platform::ui::testing::Driver driver(run.window);
  // The connected clients are in section 1 of the status table.
  if (!driver.selectRow(status->table(), IndexPath::forRow(row, 1)))
    return {false, "router device: the laptop's row: " + driver.lastError()};
  std::shared_ptr<RouterDeviceVC> page;
  // The predicate looks up the top page again on every pass, so page holds the one that passed the
  // check. An empty visit history is accepted here, unlike in routerClientStep.
  if (!waitRouter([&] {
        page = std::dynamic_pointer_cast<RouterDeviceVC>(deviceNavigation(run)->topViewController());
        return page && !run.hub->isShowProgressHUD();
      }))
    return {false, "router device: the client page did not open within 40 s"};
  settleRouterPage(run);
  return shows("router device: " + platform::stringValue(page->client(), "host_name") + " (" + kRunClientMac + "), " +
                   std::to_string(page->records().size()) + " visited names and its Block row",
               {"RouterDeviceVC"}, {platform::localizedString("ROUTERDEVICEVC_CELL_BLOCK")});
}

namespace {

// ---- the tablet's router settings: from the status page's page bar, then an apply ----

std::shared_ptr<RouterNewSettingVC> routerSettingsPage(AppRun& run) {
  return std::dynamic_pointer_cast<RouterNewSettingVC>(deviceNavigation(run)->topViewController());
}

}  // namespace

// Needs the settings page on top, as routerSettingsFromBarStep leaves it. The step really applies
// the change, so the router is restarting when it ends, and a step that reads the router has to
// reckon with that.
StepOutcome routerSettingsApplyStep(AppRun& run) {
  auto page = routerSettingsPage(run);
  if (!page) return {false, "router apply: the router settings page is not on screen"};
  testing::Driver driver(run.window);
  if (!driver.toggleSwitch(page->bandSwitch(true)))
    return {false, "router apply: the 5 GHz switch: " + driver.lastError()};
  runFor(std::chrono::milliseconds(800));
  // The panel comes with a pending change, so without it the switch's tap did not register as one.
  if (!page->controlPanel() || !page->controlPanel()->isShow())
    return {false, "router apply: no Apply panel with the change"};
  // Apply is the panel's last button.
  if (!driver.tap(page->controlPanel()->buttons().back())) return {false, "router apply: Apply: " + driver.lastError()};
  runFor(std::chrono::milliseconds(500));
  // This page's restart question is answered with OK, while the phone's question in
  // routerApplyAfterTapStep takes Yes.
  if (!driver.hasAlert() || !driver.answerAlert("UI_BTN_OK")) return {false, "router apply: no restart question"};
  // The count-down gets up to 5 s to appear. The result is not looked at here, because the check
  // after the drawing decides.
  platform::RunLoop::main().runUntil([&] { return run.hub->isCountDownProgressHUDShowing(); }, std::chrono::seconds(5));
  runFor(std::chrono::seconds(2));
  drawWindow(run);
  // Checked after the two seconds and the drawing, so a count-down that came and went at once
  // fails the step.
  if (!run.hub->isCountDownProgressHUDShowing()) return {false, "router apply: no restart count-down, " + alertShown()};
  return shows(
      "router apply: 5 GHz switched off on the settings page, Apply: the router takes the settings and "
      "restarts under a count-down over the page",
      {"RouterNewSettingVC"});
}

}  // namespace tessara::app
