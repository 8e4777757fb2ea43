// The timeline page and panel over the real hub, its engine and the simulated cloud and recorder
// on 127.0.0.1 (virtual clock for the page's timers): the rows it asks for and when, the interval
// buttons and the day picker, zooming on a group, previews, the clip address types, the playback
// error, and clips played from both simulators full screen (phone) and inside the page (tablet).
#include <gtest/gtest.h>

#include "Classes/Core/RecordingFixture.h"
#include "Classes/Recording/RecordingPages.h"
#include "Classes/Recording/TimeLineViewController.h"
#include "Classes/Recording/tessaraMPMoviePlayerViewController.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/testing/Driver.h"

namespace {

using namespace rectest;
using namespace platform::ui;
using platform::Value;

// One call of the page to the hub for rows. Equality compares all three fields, so a test can
// check a whole request at once.
struct Request {
  double timestamp;
  uint64_t intervalType, dataType;
  bool operator==(const Request&) const = default;
};

// The page with its requests to the hub noted on their way.
class NotedPage : public TimeLineViewController {
 public:
  // Both lists only grow. Tests clear rows before a step, so that the indexes and counts that
  // follow concern that step alone.
  std::vector<Request> rows;
  std::vector<uint64_t> urlTypes;
  // The request is noted before it is passed on, so the list keeps the order of the calls even if
  // the base asks again from within this one.
  void requestRows(double timestamp, uint64_t intervalType, uint64_t dataType) override {
    rows.push_back({timestamp, intervalType, dataType});
    TimeLineViewController::requestRows(timestamp, intervalType, dataType);
  }
  void requestClipAddress(double moment, uint64_t urlType) override {
    urlTypes.push_back(urlType);
    TimeLineViewController::requestClipAddress(moment, urlType);
  }
};

// Prepares a cloud camera whose timeline the hub has already answered for. No page exists until a
// test calls show(), so a test can still change the idiom or the camera first.
class TimelinePage : public RecordingHubTest {
 protected:
  // The zone comes first because the times below are wall clock times in Berlin. Both the zone and
  // now are set before the base fixture starts.
  void SetUp() override {
    zone.emplace(kBerlin);
    now = localTime(2024, 6, 12, 12, 0, 0);
    RecordingHubTest::SetUp();
    registerRecordingPages();
    t0 = localTime(2024, 6, 12, 10, 0, 0);
    // Recordings from 10:00 to 11:00; a motion at 10:05, a sound at 10:40; yesterday around noon.
    cloud.addSegment(kCam, {ms(t0), ms(t0 + 3600)});
    cloud.addEvent(kCam, {256, ms(t0 + 300)});
    cloud.addEvent(kCam, {512, ms(t0 + 2400)});
    yesterdayNoon = localTime(2024, 6, 11, 12, 0, 0);
    // Half an hour on each side of noon, 11:30 to 12:30, so the noon a picked day leads to lies
    // inside a recording.
    cloud.addSegment(kCam, {ms(yesterdayNoon - 1800), ms(yesterdayNoon + 1800)});
    camera = std::make_shared<DuduvEDICam>("cam", "TC-5020", kCam, "", "", false, 0, 2, false, 1);
    hub->initTimeLineWithDevObject(camera, 0, 2, screen);
    ASSERT_TRUE(waitFor([&] { return !screen->answers.empty(); }));
    // The hub's query must have succeeded before a page is shown. Waiting for an answer alone
    // would also accept an error.
    ASSERT_EQ(screen->answers.back().event, 0x108u);
    // 11:00, the end of today's recording and an hour before now. The page takes it as its newest
    // moment and the picker as its latest day.
    initial = t0 + 3600;
  }
  // The zone goes last, so the base fixture is still taken down under Berlin time.
  void TearDown() override {
    page.reset();
    pageWindow.reset();
    RecordingHubTest::TearDown();
    zone.reset();
  }
  // The tests count in seconds as the page does, while the simulated cloud takes whole
  // milliseconds. A fraction of a millisecond is cut off.
  static int64_t ms(double s) { return static_cast<int64_t>(s * 1000); }
  // Shows the page as the tab bar does: camera, range, first query.
  void show(int64_t plan = 2) {
    // Each call makes a new page with empty notes, so a test may call show() repeatedly, as the
    // plan test does. References got from table() before the call belong to the old page.
    page = std::make_shared<NotedPage>();
    page->setSelectedDeviceObject(camera);
    page->setRecordingType(0);
    // Only plan 2 makes clips playable here. The plan number is passed as well, because the page
    // picks the clip address type from it.
    page->setTimelineClipPlayable(plan == 2, plan);
    page->setIsFirstQueryData(true);
    page->setInitTimestamp(initial);
    page->setDatePickerMaximumDate(initial, localTime(2024, 6, 1, 0, 0, 0));
    // The idiom is read at the time of the call, so a fixture has to set it before show().
    const Size size = Application::shared().isPad() ? Size{1024, 768} : Size{320, 568};
    pageWindow = std::make_shared<Window>(Rect{{0, 0}, size});
    nav = std::make_shared<NavigationController>(page);
    pageWindow->setRootViewController(nav);
    pageWindow->makeKeyAndVisible();
    settle();
    // Given again once the first requests have gone out, so every test starts with 11:00 as the
    // page's initial time.
    page->setInitTimestamp(initial);
  }
  // Lets the network answer and the page's timers of less than a second run.
  void settle(double seconds = 0) {
    auto& loop = platform::RunLoop::main();
    loop.runUntilIdle();
    // The condition is never true, so this spends the full 30 ms of real time, in which the
    // simulators can answer over their sockets. The virtual clock doesn't move here.
    platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(30));
    // Without an argument no virtual time passes, so settle() can collect answers without bringing
    // a pending page timer any closer.
    if (seconds > 0) loop.advanceSeconds(seconds);
    loop.runUntilIdle();
  }
  // A timeout comes back as false and not as a test failure, so callers wrap this in ASSERT_TRUE.
  bool fullRows() {
    return waitFor([&] { return page->hasTimelineData(); });
  }
  // Needs a shown page. The reference is valid only as long as that page's timeline keeps its
  // table.
  TimelineTableView& table() { return *page->timeline()->_timeline; }

  static constexpr const char* kCam = "TC000007";
  // Optional so that SetUp and TearDown, not the fixture's construction, decide how long the zone
  // is in force.
  std::optional<ZoneScope> zone;
  double t0 = 0, yesterdayNoon = 0, initial = 0;
  std::shared_ptr<DeviceObject> camera;
  std::shared_ptr<NotedPage> page;
  std::shared_ptr<Window> pageWindow;
  std::shared_ptr<NavigationController> nav;
};

TEST_F(TimelinePage, FirstShowingRefreshesThenAsksForFullRows) {
  show();
  ASSERT_TRUE(fullRows());
  // At least two, since further requests may follow. Only the first two have a fixed order: the
  // refresh, then the full rows.
  ASSERT_GE(page->rows.size(), 2u);
  EXPECT_EQ(page->rows[0], (Request{initial, 1, 1}));
  EXPECT_EQ(page->rows[1].dataType, 2u);
  EXPECT_FALSE(table().timelineDataSource().empty());
  // The rows carry the camera's marks and bars.
  bool marks = false, bars = false;
  // One row with a mark and one with a bar are enough, because the recording covers a single hour
  // and most rows may be empty.
  for (const auto& r : table().timelineDataSource()) {
    marks |= !r["TimeLineEvent"].empty();
    bars |= !r["TimeLineRecording"].empty();
  }
  EXPECT_TRUE(marks);
  EXPECT_TRUE(bars);
  // The pointed moment's preview came from the cloud.
  ASSERT_TRUE(waitFor([&] { return !page->timeline()->isLoadingPreviewImg(); }));
  EXPECT_FALSE(page->timeline()->_timelineView->isHidden());
  EXPECT_EQ(page->timeline()->_timelineViewBG->image()->name(), "timeline_view");
  EXPECT_TRUE(page->timeline()->asyncImageView->isUserInteractionEnabled());
  EXPECT_FALSE(cloud.windows("/me/nvr/info/preview").empty());
}

TEST_F(TimelinePage, ScrollEndsAndTheRefreshTimer) {
  show();
  ASSERT_TRUE(fullRows());
  page->rows.clear();
  // At or after the initial time the top asks nothing and starts no timer.
  page->timelineDidScrollToTop(table(), initial);
  page->timelineDidScrollToTop(table(), initial + 10);
  EXPECT_TRUE(page->rows.empty());
  EXPECT_FALSE(page->hasRefreshTimer());
  // Before it: bare rows, and a refresh 2 s after the last scroll end.
  page->timelineDidScrollToTop(table(), initial - 3600);
  ASSERT_EQ(page->rows.size(), 1u);
  EXPECT_EQ(page->rows[0].dataType, 0u);
  EXPECT_TRUE(page->hasRefreshTimer());
  // Lets the answer to the bare rows arrive before the notes are cleared, so a request it causes
  // isn't counted below. No virtual time passes, so the 2 s wait is untouched.
  settle();
  page->rows.clear();
  page->timelineDidEndScrolling(table(), 0);
  settle(1.5);
  page->timelineDidEndScrolling(table(), 0);
  settle(1.5);
  EXPECT_TRUE(page->rows.empty());
  // The second scroll end came at 1.5 s and moved the refresh from 2 s to 3.5 s. At 3 s nothing
  // had been asked; this step reaches 3.6 s.
  settle(0.6);
  // One refresh, then (answered 267) the full rows.
  ASSERT_EQ(page->rows.size(), 2u);
  EXPECT_EQ(page->rows[0].dataType, 1u);
  EXPECT_EQ(page->rows[1].dataType, 2u);
  EXPECT_FALSE(page->hasRefreshTimer());
  // A scroll start within the 2 s cancels the refresh.
  ASSERT_TRUE(fullRows());
  page->timelineDidScrollToBottom(table(), t0);
  page->rows.clear();
  settle(1);
  page->timelineWillBeginScrolling(table());
  // 4 s have now passed since the bottom was reached, well beyond the 2 s after which a refresh
  // would have been asked for.
  settle(3);
  EXPECT_TRUE(page->rows.empty());
}

TEST_F(TimelinePage, IntervalButtonsAndTheDayPicker) {
  show();
  ASSERT_TRUE(fullRows());
  page->rows.clear();
  auto view = page->timeline();
  // Ignored while the strip is scrolling.
  table().setIsTimelineScrolling(true);
  // Calls the handler directly, so the scrolling check is tested in the handler itself and not in
  // the button.
  view->btnTimeIntervalClick(*view->_btnMin);
  EXPECT_TRUE(page->rows.empty());
  table().setIsTimelineScrolling(false);
  view->_btnMin->sendActionsForControlEvents(TouchUpInside);
  ASSERT_GE(page->rows.size(), 1u);
  EXPECT_EQ(page->rows[0].intervalType, 2u);
  EXPECT_EQ(page->rows[0].dataType, 1u);
  EXPECT_TRUE(view->_btnMin->isSelected());
  EXPECT_FALSE(view->_btnHour->isSelected());
  // The date button opens the picker with the tab bar's bounds and changes no interval.
  page->rows.clear();
  view->_btnDay->sendActionsForControlEvents(TouchUpInside);
  ASSERT_TRUE(page->datePicker());
  // A missing date becomes -1, so an unset bound fails the comparison below and an empty optional
  // is never read.
  auto seconds = [](std::optional<tessaraDatePicker::Date> d) {
    return d ? std::chrono::duration<double>(d->time_since_epoch()).count() : -1.0;
  };
  EXPECT_EQ(seconds(page->datePicker()->maximumDate()), initial);
  EXPECT_EQ(seconds(page->datePicker()->minimumDate()), localTime(2024, 6, 1, 0, 0, 0));
  EXPECT_TRUE(page->rows.empty());
  // Still the minute rows chosen above: opening the picker has not moved the table to another
  // level.
  EXPECT_EQ(table().getIntervalType(), 2u);
}

TEST_F(TimelinePage, APickedDayLoadsRowsAroundNoonAndScrollsThere) {
  show();
  ASSERT_TRUE(fullRows());
  page->rows.clear();
  page->dateDoneClick(localTime(2024, 6, 11, 0, 0, 0));
  ASSERT_GE(page->rows.size(), 1u);
  // The picker gives the day's midnight, and the page asks for the moment 12 hours later, in hour
  // rows.
  EXPECT_EQ(page->rows[0], (Request{yesterdayNoon, 1, 1}));
  // The full rows are asked for only after the refresh is answered, so this second request has to
  // be waited for.
  ASSERT_TRUE(waitFor([&] { return page->rows.size() >= 2; }));
  EXPECT_EQ(page->rows[1].dataType, 2u);
  ASSERT_TRUE(fullRows());
  settle(0.6);  // the scroll, 0.5 s after the rows
  settle(0.4);  // its animation
  EXPECT_EQ(table().getPointedTimeInterval(), yesterdayNoon);
  // Row times are decimal text and are converted first. A row holds its start but not its end, so
  // noon exactly on a border belongs to the row it starts.
  bool noonShown = false;
  for (const auto& r : table().timelineDataSource())
    noonShown |= std::stod(r["TimeLineStartTime"].get<std::string>()) <= yesterdayNoon &&
                 yesterdayNoon < std::stod(r["TimeLineEndTime"].get<std::string>());
  EXPECT_TRUE(noonShown);
}

TEST_F(TimelinePage, ATapOnAGroupZoomsInOneLevel) {
  show();
  ASSERT_TRUE(fullRows());
  page->rows.clear();
  table().setIntervalType(1);
  page->timeline()->timelineAppendGroupEvent(table());
  ASSERT_GE(page->rows.size(), 1u);
  EXPECT_EQ(page->rows[0], (Request{table().getPointedTimeInterval(), 2, 1}));
  EXPECT_TRUE(page->timeline()->_btnMin->isSelected());
  // Type 3, the second rows, is the finest level. With nothing left to zoom into, the tap must ask
  // for nothing, hence the unchanged count.
  table().setIntervalType(3);
  const size_t asked = page->rows.size();
  page->timeline()->timelineAppendGroupEvent(table());
  EXPECT_EQ(page->rows.size(), asked);
}

TEST_F(TimelinePage, ClipAddressTypeFollowsThePlan) {
  // Plans 0 and 1 give type 2, plans 2 and 999 type 3. As show() marks clips playable only for
  // plan 2, the 999 case proves that the type comes from the plan number and not from that flag.
  for (auto [plan, type] : std::vector<std::pair<int64_t, uint64_t>>{{0, 2}, {1, 2}, {2, 3}, {999, 3}}) {
    show(plan);
    page->storyboardImgTapped(t0 + 600, Rect{0, 0, 100, 60});
    ASSERT_FALSE(page->urlTypes.empty());
    EXPECT_EQ(page->urlTypes.back(), type) << plan;
    settle();
    // Whatever this round presented, a player or an alert, is taken down without animation, so the
    // next round's page starts with nothing on top of it.
    if (page->presentedViewController()) page->dismissViewControllerAnimated(false);
    nav->dismissViewControllerAnimated(false);
    settle(1);
  }
}

TEST_F(TimelinePage, NoClipAddressShowsThePlaybackError) {
  show();
  ASSERT_TRUE(fullRows());
  // Set only after the rows have loaded, so the failure meets the clip address and not the
  // timeline.
  cloud.setRecordingFault("", tessara::peers::CloudPeer::RecordingFault::Status500);
  page->storyboardImgTapped(t0 + 600, Rect{0, 0, 100, 60});
  platform::ui::testing::Driver driver(pageWindow);
  ASSERT_TRUE(waitFor([&] { return driver.hasAlert(); }));
  EXPECT_EQ(driver.alertTitle(), platform::localizedString("MSG_ERROR"));
  EXPECT_EQ(driver.alertMessage(), platform::localizedString("CNVR_PLAYBACK_ERROR_MESSAGE"));
  EXPECT_EQ(driver.alertButtons(), std::vector<std::string>{platform::localizedString("UI_BTN_OK")});
  EXPECT_FALSE(page->clipPlayer());
}

// Plays until the player's clip has ended (frames shown on the virtual clock, segments over the
// network).
bool playToEnd(const std::shared_ptr<MoviePlayerController>& movie) {
  // At most 400 turns, which is 20 s of virtual time and about 2 s of real time. A player that
  // never finishes makes the test fail and not hang.
  for (int i = 0; i < 400; ++i) {
    const auto s = movie->playbackState();
    // A failed clip also counts as finished, so callers that care how it ended check the state or
    // the shown segments afterwards.
    if (s == MoviePlaybackState::Ended || s == MoviePlaybackState::Failed) return true;
    platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(5));
    platform::RunLoop::main().advanceSeconds(0.05);
  }
  return false;
}

std::vector<int> segmentsOf(int count, int frames) {
  std::vector<int> out;
  // Adds the segment's index once per frame: segmentsOf(3, 6) is six 0s, six 1s and six 2s, 18
  // entries.
  for (int s = 0; s < count; ++s) out.insert(out.end(), static_cast<size_t>(frames), s);
  return out;
}

TEST_F(TimelinePage, PhonePlaysTheCloudClipFullScreen) {
  show();
  ASSERT_TRUE(fullRows());
  page->storyboardImgTapped(t0 + 600, Rect{0, 0, 100, 60});
  ASSERT_TRUE(waitFor([&] { return page->clipPlayer() != nullptr; }));
  settle(1);
  EXPECT_EQ(nav->presentedViewController(), page->clipPlayer());
  auto movie = page->clipPlayer()->moviePlayer();
  ASSERT_TRUE(waitFor([&] { return movie->framesShown() > 0; })) << movie->errorDescription();
  EXPECT_TRUE(movie->currentFrame());
  ASSERT_TRUE(playToEnd(movie));
  EXPECT_EQ(movie->playbackState(), MoviePlaybackState::Ended) << movie->errorDescription();
  // Every picture of every segment, in the playlist's order.
  EXPECT_EQ(movie->shownSegments(), segmentsOf(3, 6));
  settle(1);
  EXPECT_FALSE(nav->presentedViewController());
}

// The idiom is set after the base SetUp and before any show(), which then builds the window in
// tablet size.
class TabletTimelinePage : public TimelinePage {
 protected:
  void SetUp() override {
    TimelinePage::SetUp();
    Application::shared().setIdiom(UserInterfaceIdiom::Pad);
    Application::shared().setScreenSize({768, 1024});
  }
};

TEST_F(TabletTimelinePage, TheClipPlaysInsideThePageAndEndsThere) {
  show();
  ASSERT_TRUE(fullRows());
  auto view = page->timeline();
  page->storyboardImgTapped(t0 + 600, view->_liveViewBG->frame());
  ASSERT_TRUE(waitFor([&] { return page->clipPlayer() != nullptr; }));
  auto movie = page->clipPlayer()->moviePlayer();
  auto pv = movie->view();
  ASSERT_TRUE(pv->superview());
  EXPECT_EQ(pv->superview(), page->view());
  // The player's view is a child of the page's view, while the live view's frame is in the
  // timeline view's coordinates, so the frame has to be converted before comparing.
  EXPECT_EQ(pv->frame(), view->convertRectToView(view->_liveViewBG->frame(), page->view().get()));
  EXPECT_EQ(movie->controlStyle(), MovieControlStyle::Embedded);
  EXPECT_EQ(movie->scalingMode(), MovieScalingMode::None);
  EXPECT_FALSE(nav->presentedViewController());
  ASSERT_TRUE(waitFor([&] { return movie->framesShown() > 0; })) << movie->errorDescription();
  // A double tap makes it full screen.
  platform::ui::testing::Driver driver(pageWindow);
  ASSERT_TRUE(driver.doubleTap(pv));
  settle(1);
  EXPECT_TRUE(movie->isFullscreen());
  EXPECT_EQ(pv->frame(), pageWindow->bounds());
  // Its end takes it away.
  ASSERT_TRUE(playToEnd(movie));
  EXPECT_FALSE(pv->superview());
}

TEST_F(TabletTimelinePage, ANewClipOrAScrollStopsThePlayingOne) {
  show();
  ASSERT_TRUE(fullRows());
  auto view = page->timeline();
  page->storyboardImgTapped(t0 + 600, view->_liveViewBG->frame());
  ASSERT_TRUE(waitFor([&] { return page->clipPlayer() != nullptr; }));
  // Holding the first player keeps it alive after the page lets go of it. Its state can still be
  // read, and its address can't be reused by the second one, which would spoil the comparison
  // below.
  auto first = page->clipPlayer();
  ASSERT_TRUE(waitFor([&] { return first->moviePlayer()->framesShown() > 0; }));
  page->storyboardImgTapped(t0 + 900, view->_liveViewBG->frame());
  ASSERT_TRUE(waitFor([&] { return page->clipPlayer() != first; }));
  EXPECT_FALSE(first->moviePlayer()->view()->superview());
  EXPECT_EQ(first->moviePlayer()->playbackState(), MoviePlaybackState::Stopped);
  auto second = page->clipPlayer();
  ASSERT_TRUE(waitFor([&] { return second->moviePlayer()->framesShown() > 0; }));
  platform::ui::testing::Driver(pageWindow).drag(page->timeline()->_timeline, {0, -30}, {0, 0});
  // Checked without settling: the drag itself has to stop the clip, not a later timer.
  EXPECT_FALSE(second->moviePlayer()->view()->superview());
  EXPECT_EQ(second->moviePlayer()->playbackState(), MoviePlaybackState::Stopped);
}

// ---- the same camera's local timeline, from the recorder ----

class LocalTimelinePage : public TimelinePage {};

TEST_F(LocalTimelinePage, PreviewsCarryTheRecordersCookieAndClipsPlay) {
  router1.setRecordRange(lrtest::kCam1, Value::array({{{"clip-begin", static_cast<int64_t>(t0)}, {"clip-end", 1}},
                                                      {{"event-begin", 0}, {"event-end", 0}}}));
  auto local =
      std::make_shared<LocalRecordingDevObject>("cam", lrtest::kCam1, lrtest::kRouter1, "TC-5020", "", "", false, 1);
  // Both counts are taken before the query, so the waits below look only for this query's request
  // and answer and not for those of SetUp.
  const size_t before = asked(lrtest::kRouter1);
  const size_t n = screen->answers.size();
  hub->initTimeLineWithDevObject(local, 1, 999, screen);
  pathTo(lrtest::kRouter1, router1, before);
  ASSERT_EQ(answered(n + 1), n + 1);
  camera = local;
  // Built by hand and not by show(), which is fixed to recording type 0 and an initial time of
  // 11:00. Here the type is 1, the plan 999 and the initial time one minute before now.
  page = std::make_shared<NotedPage>();
  page->setSelectedDeviceObject(local);
  page->setRecordingType(1);
  page->setTimelineClipPlayable(false, 999);
  page->setIsFirstQueryData(true);
  page->setInitTimestamp(now - 60);
  pageWindow = std::make_shared<Window>(Rect{0, 0, 320, 568});
  nav = std::make_shared<NavigationController>(page);
  pageWindow->setRootViewController(nav);
  pageWindow->makeKeyAndVisible();
  settle();
  page->setInitTimestamp(now - 60);
  ASSERT_TRUE(waitFor([&] { return page->rows.size() >= 2; }));
  EXPECT_EQ(page->rows[0], (Request{now - 60, 1, 1}));
  // The preview of a moment: loaded with the recorder's session.
  page->timeline()->loadPreviewImgAndDateText(now - 120);
  ASSERT_TRUE(
      waitFor([&] { return page->timeline()->asyncImageView->urlStr().find("preimage") != std::string::npos; }));
  ASSERT_TRUE(waitFor([&] { return !page->timeline()->isLoadingPreviewImg(); }));
  EXPECT_EQ(page->timeline()->_timelineViewBG->image()->name(), "timeline_view");
  // And a clip from the recorder's playlist.
  page->storyboardImgTapped(now - 120, Rect{0, 0, 100, 60});
  // Type 3 again for plan 999, noted during the tap itself, so no wait is needed.
  EXPECT_EQ(page->urlTypes.back(), 3u);
  ASSERT_TRUE(waitFor([&] { return page->clipPlayer() != nullptr; }));
  settle(1);
  auto movie = page->clipPlayer()->moviePlayer();
  ASSERT_TRUE(waitFor([&] { return movie->framesShown() > 0; })) << movie->errorDescription();
  ASSERT_TRUE(playToEnd(movie));
  // The recorder's playlist has two segments of six frames, so 12 pictures are expected in order.
  EXPECT_EQ(movie->shownSegments(), segmentsOf(2, 6));
}

}  // namespace

namespace {

TEST_F(TimelinePage, TheClipAddressIsUsedAsGivenEscapingOnlyWhatAURLCannotHold) {
  show();
  // The answer is handed straight to the page, so the address is exactly the one written here and
  // no simulator takes part.
  RecordingResponseData answer;
  answer.event = 260;
  // Holds both cases: %2F and %3D are already escaped and must not turn into %252F and %253D,
  // while the bare space must become %20.
  answer.data = Value{{"TimeLineURL", "http://127.0.0.1:9/list.m3u8?session=a%2Fb%3D&name=a b"}};
  page->onRecordingDidReceiveData(answer);
  ASSERT_TRUE(page->clipPlayer());
  EXPECT_EQ(page->clipPlayer()->moviePlayer()->contentURL(),
            "http://127.0.0.1:9/list.m3u8?session=a%2Fb%3D&name=a%20b");
  // Lets the player's presentation finish before the fixture is taken down.
  settle(1);
}

}  // namespace
