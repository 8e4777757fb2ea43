// The run's steps through the demo camera's local recording: the router of the home stores the
// camera's recordings on its volume; the recording tab bar of the local service shows the camera's
// timeline read from the router through its relay (recorded stretches, motion and sound marks, the
// router's preview of the pointed moment), then the tab bar's list of paired cameras and the
// camera's storage settings read from the camera through its own relay. The menu
// offers no recording entry, so the tab bar is opened by its class name.
#include "LocalRecordingSteps.h"

#include <ctime>

#include "Classes/Core/HubPages.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Core/tessaraBaseNavigationController.h"
#include "Classes/Recording/DevPopupListCtrler.h"
#include "Classes/Recording/DuduvEDITabBarController.h"
#include "Classes/Recording/LocalRecordingSelectDevice.h"
#include "Classes/Recording/LocalRecordingStorageSettingVolumeSelectionViewController.h"
#include "Classes/Recording/RecordingSettingTableViewController.h"
#include "Classes/Recording/TimeLineViewController.h"
#include "Classes/Recording/TimelineTableView.h"
#include "Classes/Recording/TimelineView.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Label.h"
#include "platform/ui/testing/Driver.h"

namespace tessara::app {

namespace {

using platform::Value;
using namespace platform::ui;

constexpr auto kDeadline = std::chrono::seconds(40);

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline = kDeadline) {
  return platform::RunLoop::main().runUntil(done, deadline);
}

void settleFor(int ms) {
  platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(ms));
}

std::string clockText(double seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  localtime_r(&t, &tm);
  char out[16];
  std::strftime(out, sizeof out, "%H:%M", &tm);
  return out;
}

std::weak_ptr<NavigationController>& openedLocal() {
  static std::weak_ptr<NavigationController> nav;
  return nav;
}

std::shared_ptr<DuduvEDITabBarController> localTabs() {
  auto nav = openedLocal().lock();
  return nav && !nav->viewControllers().empty()
             ? std::dynamic_pointer_cast<DuduvEDITabBarController>(nav->viewControllers().front())
             : nullptr;
}

bool timelineLoaded(TimeLineViewController& page) {
  auto view = page.timeline();
  return page.hasTimelineData() && view && !view->isLoadingPreviewImg() && view->asyncImageView &&
         !view->asyncImageView->isLoading() && !view->asyncImageView->urlStr().empty();
}

struct RowCount {
  size_t rows = 0, bars = 0, marks = 0;
};

RowCount rowsOf(TimeLineViewController& page) {
  RowCount n;
  const Value& rows = page.timeline()->_timeline->timelineDataSource();
  if (!rows.is_array()) return n;
  auto count = [](const Value& row, const char* key) {
    return row.is_object() && row.contains(key) && row[key].is_array() ? row[key].size() : 0;
  };
  n.rows = rows.size();
  for (const auto& r : rows) {
    n.bars += count(r, "TimeLineRecording");
    n.marks += count(r, "TimeLineEvent");
  }
  return n;
}

// The when-full row of the storage settings: its choice as the page shows it.
std::string policyShown(LocalRecordingStorageSettingVolumeSelectionViewController& page) {
  auto tv = page.tableView();
  tv->layoutIfNeeded();
  auto cell = tv->cellForRowAtIndexPath(IndexPath::forRow(1, 0));
  return cell && cell->detailTextLabel() ? cell->detailTextLabel()->text() : std::string();
}

StepOutcome finished(AppRun& run, StepOutcome outcome) {
  run.window->layoutIfNeeded();
  run.screen = run.window;
  return outcome;
}

// The recording pages go before the next step: the device pages are where they were.
void closeLocalTabs(AppRun& run) {
  auto nav = openedLocal().lock();
  if (nav)
    if (auto presenter = nav->presentingViewController()) presenter->dismissViewControllerAnimated(false);
  openedLocal().reset();
  platform::RunLoop::main().runUntilIdle();
  popToList(run);
  platform::RunLoop::main().runUntilIdle();
}

}  // namespace

StepOutcome localRecordingTimelineStep(AppRun& run) {
  const Value camera = cloudEntry(run, "CAMERA"), router = cloudEntry(run, "ROUTER");
  const std::string name = platform::stringValue(camera, "name"), routerName = platform::stringValue(router, "name");
  if (name.empty() || routerName.empty()) return {false, "local-recording: no camera or router in the hub's cloud list"};
  clearDrawnPages(run);
  popToList(run);
  auto tabs = std::dynamic_pointer_cast<DuduvEDITabBarController>(HubPages::make("DuduvEDITabBarController"));
  if (!tabs) return {false, "local-recording: the recording tab bar is not registered"};
  tabs->setRecordingType(1);
  auto nav = tessaraBaseNavigationController::create(tabs);
  openedLocal() = nav;
  deviceNavigation(run)->topViewController()->presentViewController(nav, false);
  platform::RunLoop::main().runUntilIdle();
  auto picker = tabs->picker();
  auto timeline = tabs->timelineVC();
  if (!picker || !timeline) return {false, "local-recording: the local tab bar has no camera picker or timeline"};
  // The router logs the phone in and answers the camera's range, stretches and events through
  // its relay; the preview comes from the router too.
  if (!waitUntil([&] { return timelineLoaded(*timeline) && rowsOf(*timeline).bars > 0; })) {
    const auto selected = picker->getSelectedDevice();
    return {false, "local-recording: " + name + "'s local timeline from " + routerName +
                       " did not load within 40 s (cameras listed: " + std::to_string(picker->deviceList().size()) +
                       ", selected: " + (selected ? selected->name : std::string("none")) + ")"};
  }
  settleFor(400);
  const RowCount n = rowsOf(*timeline);
  const double pointed = timeline->timeline()->getPointedTimeInterval();
  const std::string at = timeline->timeline()->_lblPointedTime ? timeline->timeline()->_lblPointedTime->text() : "";
  return finished(run, shows("local-recording: the local recording tab bar on " + name + "'s timeline from " +
                                 routerName + " (" + std::to_string(n.rows) + " rows, " + std::to_string(n.bars) +
                                 " recording bars, " + std::to_string(n.marks) + " event marks) and the router's "
                                 "preview of " + clockText(pointed),
                             {"DuduvEDITabBarController", "TimeLineViewController"},
                             {platform::localizedString("local_recording"), at}));
}

StepOutcome localRecordingPickerStep(AppRun& run) {
  auto tabs = localTabs();
  auto picker = tabs ? tabs->picker() : nullptr;
  if (!picker) return {false, "local-recording-picker: the local tab bar is not on screen"};
  picker->deviceListTableDisplayAction();
  settleFor(400);
  std::vector<std::string> names;
  std::string listed;
  for (const auto& d : picker->deviceList()) {
    names.push_back(d->name);
    listed += (listed.empty() ? "" : ", ") + d->name;
  }
  if (names.empty()) return {false, "local-recording-picker: the local tab bar lists no paired camera"};
  StepOutcome o = shows("local-recording-picker: the local tab bar's camera list dropped: the cameras paired with a "
                        "volume (" + listed + ")",
                        {"DuduvEDITabBarController"}, names);
  run.afterScreen = [picker] {
    picker->deviceListTableDisplayAction();
    settleFor(300);
  };
  return finished(run, o);
}

// The settings tab's storage policy row, the paired camera, its storage settings read from the
// camera through its relay.
StepOutcome localRecordingPolicyStep(AppRun& run) {
  auto tabs = localTabs();
  auto nav = openedLocal().lock();
  if (!tabs || !nav) return {false, "local-recording-policy: the local tab bar is not on screen"};
  tabs->onTabBarItemClickTag(DuduvEDITabBarController::kSettings);
  settleFor(300);
  auto settings = tabs->settingListVC();
  testing::Driver driver(run.window);
  if (!settings || !driver.selectRow(settings->tableView(), IndexPath::forRow(1, 0)))
    return {false, "local-recording-policy: the settings tab has no storage policy row"};
  std::shared_ptr<LocalRecordingSelectDevice> cameras;
  if (!waitUntil([&] {
        cameras = std::dynamic_pointer_cast<LocalRecordingSelectDevice>(nav->topViewController());
        return cameras && !cameras->deviceList().empty();
      }, std::chrono::seconds(5)))
    return {false, "local-recording-policy: the storage policy row listed no paired camera"};
  settleFor(400);
  const std::string name = cameras->deviceList().front()->name;
  if (!driver.selectRow(cameras->tableView(), IndexPath::forRow(0, 0)))
    return {false, "local-recording-policy: " + driver.lastError()};
  std::shared_ptr<LocalRecordingStorageSettingVolumeSelectionViewController> page;
  if (!waitUntil([&] {
        page = std::dynamic_pointer_cast<LocalRecordingStorageSettingVolumeSelectionViewController>(
            nav->topViewController());
        return page && page->config() && !run.hub->isShowProgressHUD();
      }))
    return {false, "local-recording-policy: " + name + "'s storage settings were not read from the camera within 40 s"};
  settleFor(500);
  const std::string policy = policyShown(*page);
  run.afterScreen = [r = &run] { closeLocalTabs(*r); };
  return finished(run, shows("local-recording-policy: " + name + "'s storage settings read from the camera: "
                                 "the router's volume and, when it is full, \"" + policy + "\"",
                             {"LocalRecordingStorageSettingVolumeSelectionViewController"}, {policy}));
}

}  // namespace tessara::app
