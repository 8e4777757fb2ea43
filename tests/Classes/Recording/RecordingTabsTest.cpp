// The recording tab bar, its camera picker, the event log and the event list over the real hub and
// integrator against the simulated cloud on 127.0.0.1 (virtual clock for the pages' timers).
#include <gtest/gtest.h>

#include "Classes/Core/RecordingFixture.h"
#include "Classes/Recording/DuduvEDILearnMoreViewController.h"
#include "Classes/Recording/DuduvEDITabBarController.h"
#include "Classes/Recording/EventListViewController.h"
#include "Classes/Recording/EventLogViewController.h"
#include "Classes/Recording/RecordingPages.h"
#include "Classes/Recording/TimeLineViewController.h"
#include "Classes/Recording/tessaraMPMoviePlayerViewController.h"
#include "Classes/Utility/myUIString.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/testing/Driver.h"

namespace {

using namespace rectest;
using namespace platform::ui;
using platform::Value;

// Keeps the events in the order they arrive, so a test can tell that a choice came through exactly
// once and which event it was.
struct Chosen : EventLogViewDelegate {
  std::vector<tsiEventInfo> events;
  void didSelectEvent(const tsiEventInfo& e) override { events.push_back(e); }
};

// The event list with the moments of the pages it asked the hub for.
class NotedEventList : public EventListTableViewController {
 public:
  std::vector<double> asked;
 protected:
  // Notes the moment and then lets the real list do its work, so paging behaves as usual and the
  // last entry is the newest request.
  std::vector<tsiEventInfo> eventPage(double seconds) override {
    asked.push_back(seconds);
    return EventListTableViewController::eventPage(seconds);
  }
};

// Swaps in the noting table through the page's own factory method; the rest of the page runs
// unchanged.
class NotedListPage : public EventListViewController {
 protected:
  std::shared_ptr<EventListTableViewController> makeEventListTable() override {
    return std::make_shared<NotedEventList>();
  }
};

class RecordingTabs : public RecordingHubTest {
 protected:
  // The zone comes first because the local times after it are worked out in it, and now is set
  // before the base SetUp runs. today is midnight of the same day, twelve hours before now.
  void SetUp() override {
    zone.emplace(kBerlin);
    now = localTime(2024, 6, 12, 12, 0, 0);
    RecordingHubTest::SetUp();
    registerRecordingPages();
    today = localTime(2024, 6, 12, 0, 0, 0);
    camera = std::make_shared<DuduvEDICam>("cam", "TC-5020", kCam, "", "", false, 0, 2, false, 1);
  }
  // Window and stack go before the loop is drained, so what they leave queued still runs while the
  // hub fixture is up. The zone is dropped last, after the base teardown.
  void TearDown() override {
    window.reset();
    nav.reset();
    platform::RunLoop::main().runUntilIdle();
    RecordingHubTest::TearDown();
    zone.reset();
  }
  // The cloud is fed in milliseconds while localTime gives seconds; the cast drops any fraction of
  // a millisecond.
  static int64_t ms(double s) { return static_cast<int64_t>(s * 1000); }
  // Recordings from June 10 08:00 on; events today at 10:05 (motion), 10:40 (sound) and 11:00 (a
  // line crossing), none yesterday, one motion on June 10 at 09:00.
  void recordDays() {
    // The gap between the two segments takes in the whole of June 11, which gives the log an empty
    // day between two days with events.
    cloud.addSegment(kCam, {ms(localTime(2024, 6, 10, 8, 0, 0)), ms(localTime(2024, 6, 10, 9, 30, 0))});
    cloud.addSegment(kCam, {ms(localTime(2024, 6, 12, 10, 0, 0)), ms(localTime(2024, 6, 12, 11, 30, 0))});
    cloud.addEvent(kCam, {256, ms(localTime(2024, 6, 12, 10, 5, 0))});
    cloud.addEvent(kCam, {512, ms(localTime(2024, 6, 12, 10, 40, 0)), "sound", "Sound"});
    cloud.addEvent(kCam, {1542, ms(localTime(2024, 6, 12, 11, 0, 0)), "line", "Line", "Line crossing"});
    cloud.addEvent(kCam, {256, ms(localTime(2024, 6, 10, 9, 0, 0))});
  }
  // Opens the camera's timeline on the hub (as the tab bar does), for the recorded range.
  void openRange() {
    // The wait ends at the first answer of whatever kind, so the check on 264 makes sure it was
    // the range. A failed ASSERT leaves just this helper; the calling test goes on.
    hub->initTimeLineWithDevObject(camera, 0, 0, screen);
    ASSERT_TRUE(waitFor([&] { return !screen->answers.empty(); }));
    ASSERT_EQ(screen->answers.back().event, 264u);
  }
  // The window size follows the idiom at the time of the call, so a tablet test has to set the
  // idiom before it shows a page. The page becomes the root of the stack.
  void showInWindow(const std::shared_ptr<ViewController>& page) {
    const Size size = Application::shared().isPad() ? Size{1024, 768} : Size{320, 568};
    window = std::make_shared<Window>(Rect{{0, 0}, size});
    nav = std::make_shared<NavigationController>(page);
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    settle();
  }
  // Runs queued work, keeps the loop turning for 30 ms so that answers can come in, then moves the
  // clock by the whole amount in one jump and runs what became due. With 0 the clock is not
  // advanced.
  void settle(double seconds = 0) {
    auto& loop = platform::RunLoop::main();
    loop.runUntilIdle();
    loop.runUntil([] { return false; }, std::chrono::milliseconds(30));
    if (seconds > 0) loop.advanceSeconds(seconds);
    loop.runUntilIdle();
  }
  // Everything is set before the page is shown, because showing it is what starts the first query:
  // the tests wait for the first day without asking for it.
  std::shared_ptr<EventLogViewController> showLog(double day) {
    auto log = std::make_shared<EventLogViewController>();
    log->setSelectedDeviceObject(camera);
    log->setBtnHeight(35);
    log->setRecordingType(0);
    log->setPageType(0);
    log->setPlanType(0);
    log->setSelectedTimestamp(day);
    log->setDatePickerMaximumDate(today, localTime(2024, 6, 10, 0, 0, 0));
    log->setIsFirstQueryData(true);
    log->setDelegate(chosen);
    showInWindow(log);
    return log;
  }
  // Waits for the data and for the table's sections to agree, since the tests go on to read rows
  // from the view and not just from arData.
  bool answeredDays(EventLogTableViewController& t, size_t days) {
    return waitFor([&] { return t.arData.size() == days && t.tableView()->numberOfSections() == int64_t(days); });
  }
  // The table may have no cell at hand for a row, and then the data source is asked to build one.
  // An event log cell is read from its own title label, another kind of cell from the plain text
  // label.
  std::string rowText(TableView& tv, int64_t section, int64_t row) {
    auto cell = tv.cellForRowAtIndexPath(IndexPath::forRow(row, section));
    if (!cell) cell = tv.dataSource().lock()->cellForRowAtIndexPath(tv, IndexPath::forRow(row, section));
    if (auto c = std::dynamic_pointer_cast<EventLogTableViewCell>(cell)) return c->lbTitle->text();
    return cell ? cell->textLabel()->text() : "";
  }

  static constexpr const char* kCam = "TC000007";
  // Optional so that the zone begins in SetUp and ends at a chosen point of TearDown, not with the
  // fixture object itself.
  std::optional<ZoneScope> zone;
  double today = 0;
  std::shared_ptr<DeviceObject> camera;
  std::shared_ptr<Window> window;
  std::shared_ptr<NavigationController> nav;
  std::shared_ptr<Chosen> chosen = std::make_shared<Chosen>();
  // A driver of the page's own window.
  platform::ui::testing::Driver drive() const { return platform::ui::testing::Driver(window); }
};

// ---- event log ----

TEST_F(RecordingTabs, EventLogListsDaysNewestFirstAndMorePagesBackToTheBottom) {
  recordDays();
  openRange();
  // Noon is passed, not midnight; the log finds the start of the day itself, as the dayStart
  // checks show.
  auto log = showLog(now);
  auto table = log->eventLogTableVC();
  ASSERT_TRUE(answeredDays(*table, 1));
  auto tv = table->tableView();
  // Today: three events, newest first, then "more".
  ASSERT_EQ(tv->numberOfRowsInSection(0), 4);
  EXPECT_EQ(rowText(*tv, 0, 0), "Line crossing");
  EXPECT_EQ(rowText(*tv, 0, 1), "Sound detected");
  EXPECT_EQ(rowText(*tv, 0, 2), "Motion detected");
  EXPECT_EQ(rowText(*tv, 0, 3), "More");
  EXPECT_EQ(tv->cellForRowAtIndexPath(IndexPath::forRow(1, 0))->detailTextLabel()->text(), "10:40:00 AM");
  auto header = table->viewForHeaderInSection(*tv, 0);
  EXPECT_NE(platform::ui::testing::Driver::textOf(*header->subviews().front()).find("Jun 12, 2024"), std::string::npos);

  // "more": yesterday has no events, so "no_data" and "more" again.
  drive().selectRow(tv, IndexPath::forRow(3, 0));
  settle(0.1);
  ASSERT_TRUE(answeredDays(*table, 2));
  // "More" goes back one calendar day at a time and does not skip an empty one: after June 12
  // comes June 11, although nothing happened then.
  EXPECT_EQ(table->arData[1].dayStart, localTime(2024, 6, 11, 0, 0, 0));
  ASSERT_EQ(tv->numberOfRowsInSection(1), 2);
  EXPECT_EQ(rowText(*tv, 1, 0), "No data");
  // An empty answer refuses the selection, so the "No data" row cannot be chosen like an event.
  EXPECT_FALSE(table->willSelectRowAtIndexPath(*tv, IndexPath::forRow(0, 1)).has_value());
  EXPECT_EQ(rowText(*tv, 1, 1), "More");

  // June 10 starts before the earliest recording: the bottom, no "more".
  drive().selectRow(tv, IndexPath::forRow(1, 1));
  settle(0.1);
  ASSERT_TRUE(answeredDays(*table, 3));
  // The day begins at 00:00 and the first segment at 08:00, so there is no earlier day to ask for.
  // The section has one row for its one event, where a "more" row would make it two.
  EXPECT_FALSE(table->isShowLoadMore);
  EXPECT_EQ(tv->numberOfRowsInSection(2), 1);
  EXPECT_EQ(rowText(*tv, 2, 0), "Motion detected");
  // Pulling up past the end loads nothing: the footer stays hidden.
  EXPECT_TRUE(table->footerView()->isHidden());

  // Choosing an event hands it to the delegate.
  drive().selectRow(tv, IndexPath::forRow(1, 0));
  ASSERT_EQ(chosen->events.size(), 1u);
  // Row 1 of today is the 10:40 sound event, which recordDays added with 512.
  EXPECT_EQ(chosen->events[0].uid, "512");
}

TEST_F(RecordingTabs, EventLogRefreshReplacesAListedDayAndAppendsAnother) {
  recordDays();
  openRange();
  auto log = showLog(now);
  auto table = log->eventLogTableVC();
  ASSERT_TRUE(answeredDays(*table, 1));
  // Asks for the same day once more. The answer has to take the place of section 0: the list stays
  // at one day and its three events are not doubled.
  log->queryEventLogDataIsRefresh(true);
  settle();
  ASSERT_TRUE(waitFor([&] { return !table->isRefresh || table->arData.size() == 1; }));
  settle();
  ASSERT_EQ(table->arData.size(), 1u);
  EXPECT_EQ(table->arData[0].events.size(), 3u);
  // A refreshed day that is not listed goes to the end, not sorted in.
  log->setSelectedTimestamp(localTime(2024, 6, 10, 12, 0, 0));
  log->queryEventLogDataIsRefresh(true);
  ASSERT_TRUE(answeredDays(*table, 2));
  // The chosen moment was noon of June 10, the day starts at midnight, and June 11 is not filled
  // in between the two listed days.
  EXPECT_EQ(table->arData[1].dayStart, localTime(2024, 6, 10, 0, 0, 0));
  EXPECT_TRUE(table->isShowLoadMore);  // a refresh leaves it as it was
}

// Follows a search from the strip through the date picker to a presented results page, then back
// to the delegate. The results page has a table of its own, so two lists exist side by side and
// each is checked.
TEST_F(RecordingTabs, SearchOpensAResultsPageWithoutMoreWhoseEventClosesItAndReachesTheDelegate) {
  recordDays();
  openRange();
  auto log = showLog(now);
  ASSERT_TRUE(answeredDays(*log->eventLogTableVC(), 1));
  {
    auto d = drive();
    ASSERT_TRUE(d.tap(log->searchStrip())) << d.lastError();
  }
  settle();
  ASSERT_TRUE(log->datePicker());
  // Hands over June 10 as the chosen date directly, without working the picker's own controls.
  log->dateDoneClick(localTime(2024, 6, 10, 0, 0, 0));
  // A second of virtual time lets the picker go and the results page come up before either is
  // looked at.
  settle(1);
  auto results = log->resultsPage();
  ASSERT_TRUE(results);
  ASSERT_TRUE(nav->presentedViewController());
  // What is presented is the navigation controller around the results page, which gives the page a
  // bar for its title and its "Close" button.
  EXPECT_EQ(nav->presentedViewController(), results->navigationController());
  EXPECT_EQ(results->title(), "Search results");
  ASSERT_TRUE(results->navigationItem().rightBarButtonItem());
  EXPECT_EQ(results->navigationItem().rightBarButtonItem()->title(), "Close");
  auto rt = results->eventLogTableVC();
  ASSERT_TRUE(answeredDays(*rt, 1));
  EXPECT_FALSE(rt->isShowLoadMore);
  EXPECT_FALSE(rt->isFooterShow);
  // The one motion of June 10 fills the list alone; a "more" row would make the count two.
  EXPECT_EQ(rt->tableView()->numberOfRowsInSection(0), 1);
  // The tab page keeps its own list.
  EXPECT_EQ(log->eventLogTableVC()->arData[0].dayStart, today);
  drive().selectRow(rt->tableView(), IndexPath::forRow(0, 0));
  // The delegate is told and the results page is dismissed; the second gives the dismissal time to
  // end before the presented controller is checked.
  settle(1);
  ASSERT_EQ(chosen->events.size(), 1u);
  // Event timestamps are milliseconds written as text, hence the conversion of the expected
  // moment.
  EXPECT_EQ(chosen->events[0].timestamp, std::to_string(ms(localTime(2024, 6, 10, 9, 0, 0))));
  EXPECT_FALSE(nav->presentedViewController());
}

TEST_F(RecordingTabs, EventLogShowsTheDisconnectTextForAFailedAnswerUntilTheNextDay) {
  recordDays();
  openRange();
  auto log = showLog(now);
  auto table = log->eventLogTableVC();
  ASSERT_TRUE(answeredDays(*table, 1));
  // What the hub answers when the recorder cannot be reached.
  table->onRecordingDidReceiveData({0x101, {}, "", 1});
  // The failed answer is handed straight to the table, so no real loss of connection is needed. It
  // empties the days already listed as well as showing the text.
  EXPECT_TRUE(table->arData.empty());
  ASSERT_TRUE(table->lbError());
  // The label counts as shown while it sits in the table view. The pointers are compared raw
  // because one is to a view and the other to a table view.
  EXPECT_EQ(table->lbError()->superview().get(), table->tableView().get());
  EXPECT_NE(table->lbError()->text().find("router"), std::string::npos);
  // An ordinary query, not a refresh. Its good answer lists the day again and takes the label out
  // of the table; the label object stays, so the superview is what tells the two states apart.
  log->queryEventLogDataIsRefresh(false);
  ASSERT_TRUE(answeredDays(*table, 1));
  EXPECT_FALSE(table->lbError()->superview());
}

// ---- event list ----

class EventListTest : public RecordingTabs {
 protected:
  // n events a minute apart, the newest at 11:00 today.
  void events(int n) {
    // Kinds take turns, 256 for even i and 512 for odd. With n = 45 the oldest event is at 10:16,
    // well inside the segment; above 121 the events would reach back past its start at 09:00.
    for (int i = 0; i < n; ++i) {
      const double t = localTime(2024, 6, 12, 11, 0, 0) - 60.0 * i;
      cloud.addEvent(kCam, {i % 2 ? 512 : 256, ms(t)});
    }
    cloud.addSegment(kCam, {ms(localTime(2024, 6, 12, 9, 0, 0)), ms(localTime(2024, 6, 12, 11, 30, 0))});
  }
  // The table is fetched once the page is up. The cast gives null if the page holds another kind
  // of table, which is why a test checks noted before it reads asked.
  std::shared_ptr<NotedListPage> showList() {
    auto page = std::make_shared<NotedListPage>();
    page->set_seletedDeviceNo(kCam);
    page->setBtnHeight(35);
    page->setRecordingType(0);
    showInWindow(page);
    noted = std::dynamic_pointer_cast<NotedEventList>(page->eventListTableVC());
    return page;
  }
  // The hub's range answer reaches the list as the tab bar passes it on.
  void range(EventListViewController& page) {
    // openRange brings the answer to screen, not to this page, so it is passed on by hand. The
    // settle that follows gives the first page of events time to arrive.
    openRange();
    page.onRecordingDidReceiveData(screen->answers.back());
    settle();
  }
  std::shared_ptr<NotedEventList> noted;
};

// One event short of a full page of thirty, the largest short page: the list can tell that nothing
// older is left and offers no further loading.
TEST_F(EventListTest, TwentyNineEventsShowNoFooter) {
  events(29);
  auto page = showList();
  range(*page);
  auto table = page->eventListTableVC();
  EXPECT_EQ(table->arData.size(), 29u);
  EXPECT_FALSE(table->isFooterShow);
  EXPECT_TRUE(table->footerView()->isHidden());
}

// Forty-five events make one full page of thirty and a short one of fifteen, so the test sees the
// footer come with the first and go with the second.
TEST_F(EventListTest, ThirtyShowTheFooterAndAPullAsksBeforeTheThirtiethUntilAShortPage) {
  events(45);
  auto page = showList();
  range(*page);
  auto table = page->eventListTableVC();
  ASSERT_EQ(table->arData.size(), 30u);
  EXPECT_TRUE(table->isFooterShow);
  EXPECT_FALSE(table->footerView()->isHidden());
  const int64_t thirtieth = std::stoll(table->arData.back().timestamp);
  // Pulling up past the end loads the next page, ending 1 ms before the 30th.
  auto tv = table->tableView();
  // Starts from the top, so that the length of the drag can be worked out from the content alone.
  tv->setContentOffset({0, 0});
  // Drags 200 points past the end. For content 3000 high in a view of 500 the end lies at 2500 and
  // the drag is 2700 upwards.
  drive().drag(tv, {0, -(tv->contentSize().height - tv->bounds().height() + 200)});
  // Read before the loop turns again: the pull has set the flag while the answer is still to come.
  EXPECT_TRUE(table->isLoading());
  settle(0.1);
  ASSERT_EQ(table->arData.size(), 45u);
  // The events lie a minute apart, so a first new row exactly 60000 ms older than the thirtieth
  // shows that none was lost or repeated where the pages meet.
  EXPECT_EQ(std::stoll(table->arData[30].timestamp), thirtieth - 60000);
  ASSERT_TRUE(noted);
  ASSERT_GE(noted->asked.size(), 2u);
  // Timestamps are in milliseconds and pages are asked for in seconds. The thirtieth event is at
  // 10:31:00, so the next page ends at 10:30:59.999 and does not bring that event again.
  EXPECT_DOUBLE_EQ(noted->asked[noted->asked.size() - 1], (thirtieth - 1) / 1000.0);
  // The last page was short: the strip goes and a pull asks nothing more.
  EXPECT_FALSE(table->isFooterShow);
  EXPECT_TRUE(table->footerView()->isHidden());
  settle(0.5);
  // Counted after the first pull has come to rest, so a further entry could come from the second
  // drag alone.
  const size_t pagesAsked = noted->asked.size();
  // Longer than the whole content, so it runs past the end from whatever offset the list has now.
  drive().drag(tv, {0, -(tv->contentSize().height + 400)});
  settle(0.2);
  EXPECT_EQ(noted->asked.size(), pagesAsked);
  EXPECT_EQ(table->arData.size(), 45u);
  EXPECT_FALSE(table->isLoading());
}

TEST_F(EventListTest, RowsShowTitlesByKindTheMomentAndTheSnapshotOfTheMoment) {
  events(2);
  // At 11:10 this is newer than the two events at 11:00 and 10:59, so the rows run line crossing,
  // motion, sound.
  cloud.addEvent(kCam, {1542, ms(localTime(2024, 6, 12, 11, 10, 0)), "line", "Line crossing", "3"});
  auto page = showList();
  range(*page);
  auto table = page->eventListTableVC();
  auto tv = table->tableView();
  ASSERT_EQ(table->arData.size(), 3u);
  // The cells are asked of the table controller and not of the view, so each is built whether or
  // not its row is on screen.
  auto cell0 = std::dynamic_pointer_cast<NotificationTableViewCell>(table->cellForRowAtIndexPath(*tv, IndexPath::forRow(0, 0)));
  auto cell1 = std::dynamic_pointer_cast<NotificationTableViewCell>(table->cellForRowAtIndexPath(*tv, IndexPath::forRow(1, 0)));
  auto cell2 = std::dynamic_pointer_cast<NotificationTableViewCell>(table->cellForRowAtIndexPath(*tv, IndexPath::forRow(2, 0)));
  ASSERT_TRUE(cell0 && cell1 && cell2);
  EXPECT_EQ(cell0->lblTitle->text(), "Line crossing");
  EXPECT_EQ(cell1->lblTitle->text(), platform::localizedString("IPCAMSETVC_TITLE_ROW_MD"));
  EXPECT_EQ(cell2->lblTitle->text(), platform::localizedString("IPCAMSETVC_TITLE_ROW_SD"));
  EXPECT_EQ(cell0->lblSubTitle->text(), "Jun 12 2024 11:10:00");
  ASSERT_TRUE(cell0->_ivPlayButton);
  EXPECT_FALSE(cell0->_ivPlayButton->isHidden());
  // The thumbnail is the cloud's snapshot at the event's moment.
  EXPECT_NE(cell0->image->urlStr().find("/me/nvr/info/snapshot?tessara_id=TC000007"), std::string::npos)
      << cell0->image->urlStr();
  // Lets the thumbnail request finish before the test ends and its window is taken down.
  ASSERT_TRUE(waitFor([&] { return !cell0->image->isLoading(); }));
}

TEST_F(EventListTest, AnEventPlaysItsClipFullScreenOnAPhone) {
  events(3);
  auto page = showList();
  range(*page);
  auto tv = page->eventListTableVC()->tableView();
  drive().selectRow(tv, IndexPath::forRow(0, 0));
  // Selecting the row does not give a player at once; the page gets one later, so the loop has to
  // turn until it is there.
  ASSERT_TRUE(waitFor([&] { return page->clipPlayer() != nullptr; }));
  settle(1);
  EXPECT_EQ(nav->presentedViewController(), page->clipPlayer());
  // The address names an m3u8 playlist, so the clip is played as an HLS stream.
  EXPECT_NE(page->clipPlayer()->moviePlayer()->contentURL().find("video.m3u8"), std::string::npos);
}

// ---- tab bar and picker ----

class TabBarTest : public RecordingTabs {
 protected:
  // Type and recover flag are set before the page is shown, because showing it already starts the
  // timeline: the tests find one start straight after this call.
  std::shared_ptr<DuduvEDITabBarController> showTabs(uint64_t type = 0, bool recover = false) {
    auto tabs = std::dynamic_pointer_cast<DuduvEDITabBarController>(HubPages::make("DuduvEDITabBarController"));
    EXPECT_TRUE(tabs);
    tabs->setRecordingType(type);
    tabs->setIsRecover(recover);
    showInWindow(tabs);
    return tabs;
  }
  // Takes the first label among the item's direct subviews, and gives an empty text if there is
  // none.
  std::string itemText(const tessaraTabBarItem& item) {
    for (const auto& v : item.subviews())
      if (auto l = std::dynamic_pointer_cast<Label>(v)) return l->text();
    return "";
  }
  // The rows of the picker's list as they read.
  std::vector<std::string> pickerRows(DevPopupListCtrler& picker) {
    std::vector<std::string> out;
    auto tv = picker.deviceListTable;
    // Goes through the picker's data source and not the visible cells, so the rows can be read
    // while the list is folded up.
    for (int64_t r = 0; r < picker.numberOfRowsInSection(*tv, 0); ++r)
      out.push_back(std::dynamic_pointer_cast<DeviceCell>(picker.cellForRowAtIndexPath(*tv, IndexPath::forRow(r, 0)))
                        ->labDevName->text());
    return out;
  }
  // Reads the alert kept by the shared myUIString object, and gives false while there is none.
  bool alertShows(const std::string& title, const std::string& message) {
    auto alert = myUIString::sharedInstance()->errorAlert();
    return alert && alert->title() == title && alert->message() == message;
  }
};

TEST_F(TabBarTest, ItemsPickerAndTheRangeReachThePagesOnAPhone) {
  recordDays();
  auto tabs = showTabs();
  auto picker = tabs->picker();
  ASSERT_TRUE(picker);
  // Items: three thirds of the bar with their tags and titles, the timeline selected.
  ASSERT_TRUE(tabs->tabBarItemTimeline() && tabs->tabBarItemEventLog() && tabs->tabBarItemSetting());
  // The tags are the values selectedIndex takes when an item is tapped. They skip 1, so a tag is
  // not the item's place in the bar: the event log is second and has tag 2.
  EXPECT_EQ(tabs->tabBarItemTimeline()->tag(), 0);
  EXPECT_EQ(tabs->tabBarItemEventLog()->tag(), 2);
  EXPECT_EQ(tabs->tabBarItemSetting()->tag(), 3);
  EXPECT_EQ(itemText(*tabs->tabBarItemTimeline()), "Timeline");
  EXPECT_EQ(itemText(*tabs->tabBarItemEventLog()), "Events");
  EXPECT_EQ(tabs->tabBarItemTimeline()->tessaraTabBarItemControlState(), 1);
  EXPECT_EQ(tabs->tabBarItemEventLog()->tessaraTabBarItemControlState(), 0);
  // The second of three equal items starts one third along the bar, whatever its width.
  EXPECT_DOUBLE_EQ(tabs->tabBarItemEventLog()->frame().x(), tabs->tabBar()->frame().width() / 3);
  EXPECT_EQ(tabs->title(), "Cloud NVR");
  EXPECT_TRUE(tabs->refreshButton());
  // The picker: the first available camera selected, the offline one marked.
  const auto rows = pickerRows(*picker);
  ASSERT_FALSE(rows.empty());
  auto selected = picker->getSelectedDevice();
  ASSERT_TRUE(selected);
  // Walks the list up to the selected camera. If each one before it is unavailable, the selected
  // one is the first that could be chosen.
  for (const auto& d : picker->deviceList()) {
    if (d == selected) break;
    EXPECT_FALSE(hub->isDeviceAvailableForShowingRecordingData(0, d->streamerTessaraNumber)) << d->name;
  }
  EXPECT_NE(std::find(rows.begin(), rows.end(), "dev TC000008(offline)"), rows.end());
  EXPECT_EQ(picker->chooseDeviceBtn->titleForState(StateNormal).value_or(""), selected->name);
  // Folded up, the picker is a strip 35 high across the top; opening the list makes it taller.
  EXPECT_EQ(picker->view()->frame(), (Rect{0, 0, tabs->view()->bounds().width(), 35}));
  // One timeline start; its range reaches both pages.
  EXPECT_EQ(tabs->timelineStarts(), 1);
  // The log's timestamp is above 0 once the range answer has reached it, so this wait shows that
  // the answer gets past the timeline page.
  ASSERT_TRUE(waitFor([&] { return tabs->eventLogVC()->getSelectedTimestamp() > 0; }));
  EXPECT_EQ(tabs->eventLogVC()->getPlanType(), picker->getDevicePlanType(selected->streamerTessaraNumber));
}

TEST_F(TabBarTest, SettingsTabHidesPickerAndRefreshUntilTheNextTabWhichRestartsTheTimelineOnceAfterAFunction) {
  auto tabs = showTabs();
  auto picker = tabs->picker();
  auto d = drive();
  ASSERT_TRUE(d.tap(tabs->tabBarItemSetting())) << d.lastError();
  settle(1);
  EXPECT_EQ(tabs->selectedIndex(), 3);
  EXPECT_TRUE(picker->view()->isHidden());
  EXPECT_FALSE(tabs->navigationItem().rightBarButtonItem());
  EXPECT_EQ(tabs->tabBarItemSetting()->tessaraTabBarItemControlState(), 1);
  // Taken before a function is chosen, so starts + 1 after the event tab is the one restart this
  // choice causes. The timeline tab after it has to leave the count alone, which shows that the
  // restart is not repeated.
  const int starts = tabs->timelineStarts();
  tabs->didSelectFunction("event_trigger");
  ASSERT_TRUE(d.tap(tabs->tabBarItemEventLog())) << d.lastError();
  settle(1);
  EXPECT_EQ(tabs->selectedIndex(), 2);
  EXPECT_FALSE(picker->view()->isHidden());
  EXPECT_TRUE(tabs->navigationItem().rightBarButtonItem());
  EXPECT_EQ(tabs->timelineStarts(), starts + 1);
  ASSERT_TRUE(d.tap(tabs->tabBarItemTimeline())) << d.lastError();
  settle(1);
  EXPECT_EQ(tabs->timelineStarts(), starts + 1);
  // The settings page holds its tab bar weakly.
  auto settings = tabs->settingListVC();
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->delegate().lock(), std::dynamic_pointer_cast<RecordingSettingViewDelegate>(tabs));
  EXPECT_EQ(settings->recordingType(), 0u);
}

TEST_F(TabBarTest, PickerKeepsTheSelectionOnAnOfflineCameraAndRestartsOnlyForAnother) {
  auto tabs = showTabs();
  auto picker = tabs->picker();
  auto selected = picker->getSelectedDevice();
  ASSERT_TRUE(selected);
  // The base for the rest of the test: reopening the list and the offline camera must leave it as
  // it is, a different available camera adds one.
  const int starts = tabs->timelineStarts();
  // Down and up again on the same camera: the pages get it again, no restart.
  picker->deviceListTableDisplayAction();
  EXPECT_TRUE(picker->devListTableisShow());
  EXPECT_GT(picker->view()->frame().height(), 35);
  picker->deviceListTableDisplayAction();
  EXPECT_EQ(tabs->timelineStarts(), starts);
  EXPECT_EQ(picker->view()->frame().height(), 35);
  // An offline camera: the alert, the selection stays.
  picker->deviceListTableDisplayAction();
  const auto& list = picker->deviceList();
  // Looks the offline camera up by its number, since its place in the list depends on the
  // account's devices.
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i]->streamerTessaraNumber != "TC000008") continue;
    picker->didSelectRowAtIndexPath(*picker->deviceListTable, IndexPath::forRow(int64_t(i), 0));
  }
  EXPECT_TRUE(alertShows("Alert", "This camera is offline."));
  EXPECT_EQ(picker->getSelectedDevice(), selected);
  // The list stays open after the alert, so another camera can be chosen right away.
  EXPECT_TRUE(picker->devListTableisShow());
  // Another available camera restarts the timeline, and a plan of 2 makes clips playable.
  for (size_t i = 0; i < list.size(); ++i) {
    // Passes over the camera already selected, which would cause no restart, and those that would
    // end in the alert.
    if (list[i] == selected || !hub->isDeviceAvailableForShowingRecordingData(0, list[i]->streamerTessaraNumber))
      continue;
    // Changed before the row is chosen, because the log takes its plan from the camera at the
    // restart.
    std::dynamic_pointer_cast<DuduvEDICam>(list[i])->planType = 2;
    picker->didSelectRowAtIndexPath(*picker->deviceListTable, IndexPath::forRow(int64_t(i), 0));
    EXPECT_FALSE(picker->devListTableisShow());
    EXPECT_EQ(tabs->timelineStarts(), starts + 1);
    EXPECT_EQ(tabs->eventLogVC()->getPlanType(), 2);
    return;
  }
  // Reached when the loop found no second available camera. The checks above have run by then, and
  // the skip marks that the restart was not tried.
  GTEST_SKIP() << "the account has one available cloud camera";
}

TEST_F(TabBarTest, PlanTypesAndTheLocalServiceGiveTheirPlans) {
  auto tabs = showTabs();
  auto picker = tabs->picker();
  // 999 is the answer where no plan is found: here for a number that is not in the list, below for
  // the selected camera once the recording type is 1.
  EXPECT_EQ(picker->getDevicePlanType("no such camera"), 999);
  picker->setRecordingType(1);
  EXPECT_EQ(picker->getDevicePlanType(picker->getSelectedDeviceNo()), 999);
}

TEST_F(TabBarTest, WithoutASelectableCameraNothingStarts) {
  // The list has to be replaced before the tabs are shown. Its one camera has the feature and the
  // service but is offline, so the picker finds nothing to select.
  setList({cloudDevice("TC000008", "CAMERA",
                       {{"device_feature", Value::array({"CNVR"})},
                        {"feature", Value::array({"CNVR"})},
                        {"online", "0"},
                        {"cnvr_service", {{"cnvr_state", 1}}}})});
  auto tabs = showTabs();
  EXPECT_EQ(tabs->picker()->getSelectedDeviceNo(), "");
  EXPECT_EQ(tabs->timelineStarts(), 0);
  // Gives a late request a second to turn up before the cloud is checked for having had none.
  settle(1);
  EXPECT_TRUE(cloud.windows().empty());
}

TEST_F(TabBarTest, RetrieveOnAPhoneHidesTheBarPopsOnBackAndAnEmptyListSaysSo) {
  // An empty page underneath, so that going back has something to pop to; with the tabs as root
  // the pop could not be seen.
  auto root = std::make_shared<ViewController>();
  showInWindow(root);
  auto tabs = std::dynamic_pointer_cast<DuduvEDITabBarController>(HubPages::make("DuduvEDITabBarController"));
  tabs->setRecordingType(1);
  tabs->setIsRecover(true);
  nav->pushViewController(tabs, false);
  settle(1);
  EXPECT_TRUE(tabs->isTabBarHidden());
  // An empty list of unbound cameras: the titled empty-retrieve alert, the list left as it was.
  const auto before = tabs->picker()->deviceList();
  tabs->picker()->onRecordingDidReceiveData(
      {263, std::any(std::vector<std::shared_ptr<LocalRecordingDevObject>>{}), "", 1});
  EXPECT_TRUE(alertShows(platform::localizedString("failed_title"), platform::localizedString("no_retrieve_videos")));
  // The tag tells this alert from others that share the same title.
  EXPECT_EQ(myUIString::sharedInstance()->errorAlert()->tag(), 2305);
  // Compares the shared pointers, so the list must hold the very same camera objects in the same
  // order, not equal copies.
  EXPECT_EQ(tabs->picker()->deviceList(), before);
  tabs->onClickBackButton();
  settle(1);
  EXPECT_EQ(nav->topViewController(), root);
}

TEST_F(TabBarTest, AnEventChosenInTheLogOpensTheTimelineAtItsSecond) {
  recordDays();
  // The tab bar's camera records too, its newest event on a whole second as the cloud writes them.
  cloud.addSegment(lrtest::kCam1, {ms(localTime(2024, 6, 12, 10, 0, 0)), ms(localTime(2024, 6, 12, 11, 30, 0))});
  cloud.addEvent(lrtest::kCam1, {256, ms(localTime(2024, 6, 12, 10, 5, 0))});
  cloud.addEvent(lrtest::kCam1, {512, ms(localTime(2024, 6, 12, 10, 36, 0)), "sound", "Sound"});
  auto tabs = showTabs();
  // The events above were added for this camera. With another one selected the log would stay
  // without them and the wait below would fail.
  ASSERT_EQ(tabs->picker()->getSelectedDeviceNo(), lrtest::kCam1);
  ASSERT_TRUE(drive().tap(tabs->tabBarItemEventLog()));
  settle(1);
  auto log = tabs->eventLogVC()->eventLogTableVC();
  ASSERT_TRUE(waitFor([&] { return !log->arData.empty() && !log->arData[0].events.empty(); }));
  EXPECT_EQ(tabs->eventLogVC()->getDelegate(), std::dynamic_pointer_cast<EventLogViewDelegate>(tabs));
  const double at = localTime(2024, 6, 12, 10, 36, 0);
  // Checks the conversion from the event to seconds on its own first, so a wrong moment in the
  // timeline later is not put down to the strip.
  ASSERT_EQ(TessaraGlobalHandler::recordingMoment(log->arData[0].events.front(), 0), at);
  ASSERT_TRUE(drive().selectRow(log->tableView(), IndexPath::forRow(0, 0)));
  EXPECT_EQ(tabs->selectedIndex(), 0);
  auto page = tabs->timelineVC();
  auto strip = page->timeline()->_timeline;
  EXPECT_EQ(strip->getIntervalType(), 3u);
  // Once the second rows around it came and the scroll onto them ended, the pointer rests on the
  // event's own row and mark: the event's second, not the one before it.
  auto rowsHold = [&](double moment) {
    // A row takes in its start but not its end. At 10:36:00 the row that ends there does not count
    // and the one that starts there does, so a moment on a border belongs to one row.
    for (const auto& r : strip->timelineDataSource())
      if (platform::doubleValue(r["TimeLineStartTime"]) <= moment &&
          moment < platform::doubleValue(r["TimeLineEndTime"]))
        return true;
    return false;
  };
  // Data alone is not enough: older rows may still be loaded, so the wait goes on until a row
  // covers the event's moment.
  ASSERT_TRUE(waitFor([&] { return page->hasTimelineData() && rowsHold(at); }));
  settle(1);
  EXPECT_EQ(strip->getPointedTimeInterval(), at);
  EXPECT_EQ(strip->timeLineEventTime(), at);
  // The pointer stands still while the strip scrolls under it, so its place in the content is the
  // scroll offset plus its own offset: 1000 scrolled and 200 down the view give 1200.
  auto under = strip->indexPathForRowAtPoint({0, strip->contentOffset().y + strip->snappingPointOffset()});
  ASSERT_TRUE(under);
  EXPECT_EQ(platform::doubleValue(strip->timelineDataSource()[size_t(under->row)]["TimeLineStartTime"]), at);
  // The preview asked is the event's, and stays so.
  EXPECT_EQ(page->timeline()->eventTimestamp(), at);
}

TEST_F(TabBarTest, TabletShowsTheToolbarInsteadOfTheBar) {
  // Idiom and size are set before the page is made, since the window is sized by them and the page
  // picks its bar or toolbar from them.
  Application::shared().setIdiom(UserInterfaceIdiom::Pad);
  Application::shared().setScreenSize({1024, 768});
  auto tabs = showTabs();
  EXPECT_TRUE(tabs->isTabBarHidden());
  ASSERT_TRUE(tabs->tabletToolbar());
  EXPECT_EQ(tabs->tabletToolbar()->frame().width(), 290);
  EXPECT_EQ(tabs->tabletToolbar()->frame().height(), 44);
  ASSERT_EQ(tabs->tabletToolbar()->items().size(), 4u);
  auto event = std::dynamic_pointer_cast<Button>(tabs->tabletToolbar()->items()[1]->customView());
  ASSERT_TRUE(event);
  // The same tag as the phone's event item, so both lead to the same index.
  EXPECT_EQ(event->tag(), 2);
  // Sends the touch event to the button itself, so the test does not depend on where the toolbar
  // is placed.
  event->sendActionsForControlEvents(TouchUpInside);
  settle(1);
  EXPECT_EQ(tabs->selectedIndex(), 2);
  // The picker's list takes the middle half on a tablet.
  tabs->picker()->deviceListTableDisplayAction();
  settle(0.5);
  const double w = tabs->picker()->getViewCtrlerFrame().width();
  // The list starts a quarter in and is half as wide as the page: for 1024 that is x 256 and width
  // 512.
  EXPECT_DOUBLE_EQ(tabs->picker()->deviceListTable->frame().x(), w / 4);
  EXPECT_DOUBLE_EQ(tabs->picker()->deviceListTable->frame().width(), w / 2);
}

// After a clip a person goes on to the event tab and finds the log's days, however the clip went:
// a phone's full-screen player left by its Done or closed at the clip's end; a tablet's player,
// inside the timeline page, left playing (it ends behind the log) or gone at the clip's end.
TEST_F(TabBarTest, TheEventTabAfterAClipListsTheDays) {
  recordDays();
  cloud.addSegment(lrtest::kCam1, {ms(localTime(2024, 6, 12, 10, 0, 0)), ms(localTime(2024, 6, 12, 11, 30, 0))});
  cloud.addEvent(lrtest::kCam1, {256, ms(localTime(2024, 6, 12, 10, 5, 0))});
  cloud.addEvent(lrtest::kCam1, {512, ms(localTime(2024, 6, 12, 10, 36, 0)), "sound", "Sound"});
  // Each turn gives the loop 5 ms and the virtual clock 0.05 s, so 400 turns cover 20 s of the
  // clip. The answer is false if it is still playing then; a failed clip ends the wait too.
  auto playToEnd = [](MoviePlayerController& movie) {
    for (int i = 0; i < 400; ++i) {
      const auto s = movie.playbackState();
      if (s == MoviePlaybackState::Ended || s == MoviePlaybackState::Failed) return true;
      platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(5));
      platform::RunLoop::main().advanceSeconds(0.05);
    }
    return false;
  };
  struct Case {
    bool tablet, endedFirst;
  };
  for (const Case c : {Case{false, false}, Case{false, true}, Case{true, false}, Case{true, true}}) {
    SCOPED_TRACE(std::string(c.tablet ? "tablet" : "phone") +
                 (c.endedFirst ? ", after the clip's end" : ", before it"));
    // Set on each pass for both kinds, because the application object is shared and keeps what the
    // pass before left in it.
    Application::shared().setIdiom(c.tablet ? UserInterfaceIdiom::Pad : UserInterfaceIdiom::Phone);
    Application::shared().setScreenSize(c.tablet ? Size{1024, 768} : Size{320, 568});
    // Showing new tabs replaces the fixture's window and stack, so each case starts with a page of
    // its own.
    auto tabs = showTabs();
    ASSERT_EQ(tabs->picker()->getSelectedDeviceNo(), lrtest::kCam1);
    auto page = tabs->timelineVC();
    ASSERT_TRUE(waitFor([&] { return page->hasTimelineData(); }));
    auto d = drive();
    std::shared_ptr<View> preview;
    ASSERT_TRUE(waitFor([&] {
      // The preview may be there before it can be tapped. Waiting until it is visible and takes
      // touches keeps the tap from going nowhere.
      preview = d.findByTestId("timeline-preview");
      return preview && !preview->isHidden() && preview->isUserInteractionEnabled();
    }));
    ASSERT_TRUE(d.tap(preview)) << d.lastError();
    ASSERT_TRUE(waitFor([&] { return page->clipPlayer() != nullptr; }));
    auto player = page->clipPlayer();
    auto movie = player->moviePlayer();
    // On a tablet the clock is not advanced here, so the clip does not run on before the case
    // decides how it ends.
    settle(c.tablet ? 0 : 1);  // a phone's player plays once presented
    ASSERT_TRUE(waitFor([&] { return movie->framesShown() > 0; })) << movie->errorDescription();
    if (c.tablet)
      EXPECT_EQ(movie->view()->superview(), page->view());
    else
      EXPECT_EQ(nav->presentedViewController(), player);
    // Three ways out: the clip runs to its end on either device, the phone's player is closed by
    // its button, or the tablet's player is left as it is and goes on playing.
    if (c.endedFirst) {
      ASSERT_TRUE(playToEnd(*movie));
    } else if (!c.tablet) {
      auto done = d.findByText(platform::localizedString("UI_BTN_DONE"), player->view());
      ASSERT_TRUE(done);
      ASSERT_TRUE(d.tap(done)) << d.lastError();
    }
    // The phone needs a second for the dismissal. On a tablet the clock stays put, because a clip
    // that ended now would already be gone in the case that wants it playing.
    settle(c.tablet ? 0 : 1);
    if (c.tablet)
      EXPECT_EQ(movie->view()->superview() == nullptr, c.endedFirst);
    else
      EXPECT_FALSE(nav->presentedViewController());
    // Held as a plain view, since the phone gives a tab bar item and the tablet a button from the
    // toolbar.
    std::shared_ptr<View> tab = tabs->tabBarItemEventLog();
    if (c.tablet)
      tab = d.find(
          [](const View& v) {
            // The tag alone could match another view, so the search also asks for a button.
            return v.tag() == DuduvEDITabBarController::kEventLog && dynamic_cast<const Button*>(&v);
          },
          tabs->tabletToolbar());
    ASSERT_TRUE(tab);
    ASSERT_TRUE(d.tap(tab)) << d.lastError();
    EXPECT_EQ(tabs->selectedIndex(), DuduvEDITabBarController::kEventLog);
    auto log = tabs->eventLogVC()->eventLogTableVC();
    ASSERT_TRUE(waitFor([&] { return !log->arData.empty() && !log->arData[0].events.empty(); }));
    // The selected camera has two events today; the three that recordDays added today belong to
    // the other camera and must not show.
    EXPECT_EQ(log->arData[0].events.size(), 2u);
    if (c.tablet && !c.endedFirst) {
      // The clip ends behind the log, which keeps its days.
      ASSERT_TRUE(playToEnd(*movie));
      // Time for the page to take the ended player's view away while the log is in front.
      settle(1);
      EXPECT_FALSE(movie->view()->superview());
      EXPECT_EQ(log->arData[0].events.size(), 2u);
    }
  }
}

TEST_F(EventListTest, OnATabletANewClipStopsAndRemovesTheOldOne) {
  Application::shared().setIdiom(UserInterfaceIdiom::Pad);
  Application::shared().setScreenSize({1024, 768});
  events(3);
  auto page = showList();
  range(*page);
  auto tv = page->eventListTableVC()->tableView();
  drive().selectRow(tv, IndexPath::forRow(0, 0));
  ASSERT_TRUE(waitFor([&] { return page->clipPlayer() != nullptr; }));
  // Holding the first player keeps it alive after the page has moved on to another, so its last
  // state can still be read.
  auto first = page->clipPlayer();
  EXPECT_EQ(first->moviePlayer()->view()->superview().get(), page->view().get());
  EXPECT_EQ(first->moviePlayer()->view()->frame(), page->playerFrame());
  drive().selectRow(tv, IndexPath::forRow(1, 0));
  // The first player is still set at this point, so the wait is for a different one and not just
  // for one that exists.
  ASSERT_TRUE(waitFor([&] { return page->clipPlayer() != first; }));
  EXPECT_FALSE(first->moviePlayer()->view()->superview());
  EXPECT_EQ(first->moviePlayer()->playbackState(), MoviePlaybackState::Stopped);
}

// ---- learn-more page ----

TEST_F(RecordingTabs, LearnMoreLoadsItsDocumentOncePerAppearance) {
  auto page = std::dynamic_pointer_cast<DuduvEDILearnMoreViewController>(HubPages::make("DuduvEDILearnMoreViewController"));
  ASSERT_TRUE(page);
  showInWindow(page);
  ASSERT_TRUE(page->webView);
  ASSERT_TRUE(page->webView->isLoading());
  EXPECT_FALSE(page->activityIndicator->isHidden());
  // The test ends the load itself, which lets it look at the page both before and after.
  page->webView->finishLoad("Cloud recording");
  EXPECT_EQ(page->webView->currentURL(), DuduvEDILearnMoreViewController::documentURL());
  EXPECT_NE(page->webView->currentURL().find("/Services/Learn_more/LearnMore_Lite_NoAvailableDevice.html"),
            std::string::npos);
  EXPECT_TRUE(page->activityIndicator->isHidden());
  // Layout passes load nothing again.
  for (int i = 0; i < 3; ++i) {
    // Asking for layout and then forcing it makes a full pass run at once.
    page->view()->setNeedsLayout();
    page->view()->layoutIfNeeded();
    // The widths 320, 321 and 322 add passes caused by a change of size to those that were asked
    // for.
    window->setFrame({0, 0, 320.0 + i, 568});
    settle();
  }
  // A second load would show up as one under way or as a step back in the history, so both are
  // checked.
  EXPECT_FALSE(page->webView->isLoading());
  EXPECT_FALSE(page->webView->canGoBack());
  // Appearing again loads once more; a failed load only hides the spinner.
  nav->pushViewController(std::make_shared<ViewController>(), false);
  settle();
  // Pushing a page over this one and popping it makes it appear again without building it anew.
  nav->popViewControllerAnimated(false);
  settle();
  EXPECT_TRUE(page->webView->isLoading());
  page->webView->failLoad(-1009);
  EXPECT_TRUE(page->activityIndicator->isHidden());
}

}  // namespace
