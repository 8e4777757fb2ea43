// The run's steps through the demo camera's local recording: the router of the home stores the
// camera's recordings on its volume; the recording tab bar of the local service shows the camera's
// timeline read from the router through its relay (recorded stretches, motion and sound marks, the
// router's preview of the pointed moment), then the tab bar's list of paired cameras and the
// camera's storage settings read from the camera through its own relay. On a phone the settings
// go on: the when-full policy changed and applied at the camera, the camera unpaired, then the
// pairing road again from the introduction through the picker, the volume, type and trigger pages
// and done to the success page and the local tab bar on the router's recordings. The camera
// confirms a written pairing at once; the hub then waits its own fixed time (hub settings
// "recording" "service_change_wait_seconds", 20 s) before it answers, and as long after an
// unbinding before it reads the account's list again: once the hub holds the confirmation, the
// run's clock skips that wait instead of the run sitting it out. The menu offers no recording
// entry, so the tab bar and the introduction are opened by their class names.
#include "LocalRecordingSteps.h"
#include "RecordingSteps.h"

#include <cstdio>

#include "Classes/Core/HubPages.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Core/tessaraBaseNavigationController.h"
#include "Classes/Recording/DevPopupListCtrler.h"
#include "Classes/Recording/DuduvEDITabBarController.h"
#include "Classes/Recording/EventTriggerSettingTableViewController.h"
#include "Classes/Recording/LRIntroViewController.h"
#include "Classes/Recording/LocalRecordingSelectDevice.h"
#include "Classes/Recording/LocalRecordingStorageFullSolutionCtrler.h"
#include "Classes/Recording/LocalRecordingStorageSettingVolumeSelectionViewController.h"
#include "Classes/Recording/LocalRecordingStorageVolumeSelectionViewController.h"
#include "Classes/Recording/LocalRecordingTypeCtrler.h"
#include "Classes/Recording/RecordingSettingTableViewController.h"
#include "Classes/Recording/TimeLineViewController.h"
#include "Classes/Recording/TimelineTableView.h"
#include "Classes/Recording/TimelineView.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/RunLoop.h"
#include "Classes/UIKit/ControlPanel.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/Label.h"
#include "platform/ui/testing/Driver.h"

namespace tessara::app {

namespace {

using platform::Value;
using namespace platform::ui;

constexpr auto kLocalRecordingDeadline = std::chrono::seconds(40);

bool runLocalRecordingUntil(const std::function<bool()>& done,
                            std::chrono::milliseconds deadline = kLocalRecordingDeadline) {
  return platform::RunLoop::main().runUntil(done, deadline);
}

void settleLocalRecording(int ms) {
  platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(ms));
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
  if (auto nav = openedLocal().lock())
    if (const std::string error = closeRecordingPages(run, nav); !error.empty())
      std::fprintf(stderr, "tessara: closing the local recording pages: %s\n", error.c_str());
  openedLocal().reset();
  platform::RunLoop::main().runUntilIdle();
  if (const std::string error = popToList(run); !error.empty())
    std::fprintf(stderr, "tessara: back to the list after the local recording pages: %s\n", error.c_str());
  platform::RunLoop::main().runUntilIdle();
}

// How long the hub holds a camera's confirmation of a pairing or an unbinding before it answers.
platform::RunLoop::Duration serviceWait() {
  const Value wait = platform::settings("hub").value("recording", Value::object()).value("service_change_wait_seconds", Value());
  return std::chrono::duration_cast<platform::RunLoop::Duration>(
      std::chrono::duration<double>(wait.is_number() ? platform::doubleValue(wait) : 20));
}

// The hub holds the camera's confirmation for its fixed wait: the run's clock passes the wait at
// once. False when no confirmation came within the deadline (the step's own wait then says what
// the page shows).
bool passServiceWait(AppRun& run) {
  if (!runLocalRecordingUntil([&] { return run.hub->isWaitingForServiceChange(); })) return false;
  platform::RunLoop::main().skipAhead(serviceWait());
  return true;
}

template <typename Page>
std::shared_ptr<Page> topOf(const std::shared_ptr<NavigationController>& nav) {
  return nav ? std::dynamic_pointer_cast<Page>(nav->topViewController()) : nullptr;
}

// Waits for the page to come on top of the local navigation and for the hub's progress display to
// go (the page's own request answered).
template <typename Page>
std::shared_ptr<Page> waitForLocalPage(AppRun& run, const std::function<bool(Page&)>& ready = {},
                                       std::chrono::milliseconds deadline = kLocalRecordingDeadline) {
  std::shared_ptr<Page> page;
  runLocalRecordingUntil(
      [&] {
        page = topOf<Page>(openedLocal().lock());
        return page && !run.hub->isShowProgressHUD() && (!ready || ready(*page));
      },
      deadline);
  return page && !run.hub->isShowProgressHUD() && (!ready || ready(*page)) ? page : nullptr;
}

// The when-full choice marked on the storage-full page.
std::string markedChoice(LocalRecordingStorageFullSolutionCtrler& page) {
  auto table = page.tableView();
  table->layoutIfNeeded();
  const std::string mark = "\u2713 ";
  for (int64_t r = 0; r < table->numberOfRowsInSection(0); ++r) {
    auto cell = table->cellForRowAtIndexPath(IndexPath::forRow(r, 0));
    const std::string text = cell && cell->textLabel() ? cell->textLabel()->text() : "";
    if (text.rfind(mark, 0) == 0) return text.substr(mark.size());
  }
  return {};
}

// The local navigation presented over the device pages, its root the page.
void presentLocal(AppRun& run, const std::shared_ptr<ViewController>& root) {
  auto nav = tessaraBaseNavigationController::create(root);
  openedLocal() = nav;
  deviceNavigation(run)->topViewController()->presentViewController(nav, false);
  platform::RunLoop::main().runUntilIdle();
}

}  // namespace

StepOutcome localRecordingTimelineStep(AppRun& run) {
  const Value camera = cloudEntry(run, "CAMERA"), router = cloudEntry(run, "ROUTER");
  const std::string name = platform::stringValue(camera, "name"), routerName = platform::stringValue(router, "name");
  if (name.empty() || routerName.empty()) return {false, "local-recording: no camera or router in the hub's cloud list"};
  clearDrawnPages(run);
  if (const std::string error = popToList(run); !error.empty())
    return {false, "local-recording: back to the list: " + error};
  // By class name: the menu offers no recording entry (isSupportRecordingService answers no for both types).
  auto tabs = std::dynamic_pointer_cast<DuduvEDITabBarController>(HubPages::make("DuduvEDITabBarController"));
  if (!tabs) return {false, "local-recording: the recording tab bar is not registered"};
  tabs->setRecordingType(1);
  presentLocal(run, tabs);
  auto picker = tabs->picker();
  auto timeline = tabs->timelineVC();
  if (!picker || !timeline) return {false, "local-recording: the local tab bar has no camera picker or timeline"};
  // The router logs the phone in and answers the camera's range, stretches and events through
  // its relay; the preview comes from the router too.
  if (!runLocalRecordingUntil([&] { return timelineLoaded(*timeline) && rowsOf(*timeline).bars > 0; })) {
    const auto selected = picker->getSelectedDevice();
    return {false, "local-recording: " + name + "'s local timeline from " + routerName +
                       " did not load within 40 s (cameras listed: " + std::to_string(picker->deviceList().size()) +
                       ", selected: " + (selected ? selected->name : std::string("none")) + ")"};
  }
  settleLocalRecording(400);
  const RowCount n = rowsOf(*timeline);
  // The line names the moment the screen prints under the preview, not the pointer's own reading.
  const std::string at = timeline->timeline()->_lblPointedTime ? timeline->timeline()->_lblPointedTime->text() : "";
  return finished(run, shows("local-recording: the local recording tab bar on " + name + "'s timeline from " +
                                 routerName + " (" + std::to_string(n.rows) + " rows, " + std::to_string(n.bars) +
                                 " recording bars, " + std::to_string(n.marks) + " event marks) and the router's "
                                 "preview marked " + at,
                             {"DuduvEDITabBarController", "TimeLineViewController"},
                             {platform::localizedString("local_recording"), at}));
}

StepOutcome localRecordingPickerStep(AppRun& run) {
  auto tabs = localTabs();
  auto picker = tabs ? tabs->picker() : nullptr;
  if (!picker) return {false, "local-recording-picker: the local tab bar is not on screen"};
  if (const std::string error = tapRecordingPicker(run, *tabs); !error.empty())
    return {false, "local-recording-picker: " + error};
  settleLocalRecording(400);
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
  // The tablet's local recording ends here; the phone goes on to the settings tab.
  run.afterScreen = [tabs, r = &run] {
    if (const std::string error = tapRecordingPicker(*r, *tabs); !error.empty())
      std::fprintf(stderr, "tessara: local-recording-picker: %s\n", error.c_str());
    settleLocalRecording(300);
    if (r->tablet) closeLocalTabs(*r);
  };
  return finished(run, o);
}

// The settings tab's storage policy row, the paired camera, its storage settings read from the
// camera through its relay.
StepOutcome localRecordingPolicyStep(AppRun& run) {
  auto tabs = localTabs();
  auto nav = openedLocal().lock();
  if (!tabs || !nav) return {false, "local-recording-policy: the local tab bar is not on screen"};
  if (const std::string error = tapRecordingTab(run, *tabs, DuduvEDITabBarController::kSettings); !error.empty())
    return {false, "local-recording-policy: " + error};
  settleLocalRecording(300);
  auto settings = tabs->settingListVC();
  testing::Driver driver(run.window);
  if (!settings || !driver.selectRow(settings->tableView(), IndexPath::forRow(1, 0)))
    return {false, "local-recording-policy: the settings tab has no storage policy row"};
  std::shared_ptr<LocalRecordingSelectDevice> cameras;
  if (!runLocalRecordingUntil(
          [&] {
            cameras = std::dynamic_pointer_cast<LocalRecordingSelectDevice>(nav->topViewController());
            return cameras && !cameras->deviceList().empty();
          },
          std::chrono::seconds(5)))
    return {false, "local-recording-policy: the storage policy row listed no paired camera"};
  settleLocalRecording(400);
  const std::string name = cameras->deviceList().front()->name;
  if (!driver.selectRow(cameras->tableView(), IndexPath::forRow(0, 0)))
    return {false, "local-recording-policy: " + driver.lastError()};
  std::shared_ptr<LocalRecordingStorageSettingVolumeSelectionViewController> page;
  if (!runLocalRecordingUntil([&] {
        page = std::dynamic_pointer_cast<LocalRecordingStorageSettingVolumeSelectionViewController>(
            nav->topViewController());
        return page && page->config() && !run.hub->isShowProgressHUD();
      }))
    return {false, "local-recording-policy: " + name + "'s storage settings were not read from the camera within 40 s"};
  settleLocalRecording(500);
  const std::string policy = policyShown(*page);
  return finished(run, shows("local-recording-policy: " + name + "'s storage settings read from the camera: "
                                 "the router's volume and, when it is full, \"" + policy + "\"",
                             {"LocalRecordingStorageSettingVolumeSelectionViewController"}, {policy}));
}

// The when-full row of the storage settings opens its page; the choice not marked is picked and
// the apply panel comes in.
StepOutcome localRecordingFullStep(AppRun& run) {
  auto nav = openedLocal().lock();
  auto page = topOf<LocalRecordingStorageSettingVolumeSelectionViewController>(nav);
  if (!page) return {false, "local-recording-full: the storage settings are not on screen"};
  testing::Driver driver(run.window);
  if (!driver.selectRow(page->tableView(), IndexPath::forRow(1, 0)))
    return {false, "local-recording-full: " + driver.lastError()};
  settleLocalRecording(500);
  auto choice = topOf<LocalRecordingStorageFullSolutionCtrler>(nav);
  if (!choice) return {false, "local-recording-full: the when-full row opened no choice"};
  const std::string before = markedChoice(*choice);
  auto table = choice->tableView();
  int64_t other = -1;
  for (int64_t r = 0; r < table->numberOfRowsInSection(0) && other < 0; ++r) {
    auto cell = table->cellForRowAtIndexPath(IndexPath::forRow(r, 0));
    if (cell && cell->textLabel() && cell->textLabel()->text().rfind("\u2713", 0) != 0) other = r;
  }
  if (before.empty() || other < 0 || !driver.selectRow(table, IndexPath::forRow(other, 0)))
    return {false, "local-recording-full: no other when-full choice to make"};
  settleLocalRecording(500);
  auto panel = choice->controlPanel();
  if (!panel || !panel->isShow() || panel->buttons().size() < 2)
    return {false, "local-recording-full: the choice showed no apply panel"};
  const std::string now = markedChoice(*choice);
  return finished(run, shows("local-recording-full: the when-full page with \"" + now + "\" picked instead of \"" +
                                 before + "\", the Cancel and Apply panel under it",
                             {"LocalRecordingStorageFullSolutionCtrler"},
                             {now, before, platform::localizedString("apply")}));
}

// Apply: the camera takes the choice through its relay; the settings page shows it once the hub
// passed on the camera's confirmation.
StepOutcome localRecordingApplyStep(AppRun& run) {
  auto nav = openedLocal().lock();
  auto choice = topOf<LocalRecordingStorageFullSolutionCtrler>(nav);
  if (!choice || !choice->controlPanel() || choice->controlPanel()->buttons().size() < 2)
    return {false, "local-recording-apply: the when-full page with its apply panel is not on screen"};
  const std::string chosen = markedChoice(*choice);
  testing::Driver driver(run.window);
  if (!driver.tap(choice->controlPanel()->buttons()[1])) return {false, "local-recording-apply: " + driver.lastError()};
  passServiceWait(run);
  auto page = waitForLocalPage<LocalRecordingStorageSettingVolumeSelectionViewController>(
      run, [&](auto& p) { return policyShown(p) == chosen; });
  if (!page)
    return {false, "local-recording-apply: \"" + chosen + "\" was not back on the storage settings within " +
                       std::to_string(kLocalRecordingDeadline.count()) + " s" + alertText(driver)};
  settleLocalRecording(400);
  return finished(run, shows("local-recording-apply: the storage settings after Apply: when the volume is full, \"" +
                                 chosen + "\", as the camera confirmed it",
                             {"LocalRecordingStorageSettingVolumeSelectionViewController"}, {chosen}));
}

// The settings tab's unpair row: the paired camera listed, a tap asks first.
StepOutcome localRecordingUnpairStep(AppRun& run) {
  auto tabs = localTabs();
  auto nav = openedLocal().lock();
  if (!tabs || !nav) return {false, "local-recording-unpair: the local tab bar is not open"};
  nav->popToViewController(tabs, false);
  platform::RunLoop::main().runUntilIdle();
  if (const std::string error = tapRecordingTab(run, *tabs, DuduvEDITabBarController::kSettings); !error.empty())
    return {false, "local-recording-unpair: " + error};
  settleLocalRecording(300);
  auto settings = tabs->settingListVC();
  testing::Driver driver(run.window);
  if (!settings || !driver.selectRow(settings->tableView(), IndexPath::forRow(3, 0)))
    return {false, "local-recording-unpair: the settings tab has no unpair row"};
  auto picker = waitForLocalPage<LocalRecordingSelectDevice>(
      run, [](auto& p) { return p.tableListMode() == LocalRecordingSelectDevice::kUnpair && !p.deviceList().empty(); },
      std::chrono::seconds(5));
  if (!picker) return {false, "local-recording-unpair: the unpair list shows no paired camera"};
  settleLocalRecording(400);
  const auto cam = picker->deviceList().front();
  if (!driver.selectRow(picker->tableView(), IndexPath::forRow(0, 0)))
    return {false, "local-recording-unpair: " + driver.lastError()};
  runLocalRecordingUntil([&] { return driver.hasAlert(); }, std::chrono::seconds(5));
  if (!driver.hasAlert() || driver.alertTitle() != platform::localizedString("warning"))
    return {false, "local-recording-unpair: a tap on " + cam->name + " asked nothing" + alertText(driver)};
  settleLocalRecording(300);
  return finished(run, shows("local-recording-unpair: the unpair list's warning before " + cam->name + " (" +
                                 cam->module + "/" + cam->streamerTessaraNumber + ") is unpaired",
                             {}, {platform::localizedString("warning"), cam->name}));
}

// The warning's apply: the camera unbinds itself through its relay; the account's list, read again
// after the hub's wait, no longer has it paired and the unpair list is empty.
StepOutcome localRecordingUnpairedStep(AppRun& run) {
  auto nav = openedLocal().lock();
  auto picker = topOf<LocalRecordingSelectDevice>(nav);
  testing::Driver driver(run.window);
  if (!picker || !driver.hasAlert()) return {false, "local-recording-unpaired: the unpair warning is not on screen"};
  const std::string name = picker->deviceList().empty() ? "" : picker->deviceList().front()->name;
  if (!driver.answerAlert("apply")) return {false, "local-recording-unpaired: " + driver.lastError()};
  passServiceWait(run);
  if (!waitForLocalPage<LocalRecordingSelectDevice>(run, [](auto& p) { return p.deviceList().empty(); }))
    return {false, "local-recording-unpaired: " + name + " was still listed as paired after " +
                       std::to_string(kLocalRecordingDeadline.count()) + " s" + alertText(driver)};
  settleLocalRecording(400);
  return finished(run, shows("local-recording-unpaired: the unpair list empty: " + name +
                                 " was unbound and the account's list, read again, has no paired camera",
                             {"LocalRecordingSelectDevice"},
                             {platform::localizedString("local_recording_select_model_description")}));
}

// The setup road from its start: the introduction in a modal navigation of its own.
StepOutcome localRecordingIntroStep(AppRun& run) {
  closeLocalTabs(run);
  clearDrawnPages(run);
  // By class name: the menu offers no recording entry (isSupportRecordingService answers no for both types).
  auto intro = std::dynamic_pointer_cast<LRIntroViewController>(HubPages::make("LRIntroViewController"));
  if (!intro) return {false, "local-recording-intro: the introduction is not registered"};
  presentLocal(run, intro);
  settleLocalRecording(500);
  if (topOf<LRIntroViewController>(openedLocal().lock()) != intro || intro->arDescription.empty())
    return {false, "local-recording-intro: the introduction is not on screen"};
  const std::string title = intro->arDescription.front();
  return finished(run, shows("local-recording-intro: the local recording introduction \"" + title +
                                 "\" over its picture, its text and the Start button",
                             {"LRIntroViewController"}, {title, platform::localizedString("start")}));
}

// Start: the picker of cameras to pair lists the camera unpaired before.
StepOutcome localRecordingPairStep(AppRun& run) {
  auto nav = openedLocal().lock();
  auto intro = topOf<LRIntroViewController>(nav);
  testing::Driver driver(run.window);
  if (!intro || !intro->fullButton() || !driver.tap(intro->fullButton()))
    return {false, "local-recording-pair: the introduction's Start is not on screen"};
  auto picker = waitForLocalPage<LocalRecordingSelectDevice>(
      run, [](auto& p) { return p.tableListMode() == LocalRecordingSelectDevice::kPair; }, std::chrono::seconds(5));
  if (!picker) {
    auto top = nav ? nav->topViewController() : nullptr;
    return {false, "local-recording-pair: Start opened " + (top ? top->className() : std::string("nothing"))};
  }
  if (picker->deviceList().empty()) return {false, "local-recording-pair: the pairing list shows no camera"};
  settleLocalRecording(500);
  std::string listed;
  for (const auto& d : picker->deviceList()) listed += (listed.empty() ? "" : ", ") + d->name;
  return finished(run, shows("local-recording-pair: the cameras that can be paired: " + listed +
                                 ", and the can't-find-my-camera link",
                             {"LocalRecordingSelectDevice"},
                             {picker->deviceList().front()->name, platform::localizedString("cant_find_camera")}));
}

// The camera tapped: the volume page lists the volumes the camera sees (read through its relay);
// the router's volume picked, "next" can go on.
StepOutcome localRecordingVolumeStep(AppRun& run) {
  auto nav = openedLocal().lock();
  auto picker = topOf<LocalRecordingSelectDevice>(nav);
  testing::Driver driver(run.window);
  if (!picker || picker->deviceList().empty()) return {false, "local-recording-volume: the pairing list is not on screen"};
  const std::string name = picker->deviceList().front()->name;
  if (!driver.selectRow(picker->tableView(), IndexPath::forRow(0, 0)))
    return {false, "local-recording-volume: " + driver.lastError()};
  auto page = waitForLocalPage<LocalRecordingStorageVolumeSelectionViewController>(
      run, [](auto& p) { return p.arRecorders().has_value(); });
  if (!page)
    return {false, "local-recording-volume: " + name + "'s volumes were not read within 40 s" + alertText(driver)};
  const auto& recorders = *page->arRecorders();
  if (recorders.empty() || recorders.front()->getVolumes().empty())
    return {false, "local-recording-volume: " + name + " sees no storage volume"};
  settleLocalRecording(400);
  if (!driver.selectRow(page->tableView(), IndexPath::forRow(0, 0)))
    return {false, "local-recording-volume: " + driver.lastError()};
  settleLocalRecording(300);
  auto next = page->rightButton();
  if (!next || !next->isEnabled()) return {false, "local-recording-volume: a picked volume left \"next\" off"};
  const auto& recorder = *recorders.front();
  const auto& volume = *recorder.getVolumes().front();
  return finished(run, shows("local-recording-volume: the volumes " + name + " can record onto: " +
                                 recorder.getName() + " (" + recorder.getKorvoNumber() + ") with " +
                                 volume.getVolumeID() + " picked, its used share as a bar, Next on",
                             {"LocalRecordingStorageVolumeSelectionViewController"},
                             {recorder.getKorvoNumber(), volume.getVolumeID()}));
}

StepOutcome localRecordingTypeStep(AppRun& run) {
  auto nav = openedLocal().lock();
  auto page = topOf<LocalRecordingStorageVolumeSelectionViewController>(nav);
  testing::Driver driver(run.window);
  if (!page || !driver.tapBarButton(page->rightButton()))
    return {false, "local-recording-type: the volume page's Next is not on screen"};
  auto type = waitForLocalPage<LocalRecordingTypeCtrler>(run, {}, std::chrono::seconds(5));
  if (!type) return {false, "local-recording-type: Next opened no recording type page"};
  settleLocalRecording(400);
  const std::string continuous = platform::localizedString("continuous_recording");
  return finished(run, shows("local-recording-type: the recording type page, \"" + continuous + "\" marked",
                             {"LocalRecordingTypeCtrler"}, {continuous}));
}

// The type page's Next: the trigger page reads the camera's detections through the camera's own
// local recording connection and lists them in their fixed order.
StepOutcome localRecordingTriggersStep(AppRun& run) {
  auto nav = openedLocal().lock();
  auto type = topOf<LocalRecordingTypeCtrler>(nav);
  testing::Driver driver(run.window);
  if (!type || !driver.tapBarButton(type->navigationItem().rightBarButtonItem()))
    return {false, "local-recording-triggers: the type page's Next is not on screen"};
  auto page = waitForLocalPage<EventTriggerSettingTableViewController>(
      run, [](auto& p) { return !p.arEvents().empty() || (p.failedView() && !p.failedView()->isHidden()); });
  if (!page) return {false, "local-recording-triggers: the camera's detections were not read within 40 s"};
  if (page->failedView() && !page->failedView()->isHidden())
    return {false, "local-recording-triggers: the trigger page shows the connection-failed view"};
  settleLocalRecording(400);
  std::string rows;
  for (const auto& r : page->arEvents()) rows += (rows.empty() ? "" : ", ") + r;
  return finished(run, shows("local-recording-triggers: the detections that start a recording, read from the camera: " +
                                 rows + ", with Done",
                             {"EventTriggerSettingTableViewController"}, {page->arEvents().front()}));
}

// Done: the camera writes the pairing, the hub's wait passes, the e-mail notice is turned on for
// the signed-in account, and the setup's success page follows.
StepOutcome localRecordingDoneStep(AppRun& run) {
  auto nav = openedLocal().lock();
  auto page = topOf<EventTriggerSettingTableViewController>(nav);
  testing::Driver driver(run.window);
  if (!page || !driver.tapBarButton(page->navigationItem().rightBarButtonItem()))
    return {false, "local-recording-done: the trigger page's Done is not on screen"};
  passServiceWait(run);
  auto success = waitForLocalPage<LocalRecordingSuccessViewController>(run);
  if (!success)
    return {false, "local-recording-done: no success page within " + std::to_string(kLocalRecordingDeadline.count()) +
                       " s" + alertText(driver)};
  settleLocalRecording(500);
  const std::string text = platform::localizedString("local_recording_setup_complete");
  return finished(run, shows("local-recording-done: the camera paired again: the setup's success page \"" + text + "\"",
                             {"LocalRecordingSuccessViewController"}, {text}));
}

// The success page's Start: the local tab bar again, the camera listed as paired.
StepOutcome localRecordingSuccessStep(AppRun& run) {
  auto nav = openedLocal().lock();
  auto success = topOf<LocalRecordingSuccessViewController>(nav);
  testing::Driver driver(run.window);
  // The tab bar opens on the cameras the hub lists as paired when it opens, and that list comes from
  // the recorder after the success page: as a user who waits for it, the run taps Start once it holds
  // the camera (on a loaded machine it came later, and the tab bar opened on none).
  const auto paired = [] {
    auto hub = TessaraGlobalHandler::sharedInstance();
    return hub && !hub->getCameraByRecordingServiceType(3).empty();
  };
  if (!success || !success->fullButton())
    return {false, "local-recording-success: the success page's Start is not on screen"};
  if (!runLocalRecordingUntil(paired))
    return {false, "local-recording-success: the hub lists no paired camera within " +
                       std::to_string(kLocalRecordingDeadline.count()) + " s of the success page"};
  if (!driver.tap(success->fullButton()))
    return {false, "local-recording-success: the success page's Start is not on screen"};
  auto tabs = waitForLocalPage<DuduvEDITabBarController>(run, {}, std::chrono::seconds(10));
  if (!tabs) return {false, "local-recording-success: Start opened no local tab bar"};
  run.afterScreen = [r = &run] { closeLocalTabs(*r); };
  // The camera paired again records to the same volume: its timeline comes from the router.
  auto timeline = tabs->timelineVC();
  if (!timeline || !runLocalRecordingUntil([&] { return timelineLoaded(*timeline) && rowsOf(*timeline).bars > 0; })) {
    const bool selected = tabs->picker() && tabs->picker()->getSelectedDevice();
    return {false, "local-recording-success: the local tab bar's timeline did not load from the router within " +
                       std::to_string(kLocalRecordingDeadline.count()) +
                       " s (a camera selected: " + (selected ? "yes" : "no") +
                       ", timeline requests: " + std::to_string(tabs->timelineStarts()) + ")"};
  }
  settleLocalRecording(400);
  const RowCount n = rowsOf(*timeline);
  const std::string camera = tabs->picker() && tabs->picker()->getSelectedDevice() ? tabs->picker()->getSelectedDevice()->name : "";
  return finished(run, shows("local-recording-success: the local tab bar again, on the paired " + camera +
                                 "'s timeline from the router (" + std::to_string(n.rows) + " rows, " +
                                 std::to_string(n.bars) + " recording bars, " + std::to_string(n.marks) +
                                 " event marks)",
                             {"DuduvEDITabBarController", "TimeLineViewController"},
                             {platform::localizedString("local_recording")}));
}

}  // namespace tessara::app
