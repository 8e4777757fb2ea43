// The run's steps through the cloud recording pages of the demo camera: its tab bar with the camera
// picker, the timeline with a clip, the event log and an event opened on the timeline, then the
// settings tab's deactivation and a new subscription through the introduction, the terms, the plan
// and the check-out, back on the tab bar. The menu offers no recording entry, so the tab bar is
// opened by its class name, as the availability page opens it.
#include "RecordingSteps.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "Classes/Account/ConsentsViewController.h"
#include "Classes/Core/HubPages.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Core/tessaraBaseNavigationController.h"
#include "Classes/Recording/DuduvEDIDeactivateData.h"
#include "Classes/Recording/DuduvEDISelectCam.h"
#include "Classes/Recording/DuduvEDITabBarController.h"
#include "Classes/Recording/EventLogViewController.h"
#include "Classes/Recording/RecordingIntroductionViewer.h"
#include "Classes/Recording/RecordingSettingTableViewController.h"
#include "Classes/Recording/TimeLineViewController.h"
#include "Classes/Recording/TimelineView.h"
#include "Classes/Recording/tessaraMPMoviePlayerViewController.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/media/RGBImage.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Label.h"
#include "platform/ui/WebView.h"
#include "platform/ui/testing/Driver.h"

namespace tessara::app {

namespace {

using platform::localizedString;
using platform::Value;
using namespace platform::ui;

// The longest single wait of the recording steps, used when a caller gives no deadline of its own.
// The failure messages spell out "within 40 s" as plain text, so a change here has to be carried
// into them by hand.
constexpr auto kRecordingDeadline = std::chrono::seconds(40);

// Keeps the main run loop turning, so that touches, answers and animations go on while a step
// waits. The result says whether the condition came in time. Some callers drop it and test the
// page's state themselves afterwards, to report exactly what was lacking.
bool runRecordingUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline = kRecordingDeadline) {
  return platform::RunLoop::main().runUntil(done, deadline);
}

// Lets running animations and posted work end (real time: the run has no virtual clock).
void settleRecording(int ms) {
  // The condition never holds, so the loop runs for the whole time given.
  platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(ms));
}

// Formats seconds since the epoch as local time, so the text follows the machine's time zone. The
// cast cuts the fraction: a moment 59.9 seconds into a minute still prints that minute, with 59 as
// its seconds.
std::string clock(double seconds, bool withSeconds = false) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  localtime_r(&t, &tm);
  char out[16];
  std::strftime(out, sizeof out, withSeconds ? "%H:%M:%S" : "%H:%M", &tm);
  return out;
}

// The recording pages' navigation, presented over the device pages when the tab bar opened.
std::weak_ptr<NavigationController>& openedRecording() {
  // Held weakly, so this record does not keep closed pages alive. Once nothing else owns the
  // navigation, lock() gives null and the steps report that their page is not on screen.
  static std::weak_ptr<NavigationController> nav;
  return nav;
}

// Null before openRecordingTabs has run and after the pages have gone, so callers test the result
// before using it.
std::shared_ptr<NavigationController> recordingNavigation(AppRun&) {
  return openedRecording().lock();
}

// The tab bar is the root of the navigation, so it is found at the front of the stack even while
// other pages are pushed above it. A result therefore does not mean that the tab bar is the page
// on top.
std::shared_ptr<DuduvEDITabBarController> recordingTabs(AppRun& run) {
  auto nav = recordingNavigation(run);
  return nav ? std::dynamic_pointer_cast<DuduvEDITabBarController>(nav->viewControllers().front()) : nullptr;
}

// The name is read from the cloud list at each call. The steps use it in their messages, and
// recordingPlanStep also finds the camera's row by it.
std::string cameraName(AppRun& run) {
  return platform::stringValue(cloudEntry(run, "CAMERA"), "name");
}

// The steps take 1 as an active plan. An absent plan, one that is not an object and one without
// cnvr_state all read as 0, the same as a stated 0, so recordingDeactivateStep accepts any of them
// as the end of the plan.
int64_t cloudPlanState(AppRun& run) {
  const Value camera = cloudEntry(run, "CAMERA");
  const Value plan = camera.value("cnvr_service", Value::object());
  return plan.is_object() && plan.contains("cnvr_state") ? platform::intValue(plan["cnvr_state"]) : 0;
}

// The recording service's documents (introduction, terms, learn-more) are addressed to the
// shipped content server's name, which the home network's content server answers to: port 443
// there, its own port here.
void reachRecordingDocuments(AppRun& run) {
  std::string documents = platform::settingString("featurefile", "content_server", "");
  if (const size_t at = documents.find("://"); at != std::string::npos) documents = documents.substr(at + 3);
  if (const size_t slash = documents.find('/'); slash != std::string::npos) documents.resize(slash);
  // Without a content server in the settings there is no name to redirect, and the web views keep
  // the options they have.
  if (documents.empty()) return;
  // Starts from the options already in force, or from the settings when none were set, so that
  // adding one redirection does not drop the others.
  WebLoadOptions o = WebView::loadOptions().value_or(WebLoadOptions::fromSettings());
  // Four parts joined by colons: the host asked for, port 443, then the home's address and its
  // content port, which is where the connection really goes. A home without content_port gives
  // port 0.
  const std::string entry = documents + ":443:" + platform::stringValue(run.home, "address") + ":" +
                            std::to_string(platform::intValue(run.home.value("content_port", Value(0))));
  // The options outlive one opening of the tab bar, so a second opening finds its entry here and
  // adds no duplicate.
  if (std::find(o.connectTo.begin(), o.connectTo.end(), entry) != o.connectTo.end()) return;
  o.connectTo.push_back(entry);
  WebView::setLoadOptions(o);
}

// Presents the cloud recording tab bar over the device pages, as the availability page does.
std::shared_ptr<DuduvEDITabBarController> openRecordingTabs(AppRun& run) {
  // The redirection has to be in place before the tab bar is made, because the pages reached from
  // it load their documents with the options set by then.
  reachRecordingDocuments(run);
  clearDrawnPages(run);
  if (const std::string error = popToList(run); !error.empty()) {
    // The caller only receives null, so the reason is written to stderr.
    std::fprintf(stderr, "tessara: recording: back to the list: %s\n", error.c_str());
    return nullptr;
  }
  // By class name: the menu offers no recording entry (isSupportRecordingService answers no for both types).
  auto tabs = std::dynamic_pointer_cast<DuduvEDITabBarController>(HubPages::make("DuduvEDITabBarController"));
  // HubPages::make gives a general page, and the cast yields null when the name makes nothing or
  // makes a page of another class.
  if (!tabs) return nullptr;
  tabs->setRecordingType(0);
  auto nav = tessaraBaseNavigationController::create(tabs);
  // Recorded for the later steps, which reach the navigation only through this weak pointer. The
  // local nav owns it until it has been presented.
  openedRecording() = nav;
  deviceNavigation(run)->topViewController()->presentViewController(nav, false);
  platform::RunLoop::main().runUntilIdle();
  return tabs;
}

// Ready means that the rows have come and the preview picture has finished loading. The address
// check matters: before a picture is asked for, nothing is loading either, and only a non-empty
// urlStr tells a finished preview from one not yet begun.
bool timelineReady(TimeLineViewController& page) {
  auto view = page.timeline();
  return page.hasTimelineData() && view && !view->isLoadingPreviewImg() && view->asyncImageView &&
         !view->asyncImageView->isLoading() && !view->asyncImageView->urlStr().empty();
}

// What a person sees pointed at: the one-second row under the timeline's pointer line holds the
// moment. The pointed time alone also holds the moment asked for before its rows came and the
// strip scrolled onto them.
bool pointerOnSecond(TimeLineViewController& page, double at) {
  // Reads the view without testing it. recordingEventStep calls this after timelineReady has held,
  // or after its wait has run out.
  const auto& table = page.timeline()->_timeline;
  const Value& rows = table->timelineDataSource();
  // The pointer line stands still while the rows scroll under it, so its place in the table's
  // content is the scroll offset plus the line's own offset. Scrolled by 300 with the line at 120,
  // the row sought is the one at 420.
  const auto row = table->indexPathForRowAtPoint({0, table->contentOffset().y + table->snappingPointOffset()});
  // The row is also checked against the data, since the table and its source can differ while new
  // rows arrive. The answer is then no, and a waiting caller simply asks again.
  if (!row || !rows.is_array() || row->row < 0 || static_cast<size_t>(row->row) >= rows.size()) return false;
  const Value& r = rows[static_cast<size_t>(row->row)];
  const double start = platform::doubleValue(r.value("TimeLineStartTime", Value()));
  const double end = platform::doubleValue(r.value("TimeLineEndTime", Value()));
  // The start belongs to the row and the end does not: a row from 100 to 101 holds 100.0 and 100.9
  // but not 101.0. A row that spans more than one second is refused even when the moment lies
  // inside it, because it does not show that second by itself.
  return end - start == 1 && start <= at && at < end;
}

// Recorded stretches and marks the timeline's rows show.
std::string rowsShown(TimeLineViewController& page) {
  // Adds up the array lengths of the rows, so a row with two recordings counts as two bars. A
  // missing key, or one that is not an array, counts as none. Nothing is merged across rows.
  const Value& rows = page.timeline()->_timeline->timelineDataSource();
  size_t bars = 0, marks = 0;
  auto count = [](const Value& row, const char* key) {
    return row.is_object() && row.contains(key) && row[key].is_array() ? row[key].size() : 0;
  };
  if (rows.is_array())
    for (const auto& r : rows) {
      bars += count(r, "TimeLineRecording");
      marks += count(r, "TimeLineEvent");
    }
  return std::to_string(rows.is_array() ? rows.size() : 0) + " rows, " + std::to_string(bars) + " recording bars, " +
         std::to_string(marks) + " event marks";
}

double eventSeconds(const tsiEventInfo& e) {
  return std::strtod(e.timestamp.c_str(), nullptr) / 1000;
}

// The newest day of the event log that holds events (just after midnight today holds none yet).
const RecordingHistoryDay* newestDayWithEvents(const EventLogTableViewController& table, int64_t* section = nullptr) {
  // Takes the first day that has events, which is the newest only because the log lists its days
  // newest first. The index doubles as the table's section number and is written only on a find.
  // The pointer leads into arData, so it must not be used after the log has reloaded.
  for (size_t i = 0; i < table.arData.size(); ++i)
    if (!table.arData[i].events.empty()) {
      if (section) *section = static_cast<int64_t>(i);
      return &table.arData[i];
    }
  return nullptr;
}

// The common end of the recording steps that succeed: it lays out the window and makes it the
// run's screen. Failures return directly and leave run.screen as it was.
StepOutcome finishedWith(AppRun& run, StepOutcome outcome) {
  run.window->layoutIfNeeded();
  run.screen = run.window;
  return outcome;
}

}  // namespace

// Opens the pages that the following recording steps work on. It ends with the picker's camera
// list open, and recordingTimelineStep relies on that.
StepOutcome recordingTabsStep(AppRun& run) {
  const std::string name = cameraName(run);
  if (name.empty()) return {false, "recording-tabs: no camera in the hub's cloud list"};
  // Asked before any page opens, so that a camera without a plan is reported as such and not as a
  // timeline that failed to load.
  if (cloudPlanState(run) != 1) return {false, "recording-tabs: the cloud lists no recording plan for " + name};
  auto tabs = openRecordingTabs(run);
  if (!tabs) return {false, "recording-tabs: the recording tab bar is not registered"};
  auto timeline = tabs->timelineVC();
  if (!timeline || !runRecordingUntil([&] { return timelineReady(*timeline); }))
    return {false, "recording-tabs: " + name + "'s cloud timeline did not load within 40 s"};
  if (!tabs->picker()) return {false, "recording-tabs: the tab bar has no camera picker"};
  if (const std::string error = tapRecordingPicker(run, *tabs); !error.empty())
    return {false, "recording-tabs: " + error};
  // Gives the list time to finish dropping before the screen is taken.
  settleRecording(400);
  return finishedWith(run, shows("recording-tabs: the cloud recording tab bar, its camera list dropped under the bar "
                                 "naming " + name + ", the timeline loaded behind it",
                                 {"DuduvEDITabBarController", "TimeLineViewController"}, {name}));
}

// Its touch on the picker closes the list that recordingTabsStep left open. Run without that step
// before it, the same touch would open the list over the timeline.
StepOutcome recordingTimelineStep(AppRun& run) {
  auto tabs = recordingTabs(run);
  if (!tabs || !tabs->timelineVC()) return {false, "recording-timeline: the recording tab bar is not on screen"};
  if (const std::string error = tapRecordingPicker(run, *tabs); !error.empty())
    return {false, "recording-timeline: " + error};
  settleRecording(400);
  auto timeline = tabs->timelineVC();
  // Read after the list has closed and the page has settled, so the time in the message belongs to
  // the timeline as it is shown.
  const double pointed = timeline->timeline()->getPointedTimeInterval();
  const std::string at = timeline->timeline()->_lblPointedTime ? timeline->timeline()->_lblPointedTime->text() : "";
  return finishedWith(run, shows("recording-timeline: " + cameraName(run) + "'s cloud timeline (" +
                                     rowsShown(*timeline) + ") and the cloud's preview of " + clock(pointed) +
                                     " with its play icon",
                                 {"TimeLineViewController"}, {at}));
}

// Returns an empty string on success and the reason otherwise, like the other touch helpers here.
// A toolbar that is in a window is searched for a button with the tag; without one, the tab bar's
// own items are used, where any tag other than the event log's and the settings' means the
// timeline.
std::string tapRecordingTab(AppRun& run, DuduvEDITabBarController& tabs, int64_t tag) {
  testing::Driver driver(run.window);
  std::shared_ptr<View> target;
  if (auto bar = tabs.tabletToolbar(); bar && bar->window()) {
    target = driver.find([tag](const View& v) { return v.tag() == tag && dynamic_cast<const Button*>(&v); }, bar);
  } else {
    target = tag == DuduvEDITabBarController::kEventLog   ? tabs.tabBarItemEventLog()
             : tag == DuduvEDITabBarController::kSettings ? tabs.tabBarItemSetting()
                                                          : tabs.tabBarItemTimeline();
  }
  if (!target) return "no tab " + std::to_string(tag) + " is drawn";
  if (!driver.tap(target)) return "the tab " + std::to_string(tag) + ": " + driver.lastError();
  // Lets the touch take effect before the caller asks for the new tab's page.
  platform::RunLoop::main().runUntilIdle();
  return {};
}

// Leaves page after page by its back until the navigation is no longer presented. Each round must
// either close it or change the top page, so a back that does nothing is reported at once, and
// eight rounds bound the whole. A navigation that is already closed returns success without a
// touch.
std::string closeRecordingPages(AppRun& run, const std::shared_ptr<NavigationController>& nav) {
  testing::Driver driver(run.window);
  auto closed = [&] { return !nav->presentingViewController(); };
  for (int i = 0; i < 8 && !closed(); ++i) {
    auto top = nav->topViewController();
    if (!top) return "no page to close";
    const std::string page = top->className();
    // A progress display gets up to 30 s to go before the back is touched. If it stays, the
    // message names the page under it.
    if (const std::string shown = waitForNoProgressDisplay(run, std::chrono::seconds(30)); !shown.empty())
      return "a progress display stays over " + page + " (" + shown + ")";
    const auto item = top->navigationItem().leftBarButtonItem();
    // A page that sets its own left item is left by that item, the others by the navigation's back
    // button.
    if (item ? !driver.tapBarButton(item) : !driver.tapBack(nav)) return page + "'s back: " + driver.lastError();
    // The result is dropped because the next line tests the same state and words the failure.
    runRecordingUntil([&] { return closed() || nav->topViewController() != top; }, std::chrono::seconds(5));
    if (!closed() && nav->topViewController() == top) return page + "'s back left it on screen (" + alertShown() + ")";
    settleRecording(300);
  }
  return closed() ? std::string() : "the back items did not close the recording pages";
}

// The button is a switch: one touch opens the camera list and the next closes it. The function
// does not choose a direction, it only checks that the state has flipped, so the caller has to
// know whether the list is open.
std::string tapRecordingPicker(AppRun& run, DuduvEDITabBarController& tabs) {
  auto picker = tabs.picker();
  if (!picker) return "the tab bar has no camera picker";
  testing::Driver driver(run.window);
  // Must be read before the touch, as it is what the state is compared with afterwards.
  const bool wasShown = picker->devListTableisShow();
  if (!driver.tap(picker->chooseDeviceBtn)) return "the camera picker: " + driver.lastError();
  platform::RunLoop::main().runUntilIdle();
  if (picker->devListTableisShow() == wasShown)
    return std::string("the camera picker's touch did not ") + (wasShown ? "close" : "open") + " its list";
  return {};
}

namespace {

// A phone's clip player, full screen over the tab bar, is left by its Done; a tablet's plays inside
// the timeline page and needs nothing.
std::string closeClipByDone(AppRun& run, DuduvEDITabBarController& tabs) {
  // Without a player, or with one that is not presented, there is nothing to close and the answer
  // is success. That covers the tablet's embedded player as well as a phone's player that has
  // already gone.
  auto timeline = tabs.timelineVC();
  auto player = timeline ? timeline->clipPlayer() : nullptr;
  if (!player || !player->presentingViewController()) return {};
  const auto state = player->moviePlayer()->playbackState();
  const bool over = state == MoviePlaybackState::Ended || state == MoviePlaybackState::Failed;
  if (!over) {  // a clip that is over closes its page by itself
    testing::Driver driver(run.window);
    auto done = driver.findByTestId("moviePlayerDone", player->view());
    if (!done) return "the clip player draws no Done";
    if (!driver.tap(done)) return "the clip player's Done: " + driver.lastError();
  }
  // Both ways end here: after a touch on Done, or after the clip's own end, the page has 5 s to
  // go. The message depends on which of the two was expected to close it.
  if (!runRecordingUntil([&] { return !player->presentingViewController(); }, std::chrono::seconds(5)))
    return over ? "the clip player stayed after its clip's end" : "the clip player's Done left it on screen";
  platform::RunLoop::main().runUntilIdle();
  return {};
}

}  // namespace

// Plays the clip of the moment the timeline points at. On a phone the player is left on screen,
// and recordingEventsStep closes it before it touches the tab bar.
StepOutcome recordingClipStep(AppRun& run) {
  auto tabs = recordingTabs(run);
  auto timeline = tabs ? tabs->timelineVC() : nullptr;
  if (!timeline) return {false, "recording-clip: the timeline is not on screen"};
  // Taken before the tap, so the messages name the moment whose clip was asked for, wherever the
  // timeline points later.
  const double moment = timeline->timeline()->getPointedTimeInterval();
  {
    // The preview answers a tap once it shows its picture.
    testing::Driver driver(run.window);
    // The preview drawn in the window, once it answers taps (the timeline may lay itself out anew
    // meanwhile).
    std::shared_ptr<View> preview;
    // The preview is looked up anew on each turn, since a new layout can replace the view found
    // earlier. The wait's result is not used: the tap below reports a preview that never came.
    runRecordingUntil([&] {
      preview = driver.find([](const View& v) { return v.testId() == "timeline-preview" && !v.isHidden(); });
      return preview && preview->isUserInteractionEnabled();
    });
    // Brings the frames up to date, so that the tap lands where the preview now is.
    run.window->layoutIfNeeded();
    if (!driver.tap(preview))
      return {false, "recording-clip: the preview: " + (preview ? driver.lastError() : std::string("not drawn"))};
  }
  std::shared_ptr<tessaraMPMoviePlayerViewController> player;
  // Three frames show that the picture is moving and not only opened. A failed playback ends the
  // wait too, so its error is reported without sitting out the 40 s.
  runRecordingUntil([&] {
    player = timeline->clipPlayer();
    return player && (player->moviePlayer()->framesShown() >= 3 ||
                      player->moviePlayer()->playbackState() == MoviePlaybackState::Failed);
  });
  if (!player) return {false, "recording-clip: a tap on the preview opened no clip player within 40 s"};
  const auto& movie = player->moviePlayer();
  // The test is for a picture, not for the three frames: a clip that had shown just one or two
  // when the time ran out still counts as played.
  if (!movie->currentFrame())
    return {false, "recording-clip: the cloud clip of " + clock(moment) + " did not play (" + movie->errorDescription() +
                       ")"};
  const auto& f = *movie->currentFrame();
  const std::string where = run.tablet ? "inside the timeline page" : "full screen";
  StepOutcome o = shows("recording-clip: the cloud clip from " + clock(moment) + " plays " + where + ": a decoded " +
                            std::to_string(f.width()) + "x" + std::to_string(f.height()) + " picture, " +
                            std::to_string(movie->framesShown()) + " shown so far" +
                            (run.tablet ? "" : ", its Done at the top left"),
                        {"tessaraMPMoviePlayerViewController"},
                        run.tablet ? std::vector<std::string>{} : std::vector{localizedString("UI_BTN_DONE")});
  // A phone's player stays until the next step touches its Done; a tablet's plays on in the page
  // (and goes at the clip's end) while the next step touches the event tab.
  if (run.tablet) o.pages = {"TimeLineViewController"};  // only the player's view sits in the page
  return finishedWith(run, o);
}

StepOutcome recordingEventsStep(AppRun& run) {
  auto tabs = recordingTabs(run);
  if (!tabs) return {false, "recording-events: the recording tab bar is not on screen"};
  // On a phone the clip player still covers the tab bar, so it has to go before the event tab can
  // be touched.
  if (const std::string error = closeClipByDone(run, *tabs); !error.empty())
    return {false, "recording-events: " + error};
  if (const std::string error = tapRecordingTab(run, *tabs, DuduvEDITabBarController::kEventLog); !error.empty())
    return {false, "recording-events: " + error};
  auto log = tabs->eventLogVC();
  auto table = log ? log->eventLogTableVC() : nullptr;
  // The first day listed ends the wait. That day may hold no events, which is why the day is
  // picked separately below.
  if (!table || !runRecordingUntil([&] { return !table->arData.empty(); }))
    return {false, "recording-events: the event log listed no day within 40 s"};
  settleRecording(300);
  const RecordingHistoryDay* day = newestDayWithEvents(*table);
  if (!day) return {false, "recording-events: the event log lists no day with events"};
  // The first event of the day is taken as its latest, which relies on the log keeping events
  // newest first within a day.
  const double newest = eventSeconds(day->events.front());
  return finishedWith(run, shows("recording-events: the event log of " + cameraName(run) + ", " +
                                     std::to_string(table->arData.size()) + " day(s) listed, the newest first with " +
                                     std::to_string(day->events.size()) + " events, the latest at " + clock(newest),
                                 {"EventLogViewController"}));
}

StepOutcome recordingEventStep(AppRun& run) {
  auto tabs = recordingTabs(run);
  auto log = tabs ? tabs->eventLogVC() : nullptr;
  auto table = log ? log->eventLogTableVC() : nullptr;
  int64_t section = 0;
  const RecordingHistoryDay* day = table ? newestDayWithEvents(*table, &section) : nullptr;
  if (!day) return {false, "recording-event: the event log is not on screen"};
  // Copied before the row is touched: day points into the log's data, which may be reloaded while
  // the loop runs.
  const double at = eventSeconds(day->events.front());
  testing::Driver driver(run.window);
  // Row 0 of that section is the event whose time was just read, because sections follow the days
  // and rows follow the events.
  if (!driver.selectRow(table->tableView(), IndexPath::forRow(0, section)))
    return {false, "recording-event: " + driver.lastError()};
  auto timeline = tabs->timelineVC();
  if (!timeline) return {false, "recording-event: the recording tab bar has no timeline page"};
  // The pointed time may be off by less than a second, and the row test then pins the second
  // itself. For an event at 100.4, a pointed time of 101.3 passes the first test, but the row from
  // 101 to 102 fails the second.
  if (!runRecordingUntil([&] {
        return tabs->selectedViewController() == timeline && timelineReady(*timeline) &&
               std::fabs(timeline->timeline()->getPointedTimeInterval() - at) < 1 && pointerOnSecond(*timeline, at);
      })) {
    // Which of the three did not come says whose answer was missing or overrode the event's time.
    const bool shown = tabs->selectedViewController() == timeline;
    return {false, "recording-event: the event of " + clock(at, true) + " did not open on the timeline within 40 s (" +
                       (shown ? "the timeline shown" : "the timeline not shown") + ", its rows " +
                       (timelineReady(*timeline) ? "loaded" : "not loaded") + ", pointing at " +
                       clock(timeline->timeline()->getPointedTimeInterval(), true) +
                       (pointerOnSecond(*timeline, at) ? "" : ", the pointer line off its second's row") + ")"};
  }
  settleRecording(400);
  return finishedWith(run, shows("recording-event: the latest event (" + clock(at, true) +
                                     ") opened on the timeline at its second, with its preview",
                                 {"TimeLineViewController"}));
}

// Ends the plan that the earlier steps used, which leaves the camera free for the new subscription
// made in the steps after it. The deactivation list stays on top, and recordingIntroductionStep
// backs out of it.
StepOutcome recordingDeactivateStep(AppRun& run) {
  auto tabs = recordingTabs(run);
  auto nav = recordingNavigation(run);
  if (!tabs || !nav) return {false, "recording-deactivate: the recording tab bar is not on screen"};
  if (const std::string error = tapRecordingTab(run, *tabs, DuduvEDITabBarController::kSettings); !error.empty())
    return {false, "recording-deactivate: " + error};
  settleRecording(300);
  auto settings = tabs->settingListVC();
  testing::Driver driver(run.window);
  // Row 1 of the settings leads to the deactivation list; row 0, used in
  // recordingIntroductionStep, leads to the subscription.
  if (!settings || !driver.selectRow(settings->tableView(), IndexPath::forRow(1, 0)))
    return {false, "recording-deactivate: the settings tab has no deactivation row"};
  auto page = std::dynamic_pointer_cast<DuduvEDISelectCam>(nav->topViewController());
  // The page can be on top before its list has come, so the wait asks for a camera in it. The
  // check below repeats the conditions one by one and words the failure.
  runRecordingUntil([&] {
    page = std::dynamic_pointer_cast<DuduvEDISelectCam>(nav->topViewController());
    return page && page->deactivateData && !page->deactivateData->deviceList.empty();
  });
  if (!page || !page->deactivateData || page->deactivateData->deviceList.empty())
    return {false, "recording-deactivate: the deactivation list shows no subscribed camera"};
  // The table has to be laid out before it is asked for a cell, as rows that have just arrived may
  // not have one yet.
  page->tableView->layoutIfNeeded();
  // Ticks the first camera listed, whatever its name. The wait on cloudPlanState further down
  // shows whether it was the demo camera, since only that camera's plan is looked at.
  auto cell = std::dynamic_pointer_cast<DuduvEDICamCell>(page->tableView->cellForRowAtIndexPath(IndexPath::forRow(0, 0)));
  if (!cell || !driver.tap(cell->checkboxBtn)) return {false, "recording-deactivate: no camera to tick"};
  settleRecording(500);
  // The panel comes in after the tick, hence the pause above. Its first button starts the
  // deactivation, which still has to be confirmed in an alert.
  if (!page->controlPanel || page->controlPanel->buttons().empty() || !driver.tap(page->controlPanel->buttons()[0]))
    return {false, "recording-deactivate: the deactivate panel did not come in"};
  settleRecording(300);
  if (!driver.hasAlert()) return {false, "recording-deactivate: no confirmation asked"};
  if (!driver.answerAlert("UI_BTN_DEACTIVATE")) return {false, "recording-deactivate: " + driver.lastError()};
  // The cloud takes the change and the account's list is read again from it.
  if (!runRecordingUntil([&] { return cloudPlanState(run) == 0 && !run.hub->isShowProgressHUD(); }))
    return {false, "recording-deactivate: the cloud still lists the plan of " + cameraName(run) + " after 40 s"};
  // The success display closes on its own after 3 s; the list is drawn once it has gone.
  runRecordingUntil([&] { return !run.hub->customHUD(); }, std::chrono::seconds(6));
  settleRecording(600);
  return finishedWith(run, shows("recording-deactivate: " + cameraName(run) +
                                     " deactivated from the settings tab's list, the list read again from the cloud "
                                     "left without a subscribed camera",
                                 {"DuduvEDISelectCam"}));
}

StepOutcome recordingIntroductionStep(AppRun& run) {
  auto tabs = recordingTabs(run);
  auto nav = recordingNavigation(run);
  if (!tabs || !nav) return {false, "recording-introduction: the recording tab bar is not on screen"};
  testing::Driver driver(run.window);
  // Back from the deactivation list to the tab bar by the list's back item.
  for (int i = 0; i < 4 && nav->topViewController() != tabs; ++i) {
    // An alert would be in the way of the back button, so it is reported with its text and not
    // touched.
    if (driver.hasAlert()) return {false, "recording-introduction: an alert stays: " + alertShown()};
    auto top = nav->topViewController();
    const auto item = top->navigationItem().leftBarButtonItem();
    if (item ? !driver.tapBarButton(item) : !driver.tapBack(nav))
      return {false, "recording-introduction: " + top->className() + "'s back: " + driver.lastError()};
    runRecordingUntil([&] { return nav->topViewController() != top; }, std::chrono::seconds(5));
    settleRecording(300);
  }
  // Reached also when four backs were not enough. The settings row below can only be touched with
  // the tab bar on top.
  if (nav->topViewController() != tabs)
    return {false, "recording-introduction: the back items did not lead to the tab bar"};
  auto settings = tabs->settingListVC();
  if (!settings || !driver.selectRow(settings->tableView(), IndexPath::forRow(0, 0)))
    return {false, "recording-introduction: the settings tab has no subscription row"};
  std::shared_ptr<RecordingIntroductionViewer> intro;
  // The page, its document and the button are awaited together, because the page is on top well
  // before the content server has answered and Subscribe is enabled.
  if (!runRecordingUntil([&] {
        intro = std::dynamic_pointer_cast<RecordingIntroductionViewer>(nav->topViewController());
        return intro && intro->IntroduceWebView && !intro->IntroduceWebView->isLoading() &&
               intro->SubscribeBtn->isEnabled();
      }))
    return {false, "recording-introduction: the introduction did not load from the content server within 40 s"};
  settleRecording(300);
  return finishedWith(run, shows("recording-introduction: the cloud recording introduction (\"" +
                                     intro->IntroduceWebView->pageTitle() + "\") from the content server, its " +
                                     intro->SubscribeBtn->currentTitle() + " button enabled",
                                 {"RecordingIntroductionViewer"}, {intro->SubscribeBtn->currentTitle()}));
}

StepOutcome recordingTermsStep(AppRun& run) {
  auto nav = recordingNavigation(run);
  auto intro = nav ? std::dynamic_pointer_cast<RecordingIntroductionViewer>(nav->topViewController()) : nullptr;
  if (!intro) return {false, "recording-terms: the introduction is not on screen"};
  testing::Driver driver(run.window);
  if (!driver.tap(intro->SubscribeBtn)) return {false, "recording-terms: " + driver.lastError()};
  std::shared_ptr<ConsentsViewController> terms;
  // Subscribe leads to the camera selection, which presents the terms over itself. They are
  // therefore looked for as that page's presented controller and not on the navigation's stack,
  // and count as shown once their button panel is in.
  if (!runRecordingUntil([&] {
        auto page = std::dynamic_pointer_cast<DuduvEDISelectCam>(nav->topViewController());
        terms = page ? std::dynamic_pointer_cast<ConsentsViewController>(page->presentedViewController()) : nullptr;
        return terms && terms->controlPanel() && terms->controlPanel()->isShow();
      }))
    return {false, "recording-terms: the camera selection asked for no terms within 40 s"};
  settleRecording(600);
  return finishedWith(run, shows("recording-terms: the camera selection first asks to agree to the recording "
                                 "service's terms (\"" + terms->wvContent()->pageTitle() + "\") with Decline and Agree",
                                 {"ConsentsViewController"}));
}

// Agrees to the terms, then ticks the demo camera in the selection page under them. The tick
// itself opens the plan picker.
StepOutcome recordingPlanStep(AppRun& run) {
  auto nav = recordingNavigation(run);
  auto page = nav ? std::dynamic_pointer_cast<DuduvEDISelectCam>(nav->topViewController()) : nullptr;
  auto terms = page ? std::dynamic_pointer_cast<ConsentsViewController>(page->presentedViewController()) : nullptr;
  if (!terms) return {false, "recording-plan: the terms are not on screen"};
  testing::Driver driver(run.window);
  // The button is found by its localized title, not by its place. If none matches, nothing is
  // touched and the wait below fails with the terms still presented.
  for (const auto& b : terms->controlPanel()->buttons())
    if (b->currentTitle() == localizedString("UI_BTN_AGREE")) driver.tap(b);
  if (!runRecordingUntil([&] { return !page->presentedViewController(); }))
    return {false, "recording-plan: the terms stayed after Agree"};
  const std::string name = cameraName(run);
  // Read only after the terms have gone. The camera's place in this list is also its row in the
  // table, which is how the cell is found below.
  const auto& list = page->tableData->deviceList;
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& c) { return c->name == name; });
  if (it == list.end()) return {false, "recording-plan: " + name + " is not offered for a subscription"};
  page->tableView->layoutIfNeeded();
  auto cell = std::dynamic_pointer_cast<DuduvEDICamCell>(
      page->tableView->cellForRowAtIndexPath(IndexPath::forRow(static_cast<int64_t>(it - list.begin()), 0)));
  if (!cell || !driver.tap(cell->checkboxBtn)) return {false, "recording-plan: " + name + "'s row takes no tick"};
  std::shared_ptr<DuduvEDIBillTableViewer> plans;
  // The tick pushes the picker without asking the cloud first in this step, so 5 s are allowed in
  // place of the usual 40.
  if (!runRecordingUntil(
          [&] {
            return (plans = std::dynamic_pointer_cast<DuduvEDIBillTableViewer>(nav->topViewController())) != nullptr;
          },
          std::chrono::seconds(5)))
    return {false, "recording-plan: the tick opened no plan picker"};
  settleRecording(400);
  return finishedWith(run, shows("recording-plan: " + name + " ticked for a subscription, the plan picker offers " +
                                     localizedString("CNVR_PLAN_FREE") + " (chosen)",
                                 {"DuduvEDIBillTableViewer"}, {localizedString("CNVR_PLAN_FREE")}));
}

StepOutcome recordingAvailableStep(AppRun& run) {
  auto nav = recordingNavigation(run);
  auto plans = nav ? std::dynamic_pointer_cast<DuduvEDIBillTableViewer>(nav->topViewController()) : nullptr;
  if (!plans) return {false, "recording-available: the plan picker is not on screen"};
  testing::Driver driver(run.window);
  // The picker is left by its left bar button, with the plan it already shows as chosen. This
  // leads back to the selection page, where the check-out panel then comes in.
  if (!driver.tapBarButton(plans->navigationItem().leftBarButtonItem()))
    return {false, "recording-available: " + driver.lastError()};
  auto page = std::dynamic_pointer_cast<DuduvEDISelectCam>(nav->topViewController());
  runRecordingUntil(
      [&] {
        return (page = std::dynamic_pointer_cast<DuduvEDISelectCam>(nav->topViewController())) &&
               page->freeTrialPanel && page->freeTrialPanel->isShow();
      },
      std::chrono::seconds(5));
  // Only the panel and its buttons are tested here, so a panel that is there but still sliding in
  // does not stop the step.
  if (!page || !page->freeTrialPanel || page->freeTrialPanel->buttons().empty())
    return {false, "recording-available: no check-out panel under the ticked camera"};
  if (!driver.tap(page->freeTrialPanel->buttons()[0])) return {false, "recording-available: " + driver.lastError()};
  std::shared_ptr<RecordingAvailableViewer> available;
  // Ends in one of two ways: the availability page is up, the cloud lists the plan as 1 and the
  // progress display has gone, or an alert has come. Waiting for the alert too reports a refused
  // check-out at once, with its own text.
  if (!runRecordingUntil([&] {
        available = std::dynamic_pointer_cast<RecordingAvailableViewer>(nav->topViewController());
        return (available && cloudPlanState(run) == 1 && !run.hub->isShowProgressHUD()) || driver.hasAlert();
      }))
    return {false, "recording-available: the check-out reached no availability page within 40 s"};
  // Tested after the wait, since an alert also ends it successfully.
  if (driver.hasAlert()) return {false, "recording-available: " + driver.alertTitle() + " (" + driver.alertMessage() + ")"};
  settleRecording(600);
  return finishedWith(run, shows("recording-available: checked out with the chosen plan, the availability page "
                                 "says cloud recording is on",
                                 {"RecordingAvailableViewer"}, {localizedString("CNVR_AVAILABLE_NAV_TITLE")}));
}

StepOutcome recordingBackStep(AppRun& run) {
  auto nav = recordingNavigation(run);
  auto available = nav ? std::dynamic_pointer_cast<RecordingAvailableViewer>(nav->topViewController()) : nullptr;
  if (!available) return {false, "recording-back: the availability page is not on screen"};
  testing::Driver driver(run.window);
  if (!driver.tap(available->okBtn)) return {false, "recording-back: " + driver.lastError()};
  std::shared_ptr<DuduvEDITabBarController> tabs;
  // OK presents a second navigation over the recording one, with a new tab bar at its root.
  // openedRecording still leads to the first, so the new tab bar is reached through nav.
  if (!runRecordingUntil([&] {
        auto presented = std::dynamic_pointer_cast<NavigationController>(nav->presentedViewController());
        tabs = presented && !presented->viewControllers().empty()
                   ? std::dynamic_pointer_cast<DuduvEDITabBarController>(presented->viewControllers().front())
                   : nullptr;
        return tabs && tabs->timelineVC() && timelineReady(*tabs->timelineVC());
      }))
    return {false, "recording-back: OK opened no recording tab bar with a loaded timeline within 40 s"};
  settleRecording(600);
  StepOutcome o = shows("recording-back: OK on the availability page opens the recording tab bar again, on " +
                            cameraName(run) + "'s timeline",
                        {"DuduvEDITabBarController", "TimeLineViewController"});
  // The recording pages all go before the next step: the device pages are where they were.
  // The tab bar OK presented closes first, then the one the run opened (the subscription pages
  // under it went when OK's tab bar came).
  run.afterScreen = [r = &run, nav] {
    // This runs later, not as part of the step, so the outcome can still show the tab bar. The
    // closure owns nav and so keeps the navigation alive until then, but it holds the run by a
    // plain pointer, so the run has to outlive it.
    std::string error;
    if (auto presented = std::dynamic_pointer_cast<NavigationController>(nav->presentedViewController()))
      error = closeRecordingPages(*r, presented);
    // The lower navigation is tried only when the one above it has closed, as its back buttons are
    // covered until then.
    if (error.empty()) error = closeRecordingPages(*r, nav);
    // The step's outcome has already been returned by now, so a failure to close can only be
    // printed.
    if (!error.empty()) std::fprintf(stderr, "tessara: recording-back: %s\n", error.c_str());
    // Cleared even when closing failed, so a later step cannot pick up these pages as the open
    // recording.
    openedRecording().reset();
    platform::RunLoop::main().runUntilIdle();
    if (const std::string back = popToList(*r); !back.empty())
      std::fprintf(stderr, "tessara: recording-back: back to the list: %s\n", back.c_str());
    // Lets the work posted by the return to the list finish before the run goes on.
    platform::RunLoop::main().runUntilIdle();
  };
  return finishedWith(run, o);
}

}  // namespace tessara::app
