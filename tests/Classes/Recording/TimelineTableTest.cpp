// The timeline strip on made rows, on the virtual clock: the pointed time, the snap targets, scrolls
// to a moment, the header and footer, the reports at the end of drags, glides, animated scrolls
// and taps on marks; and the row cell's icons, halves, group flags, labels and bars.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "Classes/Recording/RecordingPages.h"
#include "Classes/Recording/TimelineTableView.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/Driver.h"

using namespace platform::ui;
using platform::Value;

namespace {

constexpr double kS = 200, kH = 90, kD = 3600;
constexpr double kT0 = 1700002800;  // 2023-11-14 23:00:00 UTC: the first row's end

Value event(uint64_t type, double time) {
  return Value{{"TimeLineEventType", type}, {"TimeLineEventTime", time}};
}
Value bar(double end, double length) {
  return Value{{"TimeLineRecordingEndTime", end}, {"TimeLineRecordingLength", length}};
}
// Row k of hour rows, newest first; times as the engine writes them (decimal text).
Value row(int k, Value events = Value::array(), Value bars = Value::array()) {
  const double end = kT0 - k * kD;
  return Value{{"TimeLineStartTime", std::to_string(static_cast<int64_t>(end - kD))},
               {"TimeLineEndTime", std::to_string(static_cast<int64_t>(end))},
               {"TimeLineEvent", std::move(events)},
               {"TimeLineRecording", std::move(bars)}};
}

struct Reports : TimelineTableViewDelegate {
  std::vector<std::string> calls;
  std::vector<double> ends;
  void timelineWillBeginScrolling(TimelineTableView&) override { calls.push_back("begin"); }
  void timelineDidScrollToTop(TimelineTableView&, double d) override {
    calls.push_back("top:" + std::to_string(static_cast<int64_t>(d)));
  }
  void timelineDidScrollToBottom(TimelineTableView&, double d) override {
    calls.push_back("bottom:" + std::to_string(static_cast<int64_t>(d)));
  }
  void timelineDidEndScrolling(TimelineTableView&, double p) override {
    calls.push_back("end");
    ends.push_back(p);
  }
  void timelineDidScrollToUpperThreshold(TimelineTableView&) override { calls.push_back("upper"); }
  void timelineDidScrollToLowerThreshold(TimelineTableView&) override { calls.push_back("lower"); }
  void timelineAppendGroupEvent(TimelineTableView&) override { calls.push_back("group"); }
  size_t count(const std::string& c) const { return static_cast<size_t>(std::count(calls.begin(), calls.end(), c)); }
};

class ZoneUTC {
 public:
  ZoneUTC() {
    if (const char* o = std::getenv("TZ")) old_ = o;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  ~ZoneUTC() {
    if (old_.empty())
      unsetenv("TZ");
    else
      setenv("TZ", old_.c_str(), 1);
    tzset();
  }

 private:
  std::string old_;
};

class TimelineTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    loop().useVirtualClock(true);
    platform::reloadLocalizedStrings();
    Application::shared().reset();
    registerRecordingPages();
    window = std::make_shared<Window>(Rect{0, 0, 320, 568});
    holder = std::make_shared<View>(Rect{0, 0, 200, 400});
    window->addSubview(holder);
    table = std::make_shared<TimelineTableView>(Rect{0, 0, 200, 400});
    holder->addSubview(table);
    table->awakeFromLayout();
    table->setSnappingPointOffset(kS);
    table->setCellHeight(kH);
    table->setTimelineDelegate(reports);
    table->setDuduvEDIEndTime(kT0);
  }
  void TearDown() override {
    table.reset();
    loop().runUntilIdle();
    Application::shared().reset();
  }
  static platform::RunLoop& loop() { return platform::RunLoop::main(); }
  // Lets glides and animations of the virtual clock end.
  static void settle() {
    loop().runUntilIdle();
    loop().advanceSeconds(1);
    loop().runUntilIdle();
  }
  void load(const std::vector<Value>& rows, bool animated = false) {
    Value a = Value::array();
    for (const auto& r : rows) a.push_back(r);
    table->setTimelineDataSource(a, animated);
    loop().runUntilIdle();
  }
  std::vector<Value> plainRows(int n) {
    std::vector<Value> rows;
    for (int k = 0; k < n; ++k) rows.push_back(row(k));
    return rows;
  }
  // Puts the pointer m points below the top edge of row k.
  void pointAt(int k, double m) { table->setContentOffset({0, table->headerHeight() + k * kH + m - kS}); }
  double pointed() {
    table->computePointedTime();
    return table->getPointedTimeInterval();
  }

  std::shared_ptr<Window> window;
  std::shared_ptr<View> holder;
  std::shared_ptr<TimelineTableView> table;
  std::shared_ptr<Reports> reports = std::make_shared<Reports>();
};

TEST_F(TimelineTableTest, WithoutRowsThePointedTimeIsTheEarliestRecordingAndNothingScrolls) {
  load({});
  EXPECT_EQ(pointed(), 0);
  table->setDuduvEDIStartTime(kT0 - 5000);
  EXPECT_EQ(pointed(), kT0 - 5000);
  const Point before = table->contentOffset();
  table->scrollToDate(kT0 - 100, false);
  table->scrollToDate(kT0 - 100, true);
  loop().runUntilIdle();
  EXPECT_EQ(table->contentOffset(), before);
  EXPECT_EQ(table->autosnapSectionIfPossible(), 0);
}

TEST_F(TimelineTableTest, PointedTimeFollowsThePositionInTheRow) {
  load(plainRows(4));
  // A quarter of the way down row 1 stands for a quarter hour before its end.
  pointAt(1, kH / 4);
  EXPECT_EQ(pointed(), kT0 - kD - kD / 4);
  EXPECT_EQ(table->timeLineEventTime(), 0);
  // At the very top edge of row 0: the timeline's initial time.
  pointAt(0, 0);
  EXPECT_EQ(pointed(), kT0);
}

TEST_F(TimelineTableTest, PointerInTheFooterGivesTheLastRowsStartEvenBeforeTheEarliestRecording) {
  load(plainRows(3));
  table->drawFooter(true);
  table->setDuduvEDIStartTime(kT0);  // later than every row's start
  pointAt(3, 10);                    // below the last row
  EXPECT_EQ(pointed(), kT0 - 3 * kD);
}

TEST_F(TimelineTableTest, PointedTimeInsideARowButBeforeTheEarliestRecordingIsRaised) {
  load(plainRows(3));
  table->setDuduvEDIStartTime(kT0 - 2 * kD + 1000);
  pointAt(1, kH * 0.9);  // stands for 6 minutes after row 1's start
  EXPECT_EQ(pointed(), kT0 - 2 * kD + 1000);
  pointAt(1, kH * 0.5);  // after the earliest recording: as it is
  EXPECT_EQ(pointed(), kT0 - kD - 1800);
}

TEST_F(TimelineTableTest, MarksUnderThePointerGiveTheEventsOwnTime) {
  const double upperEvent = kT0 - kD - 600, lowerEvent = kT0 - kD - 3000;
  load({row(0), row(1, Value::array({event(0, upperEvent), event(1, lowerEvent)})), row(2)});
  pointAt(1, 20);  // upper half
  EXPECT_EQ(pointed(), upperEvent);
  EXPECT_EQ(table->timeLineEventTime(), upperEvent);
  pointAt(1, 70);  // lower half
  EXPECT_EQ(pointed(), lowerEvent);
  EXPECT_EQ(table->timeLineEventTime(), lowerEvent);
  // Exactly at the middle neither mark counts.
  pointAt(1, kH / 2);
  EXPECT_EQ(pointed(), kT0 - kD - kD / 2);
  EXPECT_EQ(table->timeLineEventTime(), 0);
  // The same place in a row without marks gives the position's time.
  pointAt(2, 20);
  EXPECT_EQ(pointed(), kT0 - 2 * kD - 800);
  EXPECT_EQ(table->timeLineEventTime(), 0);
}

TEST_F(TimelineTableTest, PlayableBarsCountOnlyStrictlyInside) {
  // A bar from 40 to 20 minutes before row 0's end.
  load({row(0, Value::array(), Value::array({bar(kT0 - 1200, 1200)})), row(1)});
  struct Case {
    double m;
    bool playable;
    double expectEvent;
  };
  const double inside = kT0 - 1800;
  for (const Case& c :
       {Case{kH / 2, true, inside}, Case{kH / 2, false, 0}, Case{kH / 3, true, 0} /* exactly the bar's end */,
        Case{kH * 2 / 3, true, 0} /* exactly the bar's start */, Case{kH * 0.1, true, 0}}) {
    table->setTimelineClipPlayable(c.playable);
    pointAt(0, c.m);
    table->computePointedTime();
    EXPECT_EQ(table->timeLineEventTime(), c.expectEvent) << c.m << " playable " << c.playable;
  }
}

TEST_F(TimelineTableTest, SnapTargetsAreTheMarksOfTheHalfUnderThePointer) {
  load({row(0), row(1, Value::array({event(0, kT0 - kD - 600)})), row(2, Value::array({event(1, kT0 - 2 * kD - 3000)})),
        row(3), row(4), row(5), row(6)});
  // Both cells there, pointer in row 1's upper half: its upper mark a quarter down.
  pointAt(1, 30);
  EXPECT_EQ(table->autosnapSectionIfPossible(), kT0 - kD - kD / 4);
  // Row 1's lower half has no mark.
  pointAt(1, 60);
  EXPECT_EQ(table->autosnapSectionIfPossible(), 0);
  // Row 2's lower half has its mark three quarters down.
  pointAt(2, 80);
  EXPECT_EQ(table->autosnapSectionIfPossible(), kT0 - 2 * kD - 3 * kD / 4);
  // Row 2's upper half: none.
  pointAt(2, 10);
  EXPECT_EQ(table->autosnapSectionIfPossible(), 0);
}

TEST_F(TimelineTableTest, SnapWithOneCellAndAtTheBottom) {
  load({row(0), row(1, Value::array({event(1, kT0 - kD - 3000)}))});
  table->drawFooter(true);
  // Only the last row under the pointer (the next is the footer): its lower half.
  pointAt(1, 80);
  EXPECT_EQ(table->autosnapSectionIfPossible(), kT0 - kD - 3 * kD / 4);
  // Scrolled to within 1 point of the very bottom: no snap.
  table->setContentOffset({0, table->contentSize().height - table->bounds().height() - 0.5});
  EXPECT_EQ(table->autosnapSectionIfPossible(), 0);
}

TEST_F(TimelineTableTest, ScrollToADate) {
  load(plainRows(6));
  // A non-animated scroll lands on the next turn, at the exact fraction.
  table->scrollToDate(kT0 - 2 * kD - 900, false);
  const Point now = table->contentOffset();
  loop().runUntilIdle();
  EXPECT_NE(table->contentOffset(), now);
  EXPECT_EQ(pointed(), kT0 - 2 * kD - 900);
  // Second rows: an animated scroll puts the pointer three quarters down the second's row.
  table->setIntervalType(3);
  std::vector<Value> seconds;
  for (int k = 0; k < 10; ++k)
    seconds.push_back(Value{{"TimeLineStartTime", kT0 - k - 1},
                            {"TimeLineEndTime", kT0 - k},
                            {"TimeLineEvent", Value::array()},
                            {"TimeLineRecording", Value::array()}});
  load(seconds);
  // Rows are [start, end): a whole second starts its row (row 2 holds kT0 - 3) and a moment inside
  // a second lies in that second's row.
  struct Case {
    double moment;
    int row;
  };
  for (const Case& c : {Case{kT0 - 3, 2}, Case{kT0 - 3.4, 3}, Case{kT0 - 2.6, 2}, Case{kT0 - 1, 0}, Case{kT0, 0}}) {
    table->scrollToDate(c.moment, true);
    EXPECT_DOUBLE_EQ(table->contentOffset().y + kS - table->headerHeight(), c.row * kH + 0.75 * kH) << c.moment - kT0;
    settle();
  }
  table->scrollToDate(kT0 - 3, false);
  loop().runUntilIdle();
  EXPECT_DOUBLE_EQ(table->contentOffset().y + kS - table->headerHeight(), 3 * kH);
  EXPECT_EQ(pointed(), kT0 - 3);
}

// An event on a whole second, as the cloud writes them, opened in second rows: once the animated
// scroll ends the pointer rests on the event's mark and the table points at the event itself, not
// at the second before it.
TEST_F(TimelineTableTest, AnAnimatedScrollToAnEventsSecondEndsOnItsMark) {
  table->setIntervalType(3);
  const double at = kT0 - 9;
  std::vector<Value> seconds;
  for (int k = 0; k < 16; ++k) {
    const double end = kT0 - k;
    seconds.push_back(Value{{"TimeLineStartTime", std::to_string(static_cast<int64_t>(end - 1))},
                            {"TimeLineEndTime", std::to_string(static_cast<int64_t>(end))},
                            {"TimeLineEvent", end - 1 == at ? Value::array({event(1, at)}) : Value::array()},
                            {"TimeLineRecording", Value::array()}});
  }
  table->set_pointedTimeInterval(at);
  load(seconds, true);
  settle();
  EXPECT_EQ(table->getPointedTimeInterval(), at);
  EXPECT_EQ(table->timeLineEventTime(), at);
  auto under = table->indexPathForRowAtPoint({0, table->contentOffset().y + kS});
  ASSERT_TRUE(under);
  EXPECT_EQ(under->row, 8);
}

TEST_F(TimelineTableTest, HeaderLinesTheInitialTimeUpWithThePointer) {
  // The first row ends 15 minutes after the initial time: a quarter row less header.
  table->setDuduvEDIEndTime(kT0 - 900);
  load(plainRows(3));
  EXPECT_DOUBLE_EQ(table->headerHeight(), kS - kH / 4);
  table->setContentOffset({0, 0});
  EXPECT_EQ(pointed(), kT0 - 900);
  // Second rows take no part.
  table->setIntervalType(3);
  EXPECT_DOUBLE_EQ(table->headerHeight(), kS);
}

TEST_F(TimelineTableTest, FooterLetsTheLastRowReachThePointer) {
  load(plainRows(2));
  table->drawFooter(true);
  loop().runUntilIdle();
  EXPECT_DOUBLE_EQ(table->contentSize().height, kS + 2 * kH + (400 - kS + 5));
  table->drawFooter(false);
  EXPECT_DOUBLE_EQ(table->contentSize().height, kS + 2 * kH);
}

TEST_F(TimelineTableTest, EachWayAScrollEndsGivesOneEndReport) {
  load(plainRows(12));
  table->setContentOffset({0, 300});
  // A drag that comes to rest.
  ASSERT_TRUE(platform::ui::testing::Driver(window).drag(table, {0, -40}, {0, 0}));
  settle();
  EXPECT_EQ(reports->count("begin"), 1u);
  EXPECT_EQ(reports->count("end"), 1u);
  EXPECT_FALSE(table->isTimelineScrolling());
  // A drag that glides on: the report comes once the glide ends.
  reports->calls.clear();
  platform::ui::testing::Driver(window).drag(table, {0, -40}, {0, -300});
  EXPECT_EQ(reports->count("end"), 0u);
  EXPECT_TRUE(table->isTimelineScrolling());
  settle();
  EXPECT_EQ(reports->count("end"), 1u);
  EXPECT_FALSE(table->isTimelineScrolling());
  // A tap on a single mark: an animated scroll, whose end reports the event's own time.
  const double e = kT0 - 5 * kD - 700;
  load({row(0), row(1), row(2), row(3), row(4), row(5, Value::array({event(0, e)})), row(6), row(7), row(8)});
  reports->calls.clear();
  reports->ends.clear();
  auto cell = std::dynamic_pointer_cast<TimelineTableViewCell>(table->cellForRowAtIndexPath(IndexPath{0, 5}));
  ASSERT_TRUE(cell && cell->hasEvent1());
  cell->actionHandleTapOnEvent0();
  settle();
  EXPECT_EQ(reports->count("end"), 1u);
  ASSERT_EQ(reports->ends.size(), 1u);
  EXPECT_EQ(reports->ends[0], e);
  EXPECT_EQ(reports->count("group"), 0u);
}

TEST_F(TimelineTableTest, ATapOnAGroupMarkOnlyAsksToZoomIn) {
  load({row(0), row(1), row(2, Value::array({event(2, kT0 - 2 * kD - 500)})), row(3), row(4), row(5), row(6)});
  auto cell = std::dynamic_pointer_cast<TimelineTableViewCell>(table->cellForRowAtIndexPath(IndexPath{0, 2}));
  ASSERT_TRUE(cell && cell->upperEventIsGroup());
  cell->actionHandleTapOnEvent0();
  settle();
  EXPECT_EQ(reports->calls, std::vector<std::string>{"group"});
}

TEST_F(TimelineTableTest, TopBottomAndThresholdReports) {
  table->setUpperThreshold(1.0 / 3);
  table->setLowerThreshold(1.0 / 3);
  load(plainRows(20));
  auto endAt = [&](double y) {
    reports->calls.clear();
    table->setContentOffset({0, y});
    platform::ui::testing::Driver(window).drag(table, {0, 0}, {0, 0});
    settle();
    return reports->calls;
  };
  const std::string top = "top:" + std::to_string(static_cast<int64_t>(kT0));
  const std::string bottom = "bottom:" + std::to_string(static_cast<int64_t>(kT0 - 20 * kD));
  auto has = [](const std::vector<std::string>& c, const std::string& s) {
    return std::find(c.begin(), c.end(), s) != c.end();
  };
  auto c = endAt(kH / 4);  // within a quarter row of the top
  EXPECT_TRUE(has(c, top));
  EXPECT_TRUE(has(c, "upper"));
  EXPECT_FALSE(has(c, "lower"));
  c = endAt(kH / 4 + 1);
  EXPECT_FALSE(has(c, top));
  const double contentH = table->contentSize().height;
  c = endAt(contentH - 400 - kH / 4 + 1);  // within a quarter row of the bottom edge
  EXPECT_TRUE(has(c, bottom));
  EXPECT_TRUE(has(c, "lower"));
  c = endAt(contentH - 400 - kH / 4 - 3);
  EXPECT_FALSE(has(c, bottom));
  c = endAt(contentH / 2);  // between the bands
  EXPECT_FALSE(has(c, "upper"));
  EXPECT_FALSE(has(c, "lower"));
  EXPECT_TRUE(has(c, "end"));
}

// ---- the cell ----

class TimelineCellTest : public TimelineTableTest {};

TEST_F(TimelineCellTest, IconsByTypeAndHalf) {
  auto cell = TimelineTableViewCell::loadFromLayout();
  ASSERT_TRUE(cell);
  const double end = kT0, start = kT0 - kD;
  auto icons = [&](uint64_t type, double time, uint64_t interval) {
    cell = TimelineTableViewCell::loadFromLayout();
    cell->setParam(Value{{"TimeLineStartTime", start},
                         {"TimeLineEndTime", end},
                         {"TimeLineEvent", Value::array({event(type, time)})}},
                   "", kH, interval);
    auto v = std::dynamic_pointer_cast<ImageView>(cell->contentView()->viewWithTag(cell->hasEvent1() ? 1 : 2));
    return std::make_tuple(cell->hasEvent1(), cell->hasEvent2(), v && v->image() ? v->image()->name() : std::string());
  };
  EXPECT_EQ(icons(0, end - 100, 1), std::make_tuple(true, false, std::string("timeline_motion")));
  EXPECT_EQ(icons(1, end - 3000, 1), std::make_tuple(false, true, std::string("timeline_sound")));
  EXPECT_EQ(icons(2, end - 100, 2), std::make_tuple(true, false, std::string("timeline_motion_plus")));
  EXPECT_EQ(icons(3, end - 3000, 2), std::make_tuple(false, true, std::string("timeline_motion_plus")));
  // The exact middle goes to the lower half; second rows put every icon there.
  EXPECT_EQ(icons(0, end - kD / 2, 1), std::make_tuple(false, true, std::string("timeline_motion")));
  EXPECT_EQ(icons(0, end - 100, 3), std::make_tuple(false, true, std::string("timeline_motion")));
  // Another type still gets its place and a tap area, with no picture.
  EXPECT_EQ(icons(9, end - 100, 1), std::make_tuple(true, false, std::string()));
  EXPECT_FALSE(cell->event0_touch->gestureRecognizers().empty());
}

TEST_F(TimelineCellTest, AReusedCellTellsASingleEventFromAGroup) {
  load({row(0, Value::array({event(2, kT0 - 100)}))});
  auto cell = std::dynamic_pointer_cast<TimelineTableViewCell>(table->cellForRowAtIndexPath(IndexPath{0, 0}));
  ASSERT_TRUE(cell);
  EXPECT_TRUE(cell->upperEventIsGroup());
  load({row(0, Value::array({event(0, kT0 - 100)}))});
  auto reused = std::dynamic_pointer_cast<TimelineTableViewCell>(table->cellForRowAtIndexPath(IndexPath{0, 0}));
  ASSERT_EQ(reused, cell);
  EXPECT_FALSE(reused->upperEventIsGroup());
  EXPECT_FALSE(reused->lowerEventIsGroup());
  // One icon, one bar: what the previous use added is gone.
  int icons = 0, bars = 0;
  for (const auto& v : reused->contentView()->subviews()) {
    icons += v->tag() == 1 || v->tag() == 2;
    bars += v->tag() == 3;
  }
  EXPECT_EQ(icons, 1);
  EXPECT_EQ(bars, 1);
  EXPECT_EQ(reused->event0_touch->gestureRecognizers().size(), 1u);
  // A group at time 0 is no group.
  load({row(0, Value::array({event(3, 0)}))});
  EXPECT_FALSE(std::dynamic_pointer_cast<TimelineTableViewCell>(table->cellForRowAtIndexPath(IndexPath{0, 0}))
                   ->lowerEventIsGroup());
}

TEST_F(TimelineCellTest, LabelTexts) {
  ZoneUTC utc;
  auto text = [](double start, double end, uint64_t interval) {
    auto cell = TimelineTableViewCell::loadFromLayout();
    cell->setParam(Value{{"TimeLineStartTime", start}, {"TimeLineEndTime", end}}, "", kH, interval);
    return cell->timeLabel->text();
  };
  // An hour row 22:45-23:45: its full hour.
  EXPECT_EQ(text(kT0 - 900, kT0 + 2700, 1), "23:00:00");
  // Across midnight: the start's day above the time.
  const double midnight = 1700006400;  // 2023-11-15 00:00:00 UTC
  EXPECT_EQ(text(midnight - 900, midnight + 2700, 1), "Nov 14\n00:00:00");
  // Day rows: the end's date alone.
  EXPECT_EQ(text(midnight, midnight + 86400 - 1, 0), "Nov 15");
  EXPECT_TRUE(
      TimelineTableViewCell::acrossDay(Value{{"TimeLineStartTime", midnight - 1}, {"TimeLineEndTime", midnight}}));
  EXPECT_FALSE(
      TimelineTableViewCell::acrossDay(Value{{"TimeLineStartTime", midnight}, {"TimeLineEndTime", midnight + 10}}));
}

TEST_F(TimelineCellTest, BarsHangDownFromTheirEndTime) {
  RecordingClipView clip(Value::array({bar(kT0, 900), bar(kT0 - 1800, 601)}), kT0 - kD, kT0);
  const auto rects = clip.barRects(Rect{0, 0, 6, 90});
  ASSERT_EQ(rects.size(), 2u);
  // A bar that ends at the row's end starts at its top edge.
  EXPECT_DOUBLE_EQ(rects[0].y(), 0);
  EXPECT_DOUBLE_EQ(rects[0].height(), 22.5 + 0.5);  // ceil(22.5)
  EXPECT_DOUBLE_EQ(rects[1].y(), 45);
  EXPECT_DOUBLE_EQ(rects[1].height(), 16);  // ceil(15.025)
  EXPECT_DOUBLE_EQ(rects[1].width(), 6);
}

}  // namespace
