/*
 * Stages the recording pages with made data and hands them to a gallery as named screens. A
 * builder starts from recordingStage, puts a page into a window, lets the main loop run, brings
 * the page into the wanted state and lets the loop run again before the window is returned. The
 * screens share global state: the idiom, the alerts and, for the subscription screens, the hub
 * singleton. The clearing functions reset the alert and, where a hub was used, detach the pages
 * before the hub goes. The table in gallery() ties the names to builders and clearing functions.
 */
#include "RecordingGallery.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "Classes/Core/DeviceProgressHandler.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Utility/myUIString.h"
#include "DuduvEDILearnMoreViewController.h"
#include "DuduvEDISelectCam.h"
#include "DuduvEDITabBarController.h"
#include "EventListViewController.h"
#include "EventLogViewController.h"
#include "LocalRecordingGallery.h"
#include "RecordingIntroductionViewer.h"
#include "RecordingPages.h"
#include "RecordingSettingTableViewController.h"
#include "TimeLineViewController.h"
#include "libs/recording/EventInfo.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/RunLoop.h"
#include "platform/media/RGBImage.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "tessaraMPMoviePlayerViewController.h"

using namespace platform::ui;
using platform::Value;

namespace {

// Paints a scene from fractions of the width and height, so the same picture comes out at 80 by 60
// and at 320 by 180. The tests run from back to front, and a later match overwrites an earlier
// colour: a vertical gradient, a floor below 70 percent, an upright rectangle, a bright spot.
// Halfway down the plain gradient the colour is 95, 105, 105. The spot is round in fractions, so
// on a wide picture it is an ellipse.
std::shared_ptr<platform::media::RGBImage> porch(int w, int h) {
  auto img = platform::media::RGBImage::make(w, h);
  for (int y = 0; y < h; ++y) {
    auto row = img->row(y);
    for (int x = 0; x < w; ++x) {
      const double fy = double(y) / h, fx = double(x) / w;
      double r = 70 + 60 * fy, g = 80 + 50 * fy, b = 120 - 30 * fy;
      if (fy > 0.7) r = 110 - 20 * fx, g = 95, b = 80;
      if (fx > 0.58 && fx < 0.8 && fy > 0.25 && fy <= 0.7) r = 120, g = 70, b = 40;
      if (std::hypot(fx - 0.42, fy - 0.35) < 0.04) r = 255, g = 230, b = 160;
      // The formulas above stay between 0 and 255. The clamp matters when one is changed, because
      // converting a double outside the range of uint8_t is undefined.
      row[x * 3 + 0] = static_cast<uint8_t>(std::clamp(r, 0.0, 255.0));
      row[x * 3 + 1] = static_cast<uint8_t>(std::clamp(g, 0.0, 255.0));
      row[x * 3 + 2] = static_cast<uint8_t>(std::clamp(b, 0.0, 255.0));
    }
  }
  return img;
}

// Local time of the phone.
double local(int y, int mo, int d, int h, int mi, int s) {
  std::tm tm{};
  // std::tm counts years from 1900 and months from 0, so December 2026 goes in as 126 and 11.
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  // A negative value lets mktime work out whether daylight saving time applies on that date; 0
  // would shift summer times by an hour where it does.
  tm.tm_isdst = -1;
  return static_cast<double>(std::mktime(&tm));
}

// Rounds to the nearest whole second and writes it as decimal text, the form in which rows and
// bars carry their times. Events carry theirs as a plain number.
std::string text(double t) {
  return std::to_string(static_cast<int64_t>(std::llround(t)));
}

Value event(uint64_t type, double t) {
  return Value{{"TimeLineEventType", type}, {"TimeLineEventTime", t}};
}
Value bar(double end, double length) {
  // The end is rounded and becomes text, while the length is cut to whole seconds and stays a
  // number: half of an hour row gives 1800. A bar is described by its end, so it reaches back in
  // time from there.
  return Value{{"TimeLineRecordingEndTime", text(end)}, {"TimeLineRecordingLength", static_cast<int64_t>(length)}};
}

// Rows of one interval type ending at `top`, newest first, with bars and marks spread over them.
Value madeRows(uint64_t type, double top, int count) {
  // Seconds covered by one row: 3600 for type 1, 180 for type 2 and 1 for type 3.
  const double span = type == 1 ? 3600 : type == 2 ? 180 : 1;
  Value rows = Value::array();
  for (int k = 0; k < count; ++k) {
    // Rows follow one another without gaps, as the start of row k is the end of row k + 1. With
    // hour rows and a top of 01:45, row 1 runs from 23:45 to 00:45 and so crosses midnight.
    const double end = top - k * span, start = end - span;
    Value events = Value::array(), bars = Value::array();
    // Four patterns repeat down the list: one bar over half the row, two bars with a gap between
    // them, a full row, and an empty row. With 14 rows, rows 3, 7 and 11 are empty. Event times
    // are fractions of the span back from the row's end; in pattern 0 the event at 0.2 lies inside
    // the bar, which runs from 0.1 to 0.6.
    switch (k % 4) {
      case 0:
        bars.push_back(bar(end - span * 0.1, span * 0.5));
        events.push_back(event(0, end - span * 0.2));
        break;
      case 1:
        bars.push_back(bar(end, span * 0.3));
        bars.push_back(bar(end - span * 0.6, span * 0.3));
        // One-second rows leave this event out and keep the one below.
        if (type != 3) events.push_back(event(2, end - span * 0.3));
        events.push_back(event(1, end - span * 0.8));
        break;
      case 2:
        bars.push_back(bar(end, span));
        if (type != 3) events.push_back(event(3, end - span * 0.7));
        break;
      default:
        break;
    }
    rows.push_back(Value{{"TimeLineStartTime", text(start)},
                         {"TimeLineEndTime", text(end)},
                         {"TimeLineEvent", std::move(events)},
                         {"TimeLineRecording", std::move(bars)}});
  }
  return rows;
}

}  // namespace

std::shared_ptr<Image> RecordingGallery::recordedPicture(int width, int height) {
  auto p = porch(width, height);
  // Rows packed as the renderer takes them.
  const size_t row = static_cast<size_t>(p->width()) * 3;
  // Exactly width * 3 bytes are taken from a source row, so the result has no gaps between rows:
  // 80 by 60 gives 240 bytes a row and 14400 in all.
  std::vector<uint8_t> packed(row * static_cast<size_t>(p->height()));
  for (int y = 0; y < p->height(); ++y)
    std::copy_n(p->row(y).data(), row, packed.data() + row * static_cast<size_t>(y));
  return Image::fromRGB24(p->width(), p->height(), packed);
}

namespace {

tsiEventInfo madeEvent(int64_t id, double seconds, const char* name) {
  EventInfo info;
  info.event_id = static_cast<int32_t>(id);
  // Takes seconds and stores milliseconds as text. Multiplying before the cast keeps a fraction of
  // a second: 1.5 becomes "1500".
  info.timestamp = std::to_string(static_cast<int64_t>(seconds * 1000));
  info.name = name;
  info.policy = name;
  return tsiEventInfo::initWithEventInfo(info);
}

// The event pages and the learn-more page with made events (no hub, no network).
std::shared_ptr<ViewController> browsingPage(const std::string& screen, bool tablet) {
  const double day = local(2026, 12, 13, 0, 0, 0);
  auto camera = std::make_shared<DeviceObject>();
  camera->name = "Front door";
  camera->streamerTessaraNumber = "TC000007";
  if (screen == "eventlog" || screen == "eventlog-results") {
    auto page = std::make_shared<EventLogViewController>();
    page->setSelectedDeviceObject(camera);
    page->setBtnHeight(35);
    page->setPageType(screen == "eventlog" ? EventLogViewController::kTabPage : EventLogViewController::kResultsPage);
    page->setIsFirstQueryData(false);
    return page;
  }
  if (screen == "eventlist") {
    auto page = std::make_shared<EventListViewController>();
    page->set_seletedDeviceNo("TC000007");
    page->setBtnHeight(35);
    return page;
  }
  (void)day;
  (void)tablet;
  // A name not matched above ends here; of the names in the gallery table that is "learnmore".
  return std::make_shared<DuduvEDILearnMoreViewController>();
}

// Chooses by the type of the page and not by the screen name, which matters just for the event
// log's two forms. It has to run once the page is in the window and the loop has gone idle, since
// it writes straight into the tables the page owns.
void fillBrowsingPage(const std::string& screen, ViewController& shown) {
  const double day = local(2026, 12, 13, 0, 0, 0);
  if (auto* log = dynamic_cast<EventLogViewController*>(&shown)) {
    auto table = log->eventLogTableVC();
    // One section is a day with its events, newest first: 11:00, 10:40 and 10:05. Two of them have
    // an empty name.
    table->arData = {{day,
                      {madeEvent(1542, day + 11 * 3600, "Line crossing"), madeEvent(512, day + 10 * 3600 + 2400, ""),
                       madeEvent(256, day + 10 * 3600 + 300, "")}}};
    if (screen == "eventlog") {
      // The tab page also gets the day before with no events, next to the load-more row; the
      // results page shows the one day.
      table->arData.push_back({day - 86400, {}});
      table->isShowLoadMore = true;
    }
    table->tableView()->reloadData();
  } else if (auto* list = dynamic_cast<EventListViewController*>(&shown)) {
    // The made answer is delivered first, so the rows pushed below come after whatever the handler
    // does with the table.
    list->onRecordingDidReceiveData({264, Value{{"RecordingStartTime", "0"}, {"RecordingEndTime", "0"}}, "", 0});
    auto table = list->eventListTableVC();
    // Six events seven minutes apart, from 11:00 back to 10:25. The third and sixth get 1542 and a
    // name; the others run 256, 512, 512, 256 without one.
    for (int i = 0; i < 6; ++i)
      table->arData.push_back(madeEvent(i % 3 == 2 ? 1542 : i % 2 ? 512 : 256, day + 11 * 3600 - 420.0 * i,
                                        i % 3 == 2 ? "Line crossing" : ""));
    table->tableView()->reloadData();
    // The layout is forced here so that the loop below can ask the table for cells. A row that
    // yields no notification cell is skipped and keeps no picture.
    table->tableView()->layoutIfNeeded();
    // Pictures of the moments, as the snapshots would show them.
    for (int64_t r = 0; r < static_cast<int64_t>(table->arData.size()); ++r) {
      auto cell = std::dynamic_pointer_cast<NotificationTableViewCell>(
          table->tableView()->cellForRowAtIndexPath(IndexPath::forRow(r, 0)));
      if (!cell) continue;
      auto shot = std::make_shared<ImageView>(RecordingGallery::recordedPicture(80, 60));
      shot->setFrame(cell->image->bounds());
      cell->image->addSubview(shot);
    }
  } else if (auto* more = dynamic_cast<DuduvEDILearnMoreViewController*>(&shown)) {
    if (more->webView)
      more->webView->loadHTMLString(
          "<html><head><title>Cloud recording</title></head><body><h1>Your recordings, kept safe</h1><p>Keep every motion "
          "and sound your cameras notice, safe in the cloud for up to 30 days.</p><ul><li>Scroll back through each "
          "day.</li><li>Play any event.</li></ul></body></html>",
          DuduvEDILearnMoreViewController::documentURL());
  }
}

// The demo account's cloud cameras: two subscribed (one of them offline), one upgrading its
// firmware, and three that could subscribe (one offline, one waiting for firmware).
void installGalleryHub(bool offers) {
  // The singleton is dropped before a new one is set up, so devices and progress marks of a screen
  // built earlier do not carry over.
  TessaraGlobalHandler::resetSharedInstance();
  auto hub = TessaraGlobalHandler::sharedInstance();
  hub->Init();
  // Describes one camera in the form of a device record. no + 6 skips the first six characters, so
  // "TC000007" contributes "07" to the end of the mac text; a number shorter than six characters
  // would read past its end. A camera that is not capable is marked as having old firmware and
  // gets an empty feature list, though its device_feature still names CNVR.
  auto camera = [](const char* no, const char* name, int state, bool online, bool capable) {
    return Value{{"korvono", no},
                 {"name", name},
                 {"model", "TC-5020"},
                 {"image", ""},
                 {"mac", std::string("B0:C5:54:00:00:") + (no + 6)},
                 {"online", online ? "1" : "0"},
                 {"group", "CAMERA"},
                 {"fw_uptodate", capable ? "1" : "0"},
                 {"device_feature", Value::array({"CNVR"})},
                 {"feature", capable ? Value::array({"CNVR"}) : Value::array()},
                 {"cnvr_service", {{"cnvr_state", state}}}};
  };
  tessaraDevices::Entries entries;
  // Kept in a variable because it is used twice: as a list entry and, below, as the device whose
  // firmware is in progress.
  const Value upgrading = camera("TC000009", "Garden", 1, true, true);
  // Without offers, cameras whose cnvr_state is 0 are left out, so three of the six remain and
  // there is nothing to subscribe.
  for (const auto& c : {camera("TC000007", "Front door", 1, true, true), camera("TC000008", "Garage", 1, false, true),
                        upgrading, camera("TC000011", "Living room", 0, true, true),
                        camera("TC000012", "Nursery", 0, false, true), camera("TC000013", "Hallway", 0, true, false)})
    if (offers || platform::intValue(c["cnvr_service"]["cnvr_state"]) != 0) entries.emplace_back(c);
  hub->setRemoteDevice(std::make_shared<tessaraDevices>(std::move(entries)));
  // One subscribed camera is taking new firmware: the picker and the camera lists mark it.
  if (auto progress = hub->deviceProgressHandler()) {
    // Emptied first, so that the Garden camera is the one marked as upgrading.
    progress->removeAllDevices();
    progress->setDeviceIsProgressing(DeviceProgressHandler::kFirmware, true, upgrading);
  }
}

// The subscription pages and the tab bar with its picker dropped, over a hub holding the gallery's
// cameras (no network).
std::shared_ptr<Window> buildSubscriptionScreen(const std::string& screen, const std::shared_ptr<Window>& window) {
  // The hub is filled before any page is made, since the pages below take their cameras from it.
  installGalleryHub(screen != "subscribe-empty");
  if (screen == "tabbar-picker") {
    // As an opener shows it: the root of its own navigation.
    auto tabs = DuduvEDITabBarController::loadFromLayout();
    tabs->setRecordingType(0);
    window->setRootViewController(std::make_shared<NavigationController>(tabs));
    window->makeKeyAndVisible();
    LocalRecordingGallery::settle();
    // The picker is opened after the tab bar has settled in its window, and a second settle lets
    // the opened list come to rest.
    if (auto picker = tabs->picker()) picker->deviceListTableDisplayAction();
    LocalRecordingGallery::settle();
    window->layoutIfNeeded();
    return window;
  }
  // An empty page lies at the bottom of the stack, so the page of interest is pushed on top as it
  // would be from an opener, and popping back from a further page leaves it in place.
  auto root = std::make_shared<ViewController>();
  auto nav = std::make_shared<NavigationController>(root);
  window->setRootViewController(nav);
  window->makeKeyAndVisible();
  platform::RunLoop::main().runUntilIdle();
  std::shared_ptr<ViewController> page;
  if (screen == "settings-cloud" || screen == "settings-local") {
    auto settings = std::make_shared<RecordingSettingTableViewController>();
    settings->setRecordingType(screen == "settings-cloud" ? 0 : 1);
    settings->navigationItem().setTitle(screen == "settings-cloud" ? "Cloud NVR" : "Local Recording");
    nav->pushViewController(settings, false);
  } else if (screen == "introduction") {
    auto intro = std::make_shared<RecordingIntroductionViewer>();
    nav->pushViewController(intro, false);
    LocalRecordingGallery::settle();
    // Loaded after the push and the settle, because the web view must exist by now and the made
    // text has to be the last thing loaded.
    intro->IntroduceWebView->loadHTMLString(
        "<html><head><title>Cloud NVR</title></head><body><h1>Every event, kept in the cloud</h1><p>Your cameras "
        "keep what they notice safe in the cloud, even when a camera is taken away.</p><ul><li>Free event "
        "recording for each camera.</li><li>Scroll back through each day.</li><li>Play any event on your phone."
        "</li></ul></body></html>",
        RecordingIntroductionViewer::introductionURL(0));
  } else if (screen == "available") {
    nav->pushViewController(std::make_shared<RecordingAvailableViewer>(), false);
  } else {
    // A prefix test: "deactivate" and "deactivate-confirm" match, while the three "subscribe"
    // names fall to the subscribe mode.
    const bool deactivate = screen.rfind("deactivate", 0) == 0;
    auto selection =
        DuduvEDISelectCam::initWithListMode(deactivate ? DuduvEDISelectCam::kDeactivate : DuduvEDISelectCam::kSubscribe);
    nav->pushViewController(selection, false);
    LocalRecordingGallery::settle();
    // The terms were agreed to.
    if (selection->presentedViewController()) selection->dismissViewControllerAnimated(false);
    LocalRecordingGallery::settle();
    auto tv = selection->tableView;
    tv->layoutIfNeeded();
    if (screen != "subscribe-empty") {
      // Ticks the checkbox of the first row as a tap would. "subscribe-plan" stops at whatever
      // that leads to, "subscribe" goes one page back again, and "subscribe-empty" is kept out
      // because it has no camera to tick.
      auto cell = std::dynamic_pointer_cast<DuduvEDICamCell>(tv->cellForRowAtIndexPath(IndexPath::forRow(0, 0)));
      if (cell) cell->checkboxBtn->sendActionsForControlEvents(TouchUpInside);
      LocalRecordingGallery::settle();
      if (screen == "subscribe") {
        // Back from the plan picker with the free plan.
        nav->popViewControllerAnimated(false);
        LocalRecordingGallery::settle();
      }
      // Presses the first button of the control panel; a missing panel or one without buttons
      // leaves the screen as it is.
      if (screen == "deactivate-confirm" && selection->controlPanel && !selection->controlPanel->buttons().empty())
        selection->controlPanel->buttons()[0]->sendActionsForControlEvents(TouchUpInside);
    }
  }
  LocalRecordingGallery::settle();
  window->layoutIfNeeded();
  return window;
}

// The recording pages' screens: the tablet lies in landscape the other way round.
std::shared_ptr<Window> recordingStage(bool tablet) {
  // The idiom comes first, because layout names such as those for the camera rows are chosen by it
  // when a page or cell is made.
  Gallery::useIdiom(tablet, InterfaceOrientation::LandscapeLeft);
  Gallery::clearAlerts();
  registerRecordingPages();
  return Gallery::whiteWindow(Gallery::screenSize(tablet));
}

std::shared_ptr<Window> subscriptionScreen(const std::string& screen, bool tablet) {
  // recordingStage runs as an argument and so finishes before the hub is installed and the pages
  // are built.
  return buildSubscriptionScreen(screen, recordingStage(tablet));
}

std::shared_ptr<Window> localScreen(const std::string& screen, bool tablet) {
  return LocalRecordingGallery::build(screen, recordingStage(tablet));
}

std::shared_ptr<Window> browsingScreen(const std::string& screen, bool tablet) {
  auto window = recordingStage(tablet);
  auto page = browsingPage(screen, tablet);
  auto nav = std::make_shared<NavigationController>(page);
  page->navigationItem().setTitle(screen == "learnmore" ? "Learn more" : "Front door");
  window->setRootViewController(nav);
  window->makeKeyAndVisible();
  platform::RunLoop::main().runUntilIdle();
  fillBrowsingPage(screen, *page);
  platform::RunLoop::main().runUntilIdle();
  // The loop runs until idle, one second is let pass for timed work such as animations, and a
  // second idle run takes up what that work queued.
  platform::RunLoop::main().advanceSeconds(1);
  platform::RunLoop::main().runUntilIdle();
  window->layoutIfNeeded();
  return window;
}

std::shared_ptr<Window> timelineScreen(const std::string& screen, bool tablet) {
  auto window = recordingStage(tablet);
  // Past midnight, so the hour rows cross a day.
  const double initial = local(2026, 12, 13, 1, 30, 0);
  auto page = std::make_shared<TimeLineViewController>();
  page->setInitTimestamp(initial);
  page->setTimelineClipPlayable(true, 2);
  page->setDatePickerMaximumDate(initial, local(2026, 12, 1, 0, 0, 0));
  auto nav = std::make_shared<NavigationController>(page);
  page->navigationItem().setTitle("Front door");
  window->setRootViewController(nav);
  window->makeKeyAndVisible();
  platform::RunLoop::main().runUntilIdle();
  auto view = page->timeline();
  // The four names besides "timeline-minute" and "timeline-second" use hour rows.
  const uint64_t type = screen == "timeline-minute" ? 2 : screen == "timeline-second" ? 3 : 1;
  view->setIntervalType(type);
  // Rows as the engine lays them: hour rows from a quarter past, minute rows of three minutes.
  const double top = type == 1 ? local(2026, 12, 13, 1, 45, 0) : type == 2 ? local(2026, 12, 13, 1, 30, 45) : initial;
  // The recorded stretch is the 24 hours that end at the initial time.
  view->setDuduvEDIStartTime(initial - 86400);
  view->setDuduvEDIEndTime(initial);
  // The pointer goes a little way back from the end, in proportion to the row size: 22:40 of the
  // evening before for hour rows, 01:23:20 for minute rows and 01:29:56 for second rows.
  view->setCurrentTimestamp(type == 1 ? initial - 3 * 3600 + 600 : type == 2 ? initial - 400 : initial - 4);
  // Fourteen rows cover 14 hours, 42 minutes or 14 seconds, which in each case reaches past the
  // pointer set above.
  view->setTimelineDataSource(madeRows(type, top, 14), false);
  platform::RunLoop::main().runUntilIdle();
  platform::RunLoop::main().advanceSeconds(1);
  platform::RunLoop::main().runUntilIdle();
  // The pointer where the page would have it once laid out, and the moment it points at.
  window->layoutIfNeeded();
  view->_timeline->scrollToDate(view->getPointedTimeInterval(), false);
  platform::RunLoop::main().runUntilIdle();
  // Worked out after the scroll, which is not animated, so that the time read next belongs to the
  // position now shown and the preview matches it.
  view->_timeline->computePointedTime();
  const double pointed = view->getPointedTimeInterval();
  // Read after the layout above, so the picture is drawn at the size it is shown in. The lower
  // bound of 16 still gives a picture when the view has no size.
  const Size previewSize = view->asyncImageView->bounds().size;
  view->showPreviewForGallery(pointed,
                              RecordingGallery::recordedPicture(static_cast<int>(std::max(16.0, previewSize.width)),
                                                                static_cast<int>(std::max(16.0, previewSize.height))));
  if (screen == "timeline-datepicker") {
    view->setTimeIntervalButtonWithTag(0);
  } else if (screen == "timeline-clip") {
    page->playClip("");
    platform::RunLoop::main().runUntilIdle();
    platform::RunLoop::main().advanceSeconds(1);
    platform::RunLoop::main().runUntilIdle();
    // The loop has run since playClip, so the player is looked up now; without one the screen
    // stays a plain timeline.
    if (auto player = page->clipPlayer()) {
      auto p = porch(320, 180);
      // Puts a drawn frame into the player directly, so a picture shows without any video being
      // decoded.
      player->moviePlayer()->previewFrame(p);
      // Where a tap on the preview would have put it.
      if (tablet)
        player->moviePlayer()->view()->setFrame(
            view->convertRectToView(view->_liveViewBG->frame(), page->view().get()));
    }
  }
  // One more round for what the date picker or the clip has started, before the final layout.
  platform::RunLoop::main().runUntilIdle();
  platform::RunLoop::main().advanceSeconds(1);
  platform::RunLoop::main().runUntilIdle();
  window->layoutIfNeeded();
  return window;
}

// Enough for the timeline and browsing screens, whose builders set up no hub. The unused
// parameters give it the shape the gallery table expects.
void clearAlert(const std::string&, Window&) {
  myUIString::sharedInstance()->reSetAlert();
}

// The screens over a hub of their own: the window lets its pages go before the hub does.
void releaseHub(Window& window) {
  window.setRootViewController(nullptr);
  // Lets work still queued for the pages finish while the hub exists; resetting the hub first
  // would leave that work without it.
  platform::RunLoop::main().runUntilIdle();
  TessaraGlobalHandler::resetSharedInstance();
}

void clearSubscriptionScreen(const std::string&, Window& window) {
  myUIString::sharedInstance()->reSetAlert();
  releaseHub(window);
}

void clearLocalScreen(const std::string&, Window& window) {
  myUIString::sharedInstance()->reSetAlert();
  // The local recording parts are torn down while their window and hub are still in place;
  // releaseHub then removes both.
  LocalRecordingGallery::tearDown();
  releaseHub(window);
}

}  // namespace

const Gallery& RecordingGallery::gallery() {
  // Built on the first call and kept for the life of the program, so the returned reference stays
  // valid. The names must match the texts compared in the builders: a misspelt one raises no error
  // there but falls through to a default such as hour rows, the learn-more page or the subscribe
  // list.
  static const Gallery g({{{"timeline-hour", "timeline-minute", "timeline-second", "timeline-preview",
                            "timeline-datepicker", "timeline-clip"},
                           timelineScreen,
                           clearAlert},
                          {{"eventlog", "eventlog-results", "eventlist", "learnmore"}, browsingScreen, clearAlert},
                          {{"tabbar-picker", "settings-cloud", "settings-local", "introduction", "subscribe",
                            "subscribe-plan", "subscribe-empty", "deactivate", "deactivate-confirm", "available"},
                           subscriptionScreen,
                           clearSubscriptionScreen},
                          {LocalRecordingGallery::screens(), localScreen, clearLocalScreen}});
  return g;
}
