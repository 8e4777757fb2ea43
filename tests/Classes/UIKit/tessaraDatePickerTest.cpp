/*
 * Checks the date picker in its four forms: an alert sheet or popover alert from system version 8
 * on, an action sheet or popover controller before that. setUpScreen() fixes idiom and version and
 * then builds window, presenter and picker; the test shows the picker, sets a date on it and
 * confirms or cancels. What is reported back ends up in a Recorder, as the local midnight of the
 * chosen day. All this depends on the time zone, so the fixture sets its own and puts the old one
 * back.
 */
#include "Classes/UIKit/tessaraDatePicker.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

using namespace platform::ui;
using Clock = DatePicker::Clock;

namespace {

// Keeps every reported date in order, so a test can tell a missing report from a doubled one, and
// counts cancels separately.
struct Recorder : tessaraDatePickerDelegate {
  std::vector<double> done;
  int cancels = 0;
  void dateDoneClick(double s) override { done.push_back(s); }
  void dateCacnelClick() override { ++cancels; }
};

// Seconds since 1970 of a local wall-clock time in the fixed test zone.
double localSeconds(int y, int mo, int d, int h = 0, int mi = 0) {
  std::tm tm{};
  // std::tm counts years from 1900 and months from 0: January 2024 is year 124, month 0.
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  // -1 lets mktime work out whether summer time applies. With 0, a time on a summer day would be
  // read as winter time and come out an hour off.
  tm.tm_isdst = -1;
  return static_cast<double>(std::mktime(&tm));
}

class tessaraDatePickerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    // Copied into a string, because the pointer from getenv may no longer be valid once setenv has
    // changed the variable.
    if (tz) oldTz_ = tz;
    // Central European time with summer time, written out so no zone database is needed.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    // Makes the C library take up the new zone; not every local-time function is bound to reread
    // TZ by itself.
    tzset();
    platform::RunLoop::main().useVirtualClock(true);
    Application::shared().reset();
  }
  void TearDown() override {
    platform::RunLoop::main().runUntilIdle();
    Application::shared().reset();
    // An empty optional means that TZ was not set at all, which is not the same as set to an empty
    // string, so it is removed again.
    if (oldTz_)
      setenv("TZ", oldTz_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  // Call this before using window, presenter or picker, which are null until then. Idiom and
  // version come first because the window takes its size from the application's screen.
  void setUpScreen(UserInterfaceIdiom idiom, double version) {
    Application::shared().setIdiom(idiom);
    Application::shared().setSystemVersion(version);
    window = std::make_shared<Window>(Application::shared().screenBounds());
    presenter = std::make_shared<ViewController>();
    window->setRootViewController(presenter);
    window->makeKeyAndVisible();
    platform::RunLoop::main().runUntilIdle();
    picker = tessaraDatePicker::initWithViewController(presenter, delegate);
  }
  Clock::time_point at(int y, int mo, int d, int h, int mi) {
    return Clock::from_time_t(static_cast<std::time_t>(localSeconds(y, mo, d, h, mi)));
  }

  std::optional<std::string> oldTz_;
  std::shared_ptr<Window> window;
  std::shared_ptr<ViewController> presenter;
  std::shared_ptr<Recorder> delegate = std::make_shared<Recorder>();
  std::shared_ptr<tessaraDatePicker> picker;
};

TEST_F(tessaraDatePickerTest, DayIsLocalMidnightAlsoOnSummerTimeDays) {
  // Two of the days are not 24 hours long. On 31 March, 23:59 is only 22 h 59 min after midnight,
  // and on 27 October, 22:00 is 23 hours after it. Subtracting the clock time from the moment
  // would miss midnight by an hour there.
  struct Case {
    int y, mo, d, h, mi;
  } cases[] = {{2024, 1, 15, 13, 45}, {2024, 3, 31, 23, 59}, {2024, 10, 27, 0, 30}, {2024, 10, 27, 22, 0}};
  for (const auto& c : cases) {
    auto day = tessaraDatePicker::parseDateFormate(at(c.y, c.mo, c.d, c.h, c.mi));
    EXPECT_EQ(static_cast<double>(Clock::to_time_t(day)), localSeconds(c.y, c.mo, c.d)) << c.d << " " << c.h;
  }
  // 2024-01-15 00:00 in CET is 2024-01-14 23:00 UTC.
  EXPECT_EQ(Clock::to_time_t(tessaraDatePicker::parseDateFormate(at(2024, 1, 15, 13, 45))), 1705273200);
}

TEST_F(tessaraDatePickerTest, PhoneFromVersion8UsesAnAlertSheetAndReportsMidnight) {
  setUpScreen(UserInterfaceIdiom::Phone, 9);
  picker->setMinimumDate(at(2024, 1, 1, 0, 0));
  picker->showDatePicker();
  auto alert = std::dynamic_pointer_cast<AlertController>(presenter->presentedViewController());
  ASSERT_TRUE(alert);
  // The title is twelve line breaks: blank lines that take up room in the sheet, inside whose view
  // the picker is placed.
  EXPECT_EQ(alert->title(), std::string(12, '\n'));
  EXPECT_EQ(alert->preferredStyle(), AlertControllerStyle::ActionSheet);
  EXPECT_NE(alert->modalPresentationStyle(), ModalPresentationStyle::Popover);
  ASSERT_EQ(alert->actions().size(), 2u);
  EXPECT_EQ(alert->actions()[0]->title(), "OK");
  EXPECT_EQ(alert->actions()[1]->title(), "Cancel");
  auto dp = picker->datePicker();
  ASSERT_TRUE(dp);
  EXPECT_EQ(dp->mode(), DatePickerMode::Date);
  EXPECT_TRUE(dp->isDescendantOfView(alert->view().get()));
  EXPECT_EQ(dp->frame().y(), 30);

  // No day after today without a latest day; none before the earliest.
  dp->userSetDate(Clock::now() + std::chrono::hours(72));
  // The date set lies 72 hours ahead and must be pulled back. The clock is read again here, later
  // than the limit was set, so "not after now" holds.
  EXPECT_LE(dp->date(), Clock::now());
  dp->userSetDate(at(2023, 6, 1, 12, 0));
  // June 2023 lies before the minimum, so the picker stops at the minimum itself.
  EXPECT_EQ(dp->date(), at(2024, 1, 1, 0, 0));

  dp->userSetDate(at(2024, 2, 10, 18, 20));
  // Lets the presentation finish before an action is tapped.
  platform::RunLoop::main().runUntilIdle();
  ASSERT_TRUE(alert->tapAction(0));
  platform::RunLoop::main().runUntilIdle();
  // The time picked was 18:20, but the report is 00:00 of that day.
  EXPECT_EQ(delegate->done, std::vector<double>{localSeconds(2024, 2, 10)});
  EXPECT_FALSE(picker->datePicker());
  EXPECT_FALSE(presenter->presentedViewController());
}

TEST_F(tessaraDatePickerTest, TabletFromVersion8PointsAtTheViewCentre) {
  setUpScreen(UserInterfaceIdiom::Pad, 10);
  picker->setMaximumDate(at(2024, 5, 5, 10, 0));
  picker->showDatePicker();
  auto alert = std::dynamic_pointer_cast<AlertController>(presenter->presentedViewController());
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->modalPresentationStyle(), ModalPresentationStyle::Popover);
  const Rect b = presenter->view()->bounds();
  EXPECT_EQ(picker->popoverSourceRect(), (Rect{b.width() / 2, b.height() / 2, 1, 1}));
  EXPECT_EQ(picker->datePicker()->maximumDate(), at(2024, 5, 5, 10, 0));
  platform::RunLoop::main().runUntilIdle();
  ASSERT_TRUE(alert->tapAction(1));
  platform::RunLoop::main().runUntilIdle();
  EXPECT_TRUE(delegate->done.empty());
  // Cancelling closes the alert without a word to the delegate: neither a date nor a cancel is
  // recorded.
  EXPECT_EQ(delegate->cancels, 0);
  EXPECT_FALSE(presenter->presentedViewController());
}

TEST_F(tessaraDatePickerTest, TabletBeforeVersion8UsesAPopoverThatCancelRemoves) {
  setUpScreen(UserInterfaceIdiom::Pad, 7);
  picker->showDatePicker();
  auto popover = picker->popoverController();
  ASSERT_TRUE(popover);
  EXPECT_TRUE(popover->isPopoverVisible());
  EXPECT_EQ(popover->popoverContentSize(), (Size{320, 224}));
  EXPECT_EQ(picker->datePicker()->frame(), (Rect{0, 44, 320, 300}));
  // This is the picker's own method, not the delegate's of the same name, so the Recorder's count
  // stays 0.
  picker->dateCacnelClick();
  // The local pointer keeps the popover alive, so it can still be asked after the picker has let
  // go of it.
  EXPECT_FALSE(popover->isPopoverVisible());
  EXPECT_FALSE(picker->popoverController());
  EXPECT_FALSE(picker->datePicker());
  EXPECT_TRUE(delegate->done.empty());
  EXPECT_EQ(delegate->cancels, 0);
  // Shown again after closing: a new picker.
  picker->showDatePicker();
  ASSERT_TRUE(picker->datePicker());
  picker->dateDoneClick();
  // Only the number of reports is checked, as the date itself depends on the day the test runs.
  EXPECT_EQ(delegate->done.size(), 1u);
}

TEST_F(tessaraDatePickerTest, PhoneBeforeVersion8UsesTheActionSheetWithToolbar) {
  setUpScreen(UserInterfaceIdiom::Phone, 7);
  picker->showDatePicker();
  auto sheet = picker->actionSheet();
  ASSERT_TRUE(sheet->isVisible());
  EXPECT_EQ(sheet->bounds(), (Rect{0, 0, 320, 480}));
  EXPECT_TRUE(picker->datePicker()->isDescendantOfView(sheet.get()));
  std::shared_ptr<Toolbar> bar;
  // The toolbar is found by its type among the sheet's subviews.
  for (auto& v : sheet->subviews())
    if (auto t = std::dynamic_pointer_cast<Toolbar>(v)) bar = t;
  ASSERT_TRUE(bar);
  ASSERT_EQ(bar->items().size(), 3u);
  EXPECT_EQ(bar->items()[0]->systemItem(), BarButtonSystemItem::Done);
  EXPECT_EQ(bar->items()[2]->systemItem(), BarButtonSystemItem::Cancel);
  // A past date is used because days after today are refused when no latest day is set.
  picker->datePicker()->userSetDate(Clock::now() - std::chrono::hours(24 * 3));
  // Worked out from the date the picker really holds after the change, so the check doesn't depend
  // on a second reading of the clock.
  const double expected =
      static_cast<double>(Clock::to_time_t(tessaraDatePicker::parseDateFormate(picker->datePicker()->date())));
  bar->items()[0]->perform();
  platform::RunLoop::main().runUntilIdle();
  EXPECT_FALSE(sheet->isVisible());
  EXPECT_EQ(delegate->done, std::vector<double>{expected});
}

}  // namespace
