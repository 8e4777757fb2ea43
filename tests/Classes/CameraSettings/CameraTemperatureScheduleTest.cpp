// The temperature detection and range pages and the recording schedule, weekday and time pages on
// a hub without devices, phone and tablet: the sections and rows a record gives, the unit
// conversion and the picker's columns, limits outside the lists, the picker's popover or overlay,
// the day mask's summaries and taps, times as ASCII whatever the locale, the discard question from
// Back and from the panel, and a request the hub refuses. What reaches a camera is in the
// home-network tests.
#include <unicode/locid.h>

#include "Classes/CameraSettings/IPCamSetting.h"
#include "Classes/CameraSettings/IPCamSetting_ScheduleRecord.h"
#include "Classes/CameraSettings/IPCamSetting_TDRootVC.h"
#include "Classes/Core/HubFixture.h"
#include "Classes/Utility/myUIString.h"
#include "platform/ui/Application.h"
#include "platform/ui/testing/Driver.h"

namespace {

using platform::Value;
using platform::ui::IndexPath;

// The fixture builds camera records by hand, pushes pages by name onto the hub's content
// navigation controller and works them through a UI driver, so no camera connection is involved. A
// test edits through the driver or by calling the page's handler, calls settle() so the result is
// in place, and then compares the page's modified copy, its panel and the alert. Range tests need
// two pages at once: td stays underneath and receives what the range page hands over.
class TemperatureSchedulePages : public HubOnIdiom {
 protected:
  void SetUp() override {
    HubOnIdiom::SetUp();
    registerCameraSettingsPages();
    driver = std::make_unique<platform::ui::testing::Driver>(window);
  }
  // When the hub has a main root controller, pages go into the content side of its split view,
  // otherwise into the hub's main navigation controller. Asking afresh on each call lets the same
  // test body serve both layouts.
  std::shared_ptr<platform::ui::NavigationController> nav() {
    if (auto root = hub->mainRootController()) return root->splitViewController()->contentNavController();
    return hub->mainNavigationController();
  }
  // The page type must be registered under the name (SetUp does that). Arguments and record are
  // set before the push, so the page already has them when it appears. ASSERT macros need a void
  // function, so a failure is recorded with EXPECT and null is returned; callers assert on the
  // pointer before using it.
  template <class Page>
  std::shared_ptr<Page> push(const std::string& name, const IPCamSettingData& record) {
    auto page = std::dynamic_pointer_cast<Page>(HubPages::make(name));
    EXPECT_NE(page, nullptr);
    if (!page) return nullptr;
    page->setPageArguments(Value{{"infoDict", Value{{"korvono", "T1"}, {"mac", "B0:C5:54:00:00:01"}}}});
    page->setSettingData(std::make_shared<const IPCamSettingData>(record));
    nav()->pushViewController(page, false);
    settle();
    return page;
  }
  // Queued work runs first, then the run loop is moved on by one second for work that was delayed,
  // and layout comes last so that it sees the final state. Checks made before this call may still
  // see the old rows, panel or top page.
  void settle() {
    platform::RunLoop::main().runUntilIdle();
    platform::RunLoop::main().advanceSeconds(1);
    window->layoutIfNeeded();
  }
  std::string alertMessage() { return driver->hasAlert() ? driver->alertMessage() : std::string("<none>"); }
  // One flag sets the detection and both of its limits' switches, matching how the page's own
  // switch moves all three together. With a record in which they differed, switching on and off
  // again would not lead back to an unmodified page.
  static IPCamSettingData thermal(bool on, int low, int high, const std::string& unit) {
    IPCamSettingData r;
    r.thermal_isSetting = true;
    r.thermal_enable = r.thermal_HighDetect = r.thermal_LowDetect = on;
    r.thermal_LowThreshold = low;
    r.thermal_HighThreshold = high;
    r.thermal_unit = unit;
    return r;
  }
  // A range page pushed over a temperature page (its delegate).
  std::shared_ptr<IPCamSetting_TDSetRange> range(int low, int high, const std::string& unit) {
    // Kept in the fixture so that tests can look at the receiving page's record while the range
    // page is on top, and again after it is popped.
    td = push<IPCamSetting_TDRootVC>("IPCamSetting_TDRootVC", thermal(true, low, high, unit));
    if (!td) return nullptr;
    auto page = td->openRange();
    settle();
    EXPECT_EQ(nav()->topViewController(), page);
    return page;
  }
  // Continuous is derived as the opposite of scheduled, so the two never contradict each other in
  // a test record. The default day mask 62 is 2+4+8+16+32, Monday to Friday with Sunday as bit 0.
  // Passing nullopt stands for a camera that reports no mask, which is different from an empty or
  // zero mask.
  static IPCamSettingData recorder(bool supportRecord, bool supportMode, bool enable, bool scheduled,
                                   std::optional<std::string> day = std::string("62")) {
    IPCamSettingData r;
    r.recorder_isSetting = true;
    r.recorder_supportRecord = supportRecord;
    r.recorder_supportScheduleMode = supportMode;
    r.recorder_enable = enable;
    r.recorder_scheduleMode = scheduled;
    r.recorder_continuous = !scheduled;
    r.recorder_scheduleDay = day;
    r.recorder_scheduleTimeStart = "08:30:00";
    r.recorder_scheduleTimeStop = "17:45:00";
    return r;
  }
  std::unique_ptr<platform::ui::testing::Driver> driver;
  std::shared_ptr<IPCamSetting_TDRootVC> td;
};

// ---- temperature detection ----

TEST_P(TemperatureSchedulePages, TemperatureOffShowsTheSwitchAloneOnAddsTheRange) {
  auto page = push<IPCamSetting_TDRootVC>("IPCamSetting_TDRootVC", thermal(false, 10, 30, "C"));
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->sectionTitles(), std::vector<std::string>{""});
  EXPECT_EQ(page->rowKeys(0), std::vector<std::string>{IPCamSetting_TDRootVC::kRowEnable});
  EXPECT_FALSE(page->enableSwitch()->isOn());
  EXPECT_EQ(page->title(), platform::localizedString("temperature_detection_title"));
  ASSERT_TRUE(driver->toggleSwitch(page->enableSwitch())) << driver->lastError();
  settle();
  // The page gives these section titles as keys, not as translated text, so the comparison doesn't
  // depend on the language.
  EXPECT_EQ(page->sectionTitles(), (std::vector<std::string>{"", "more_settings_title"}));
  EXPECT_EQ(page->rowKeys(1), std::vector<std::string>{IPCamSetting_TDRootVC::kRowRange});
  EXPECT_EQ(page->sectionFooters()[1], "IPCAMSETTDROOTVC_TITLE_ROW_SETTINGRANGE_DETAIL");
  EXPECT_TRUE(page->modifiedData().thermal_enable);
  EXPECT_TRUE(page->modifiedData().thermal_HighDetect && page->modifiedData().thermal_LowDetect);
  EXPECT_TRUE(page->isModified());
  EXPECT_TRUE(page->controlPanel()->isShow());
  // Off again: both detections follow, the copies agree, the panel goes.
  ASSERT_TRUE(driver->toggleSwitch(page->enableSwitch()));
  settle();
  EXPECT_FALSE(page->modifiedData().thermal_HighDetect || page->modifiedData().thermal_LowDetect);
  EXPECT_FALSE(page->isModified());
  EXPECT_FALSE(page->controlPanel()->isShow());
  EXPECT_EQ(page->sectionTitles().size(), 1u);
}

// Both ways out ask the same question, but the confirmed answer differs: Back drops the edit and
// leaves, while the panel's cancel button drops the edit and stays on the page.
TEST_P(TemperatureSchedulePages, DiscardFromBackLeavesFromCancelStays) {
  for (const bool fromBack : {true, false}) {
    SCOPED_TRACE(fromBack ? "back" : "cancel");
    // Taken before the push: a page that left gives this depth again, and one that stayed gives
    // one more.
    const size_t depth = nav()->viewControllers().size();
    auto page = push<IPCamSetting_TDRootVC>("IPCamSetting_TDRootVC", thermal(false, 10, 30, "C"));
    ASSERT_NE(page, nullptr);
    page->TDEnableChange();
    settle();
    if (fromBack)
      page->onClickBackButton();
    else
      ASSERT_TRUE(driver->tap(page->controlPanel()->buttons().front())) << driver->lastError();
    settle();
    ASSERT_EQ(driver->alertTag(), RebootFormVC::kTagConfirmDiscard);
    EXPECT_EQ(driver->alertMessage(), platform::localizedString("IPCAMSETTING_MSG_CANCEL_APPLY"));
    ASSERT_TRUE(driver->answerAlert("UI_BTN_OK"));
    settle();
    // The test's own shared pointer keeps the page alive after it was popped, so its record can
    // still be read in the Back case.
    EXPECT_FALSE(page->modifiedData().thermal_enable) << "the edit is dropped";
    EXPECT_FALSE(page->controlPanel()->isShow());
    EXPECT_EQ(nav()->topViewController() == page, !fromBack);
    EXPECT_EQ(nav()->viewControllers().size(), fromBack ? depth : depth + 1);
    nav()->popToRootViewControllerAnimated(false);
    settle();
  }
}

TEST_P(TemperatureSchedulePages, RefusedRequestsAreSaidAndThePanelComesBack) {
  // The hub knows no camera "T1": both requests are refused.
  auto page = push<IPCamSetting_TDRootVC>("IPCamSetting_TDRootVC", thermal(false, 10, 30, "C"));
  ASSERT_NE(page, nullptr);
  page->TDEnableChange();
  settle();
  // The panel's last button applies and its first one cancels; the tests rely on that order
  // throughout.
  ASSERT_TRUE(driver->tap(page->controlPanel()->buttons().back())) << driver->lastError();
  settle();
  EXPECT_EQ(driver->alertTag(), RebootFormVC::kTagNotice);
  EXPECT_EQ(alertMessage(), platform::localizedString("apply_failed"));
  EXPECT_TRUE(page->controlPanel()->isShow());
  // A refused request gets no later answer that could take the progress display down, so it must
  // already be gone here.
  EXPECT_FALSE(hub->isShowProgressHUD());
  // Both refusals show the same text, so a first notice left standing would satisfy the second
  // check by itself.
  resetPresenter();
  nav()->popToRootViewControllerAnimated(false);
  settle();

  auto schedule = push<IPCamSetting_ScheduleRecord>("IPCamSetting_ScheduleRecord", recorder(true, true, true, true));
  ASSERT_NE(schedule, nullptr);
  // The record starts with recording on, so this switches it off and gives the page a difference
  // to send.
  schedule->RecordEnableChange();
  settle();
  ASSERT_TRUE(driver->tap(schedule->controlPanel()->buttons().back())) << driver->lastError();
  settle();
  EXPECT_EQ(alertMessage(), platform::localizedString("apply_failed"));
  EXPECT_TRUE(schedule->controlPanel()->isShow());
}

TEST_P(TemperatureSchedulePages, NothingChangedSendsNothing) {
  auto page = push<IPCamSetting_TDRootVC>("IPCamSetting_TDRootVC", thermal(true, 10, 30, "C"));
  ASSERT_NE(page, nullptr);
  // Called directly because an unmodified page shows no panel to tap. The hub would refuse a
  // request for this camera with an alert, as the test above shows, so the absence of an alert
  // proves that nothing was sent.
  page->onApply();
  settle();
  EXPECT_FALSE(driver->hasAlert()) << "no request, so nothing to refuse";
  EXPECT_FALSE(page->controlPanel()->isShow());
}

// ---- range ----

TEST(TemperatureRange, ConversionTable) {
  // The second field names the target unit, and the input is taken to be in the other one. Results
  // are held within 0 to 45 °C or 32 to 113 °F: -5 °C becomes 32 °F, 50 °C would be 122 °F but
  // gives 113, and 0 °F gives 0 °C. Inside the range the fraction survives: 112 °F is 80 × 5 / 9 =
  // 44.44 °C.
  struct Case {
    float in;
    const char* to;
    float out;
  };
  const Case cases[] = {{20, "F", 68},  {68, "C", 20},    {33, "F", 91.4f}, {91.4f, "C", 33}, {-5, "F", 32},
                        {50, "F", 113}, {200, "C", 45},   {0, "C", 0},      {45, "F", 113},   {32, "C", 0},
                        {113, "C", 45}, {112, "C", 44.44f}};
  for (const auto& c : cases)
    EXPECT_NEAR(IPCamSetting_TDSetRange::unitConvert(c.in, c.to), c.out, 0.01) << c.in << " to " << c.to;
  // Whole degrees from 0 to 45 make 46 entries. The Fahrenheit list ends at the same temperatures:
  // 0 × 1.8 + 32 = 32 and 45 × 1.8 + 32 = 113.
  EXPECT_EQ(IPCamSetting_TDSetRange::arrayCelsius().size(), 46u);
  EXPECT_EQ(IPCamSetting_TDSetRange::arrayFahrenheit().front(), "32");
  EXPECT_EQ(IPCamSetting_TDSetRange::arrayFahrenheit().back(), "113");
}

TEST_P(TemperatureSchedulePages, UnitSwitchesKeepTheFractionAndCapTheLowerLimit) {
  auto page = range(20, 33, "C");
  ASSERT_NE(page, nullptr);
  // The literal is split after the degree sign because a hex escape takes in every hex digit that
  // follows, and both C and F are hex digits.
  EXPECT_EQ(page->btLower()->currentTitle(), "20\xC2\xB0" "C");
  ASSERT_TRUE(driver->tap(page->btFahrenheit())) << driver->lastError();
  EXPECT_EQ(page->btLower()->currentTitle(), "68\xC2\xB0" "F");
  EXPECT_EQ(page->btUpper()->currentTitle(), "91\xC2\xB0" "F");
  // The page keeps 91.4 while the button and the record hold the whole number 91. Converting the
  // shown 91 back would give 59 × 5 / 9 = 32.8, cut to 32, so the kept fraction is what makes the
  // way back to 33 °C exact.
  EXPECT_NEAR(page->valueUpper(), 91.4f, 0.01);
  EXPECT_EQ(page->modifiedData().thermal_HighThreshold, 91);
  EXPECT_EQ(page->btFahrenheit()->backgroundColor(), platform::ui::Color::darkGray());
  ASSERT_TRUE(driver->tap(page->btCelsius()));
  EXPECT_EQ(page->btLower()->currentTitle(), "20\xC2\xB0" "C");
  EXPECT_EQ(page->btUpper()->currentTitle(), "33\xC2\xB0" "C") << "91.4 °F is 33 °C again, not 32";
  // Back without Done hands nothing over.
  page->onClickBackButton();
  settle();
  // The range page worked on its own copy: its unit was switched twice and its limits
  // recalculated, yet the temperature page's record is untouched until Done.
  EXPECT_EQ(*td->modifiedData().thermal_unit, "C");
  EXPECT_FALSE(td->isModified());

  // The last two fields are the button titles after one switch to the other unit. Titles drop the
  // fraction: 112 °F is 44.44 °C and shows 44, and 44 °C is 111.2 °F and shows 111. For 32 and 33
  // °F both results fall to 0 °C, so the upper limit moves up to 1.
  struct Cap {
    int low, high;
    const char* unit;
    const char* lowerAfter;
    const char* upperAfter;
  };
  // A lower limit at the top of its list comes back one below it; two limits that meet after a
  // switch (32 °F and 33 °F are both 0 °C) are pulled apart.
  const Cap caps[] = {{112, 113, "F", "44\xC2\xB0" "C", "45\xC2\xB0" "C"},
                      {44, 45, "C", "111\xC2\xB0" "F", "113\xC2\xB0" "F"},
                      {32, 33, "F", "0\xC2\xB0" "C", "1\xC2\xB0" "C"}};
  for (const auto& c : caps) {
    nav()->popToRootViewControllerAnimated(false);
    settle();
    auto p = range(c.low, c.high, c.unit);
    ASSERT_NE(p, nullptr);
    p->onClickUnit();
    EXPECT_EQ(p->btLower()->currentTitle(), c.lowerAfter) << c.low << c.unit;
    EXPECT_EQ(p->btUpper()->currentTitle(), c.upperAfter) << c.low << c.unit;
    p->onClickTemperatureButton();
    settle();
    ASSERT_TRUE(p->isPickerOpen());
    // The upper column begins one above the lower limit, so a row number alone says nothing about
    // the temperature. After 44 and 45 °C are switched, the lower limit is 111 °F, the column
    // holds 112 and 113, and the upper limit sits in row 1. The text of the row is therefore
    // compared, not its index.
    EXPECT_EQ(p->arrayUpper()[static_cast<size_t>(p->pickerTemperature()->selectedRowInComponent(1))],
              std::to_string(p->modifiedData().thermal_HighThreshold))
        << "the picker finds the upper limit";
    p->CancelClick();
  }
}

TEST_P(TemperatureSchedulePages, PickerColumnsAndSelection) {
  auto page = range(10, 30, "C");
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(driver->tap(page->btLower())) << driver->lastError();
  settle();
  ASSERT_TRUE(page->isPickerOpen());
  auto picker = page->pickerTemperature();
  // No last value in the lower column, no first in the upper one.
  EXPECT_EQ(page->arrayLower().size(), 45u);
  EXPECT_EQ(page->arrayLower().back(), "44");
  EXPECT_EQ(page->arrayUpper().front(), "11");
  EXPECT_EQ(page->arrayUpper().back(), "45");
  // The lower column starts at 0 °C, so row and degree are the same number here. The upper column
  // starts at 11, which puts 30 in row 19.
  EXPECT_EQ(picker->selectedRowInComponent(0), 10);
  EXPECT_EQ(page->arrayUpper()[static_cast<size_t>(picker->selectedRowInComponent(1))], "30");
  // A lower value at or above the upper one moves the upper to lower + 1.
  ASSERT_TRUE(driver->pick(picker, 30, 0));
  // Lower 30 meets upper 30, so the upper limit becomes 31 and its column is rebuilt to start
  // there, leaving the selection in row 0.
  EXPECT_EQ(page->valueUpper(), 31);
  EXPECT_EQ(page->arrayUpper().front(), "31");
  EXPECT_EQ(page->arrayUpper()[static_cast<size_t>(picker->selectedRowInComponent(1))], "31");
  ASSERT_TRUE(driver->pick(picker, 40, 0));
  EXPECT_EQ(page->valueUpper(), 41);
  // Cancel restores the record's limits.
  page->CancelClick();
  settle();
  EXPECT_FALSE(page->isPickerOpen());
  EXPECT_EQ(page->valueLower(), 10);
  EXPECT_EQ(page->valueUpper(), 30);
  // The turned wheels changed only the range page's values, so the record underneath never saw 40
  // and 41.
  EXPECT_EQ(td->modifiedData().thermal_LowThreshold, 10);
  // Done with the columns reversed (set from code, as a fast spin can leave them) swaps them.
  page->onClickTemperatureButton();
  settle();
  // The picker is fetched again after reopening, because the earlier pointer belongs to the one
  // that was cancelled.
  picker = page->pickerTemperature();
  ASSERT_TRUE(driver->pick(picker, 20, 0));  // lower 20, upper list 21…45
  picker->selectRow(0, 1, false);            // upper 21
  // Selecting a row from code does not report the selection, so the delegate call is made by hand
  // to let the page take over the upper value.
  page->didSelectRow(*picker, 0, 1);
  ASSERT_TRUE(driver->pick(picker, 25, 0));  // lower 25 moves the upper to 26
  EXPECT_EQ(page->valueUpper(), 26);
  ASSERT_TRUE(driver->tapBarButton(page->doneItem())) << driver->lastError();
  settle();
  EXPECT_FALSE(page->isPickerOpen());
  EXPECT_EQ(page->btLower()->currentTitle(), "25\xC2\xB0" "C");
  EXPECT_EQ(page->btUpper()->currentTitle(), "26\xC2\xB0" "C");
  // Done hands the limits over while the range page is still on top; the pop below is needed only
  // to bring the temperature page and its panel back into view.
  EXPECT_EQ(td->modifiedData().thermal_LowThreshold, 25);
  EXPECT_EQ(td->modifiedData().thermal_HighThreshold, 26);
  nav()->popViewControllerAnimated(false);
  settle();
  EXPECT_TRUE(td->isModified()) << "the temperature page shows the panel for the new limits";
  EXPECT_TRUE(td->controlPanel()->isShow());
}

TEST_P(TemperatureSchedulePages, DoneSwapsReversedLimits) {
  auto page = range(10, 30, "C");
  ASSERT_NE(page, nullptr);
  page->onClickTemperatureButton();
  settle();
  auto picker = page->pickerTemperature();
  ASSERT_TRUE(picker);
  // The lower wheel turned past the upper one without its did-select (a wheel still spinning when
  // Done is tapped): Done reads 35 and 30 and hands them back in order.
  picker->selectRow(35, 0, false);
  // Confirms the setup: without the did-select the upper column was not rebuilt, so it still runs
  // from 11 and shows 30 beside a lower wheel at 35.
  ASSERT_EQ(page->arrayUpper()[static_cast<size_t>(picker->selectedRowInComponent(1))], "30");
  ASSERT_TRUE(driver->tapBarButton(page->doneItem())) << driver->lastError();
  settle();
  EXPECT_EQ(td->modifiedData().thermal_LowThreshold, 30);
  EXPECT_EQ(td->modifiedData().thermal_HighThreshold, 35);
  EXPECT_EQ(page->btLower()->currentTitle(), "30\xC2\xB0" "C");
  EXPECT_EQ(page->btUpper()->currentTitle(), "35\xC2\xB0" "C");
}

TEST_P(TemperatureSchedulePages, CameraLimitsOutsideTheListOpenClamped) {
  // Low and high are what the camera reports, the last two fields what the page shows. In 50/60 °C
  // both lie above the list: the upper becomes 45 and the lower 44, because a lower limit must
  // leave room for one above it. Equal limits of 20 open as 20 and 21.
  struct Case {
    int low, high;
    const char* unit;
    const char* lower;
    const char* upper;
  };
  const Case cases[] = {{-5, 50, "C", "0\xC2\xB0" "C", "45\xC2\xB0" "C"},
                        {50, 60, "C", "44\xC2\xB0" "C", "45\xC2\xB0" "C"},
                        {20, 20, "C", "20\xC2\xB0" "C", "21\xC2\xB0" "C"},
                        {0, 200, "F", "32\xC2\xB0" "F", "113\xC2\xB0" "F"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.low) + "/" + std::to_string(c.high) + c.unit);
    auto page = range(c.low, c.high, c.unit);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->btLower()->currentTitle(), c.lower);
    EXPECT_EQ(page->btUpper()->currentTitle(), c.upper);
    page->onClickTemperatureButton();
    settle();
    auto picker = page->pickerTemperature();
    ASSERT_TRUE(picker);
    const auto& lowers = page->arrayLower();
    const auto& uppers = page->arrayUpper();
    ASSERT_FALSE(uppers.empty());
    // The wheels must stand on the same values as the buttons; otherwise opening the picker and
    // tapping Done at once would change the limits.
    EXPECT_EQ(lowers[static_cast<size_t>(picker->selectedRowInComponent(0))] + (page->isCelsius() ? "\xC2\xB0" "C" : "\xC2\xB0" "F"), c.lower);
    EXPECT_EQ(uppers[static_cast<size_t>(picker->selectedRowInComponent(1))] + (page->isCelsius() ? "\xC2\xB0" "C" : "\xC2\xB0" "F"), c.upper);
    page->CancelClick();
    nav()->popToRootViewControllerAnimated(false);
    settle();
  }
}

// On a tablet the picker sits in a popover and Back stays usable. On a phone it is an overlay in
// the navigation controller's view, not the page's, so leaving the page would not remove it; Back
// is disabled until the picker closes.
TEST_P(TemperatureSchedulePages, PopoverOnTabletsOverlayWithBackDisabledOnPhones) {
  auto page = range(10, 30, "C");
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(driver->tap(page->btUpper())) << driver->lastError();
  settle();
  ASSERT_TRUE(page->isPickerOpen());
  auto back = page->navigationItem().leftBarButtonItem();
  ASSERT_NE(back, nullptr);
  if (tablet()) {
    ASSERT_NE(page->popover(), nullptr);
    EXPECT_TRUE(page->popover()->isPopoverVisible());
    EXPECT_EQ(page->pickerView(), nullptr);
    EXPECT_TRUE(back->isEnabled());
  } else {
    EXPECT_EQ(page->popover(), nullptr);
    ASSERT_NE(page->pickerView(), nullptr);
    EXPECT_EQ(page->pickerView()->superview().get(), nav()->view().get());
    EXPECT_FALSE(back->isEnabled());
  }
  ASSERT_TRUE(driver->tapBarButton(page->cancelItem())) << driver->lastError();
  settle();
  EXPECT_FALSE(page->isPickerOpen());
  EXPECT_TRUE(back->isEnabled());
  EXPECT_EQ(page->pickerView(), nullptr);
  EXPECT_FALSE(driver->findByTestId("td-overlay"));
}

// ---- schedule ----

TEST(ScheduleSummary, MaskTexts) {
  // Sunday is bit 0 (1) and Saturday bit 6 (64). Any weekend day without a weekday gives WEEKENDS,
  // the reverse gives WEEKDAYS, and at least one of each gives BOTH: 66 is Monday plus Saturday,
  // 96 is Friday plus Saturday. Text that is not a number gives NONE, as does 128, which has no
  // bit among the seven days.
  const std::pair<const char*, const char*> cases[] = {
      {"65", "WEEKENDS"}, {"1", "WEEKENDS"}, {"64", "WEEKENDS"}, {"127", "BOTH"}, {"66", "BOTH"}, {"96", "BOTH"},
      {"62", "WEEKDAYS"}, {"2", "WEEKDAYS"}, {"0", "NONE"},      {"", "NONE"},    {"x", "NONE"}, {"128", "NONE"}};
  for (const auto& [mask, kind] : cases)
    EXPECT_EQ(IPCamSetting_ScheduleRecord::summaryKey(mask), std::string("IPCAMSETTING_SCHEDULERECORD_REPEAT_") + kind)
        << mask;
  EXPECT_NE(platform::localizedString("IPCAMSETTING_SCHEDULERECORD_REPEAT_NONE"),
            platform::localizedString("IPCAMSETTING_SCHEDULERECORD_REPEAT_WEEKDAYS"));
}

TEST_P(TemperatureSchedulePages, ScheduleRowsByRecord) {
  using S = IPCamSetting_ScheduleRecord;
  // The rows follow four rules. The recording row needs record support; the continuous row needs
  // mode support and recording on; repeat and duration need recording on and a schedule; repeat
  // also needs a day mask. Recording can be on without its own row, and then the remaining rows
  // still appear.
  struct Case {
    const char* name;
    IPCamSettingData record;
    std::vector<std::string> rows;
  };
  const std::vector<Case> cases = {
      {"off", recorder(true, true, false, true), {S::kRowEnable}},
      {"continuous", recorder(true, true, true, false), {S::kRowEnable, S::kRowContinue}},
      {"scheduled", recorder(true, true, true, true), {S::kRowEnable, S::kRowContinue, S::kRowRepeat, S::kRowDuration}},
      {"no mode choice", recorder(true, false, true, true), {S::kRowEnable, S::kRowRepeat, S::kRowDuration}},
      {"no recording row, recording on", recorder(false, true, true, true),
       {S::kRowContinue, S::kRowRepeat, S::kRowDuration}},
      {"no recording support, off", recorder(false, false, false, false), {}},
      {"no day mask", recorder(true, true, true, true, std::nullopt), {S::kRowEnable, S::kRowContinue, S::kRowDuration}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto page = push<S>("IPCamSetting_ScheduleRecord", c.record);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->rowKeys(), c.rows);
    EXPECT_EQ(page->sectionTitles().size(), c.rows.empty() ? 0u : 1u);
    EXPECT_EQ(page->table()->numberOfRowsInSection(0), static_cast<int64_t>(c.rows.size()));
    // Merely opening the page must not alter the record, or the user would be asked to discard
    // changes never made.
    EXPECT_FALSE(page->isModified());
    nav()->popToRootViewControllerAnimated(false);
    settle();
  }
}

TEST_P(TemperatureSchedulePages, ScheduleSwitchesRebuildTheRows) {
  using S = IPCamSetting_ScheduleRecord;
  auto page = push<S>("IPCamSetting_ScheduleRecord", recorder(true, true, true, true, "65"));
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->rowValue(S::kRowRepeat), platform::localizedString("IPCAMSETTING_SCHEDULERECORD_REPEAT_WEEKENDS"));
  EXPECT_EQ(page->title(), platform::localizedString(S::kSection));
  // Continuous: the day and time rows go; back: they return with the record's values.
  ASSERT_TRUE(driver->toggleSwitch(page->continueSwitch())) << driver->lastError();
  settle();
  EXPECT_EQ(page->rowKeys(), (std::vector<std::string>{S::kRowEnable, S::kRowContinue}));
  EXPECT_TRUE(page->modifiedData().recorder_continuous);
  EXPECT_TRUE(page->controlPanel()->isShow());
  // Calling the handler directly switches continuous recording off again, so the copy equals the
  // record and the panel has no reason to stay.
  page->ContinueEnableChange();
  settle();
  EXPECT_EQ(page->rowKeys().size(), 4u);
  EXPECT_FALSE(page->isModified());
  EXPECT_EQ(page->durationView()->getFromTimeString(), "08:30:00");
  // Recording off: the recording row alone; on again: all of them.
  page->RecordEnableChange();
  settle();
  EXPECT_EQ(page->rowKeys(), std::vector<std::string>{S::kRowEnable});
  page->RecordEnableChange();
  settle();
  EXPECT_EQ(page->rowKeys().size(), 4u);
}

TEST_P(TemperatureSchedulePages, WeekdayTaps) {
  // Row n stands for bit n, and a tap flips it: 65 without Saturday is 65 - 64 = 1, and 62 without
  // Wednesday is 62 - 8 = 54. In 129 only the low seven bits count, so just Sunday is checked, and
  // clearing it yields 0 with the extra 128 gone. A missing mask starts as no days.
  struct Case {
    std::optional<std::string> mask;
    int64_t row;
    std::vector<bool> checked;  // before the tap, Sunday first
    const char* after;
  };
  const std::vector<Case> cases = {
      {"65", 6, {true, false, false, false, false, false, true}, "1"},
      {"1", 6, {true, false, false, false, false, false, false}, "65"},
      {"129", 0, {true, false, false, false, false, false, false}, "0"},
      {std::nullopt, 0, {false, false, false, false, false, false, false}, "1"},
      {"62", 3, {false, true, true, true, true, true, false}, "54"},
  };
  using S = IPCamSetting_ScheduleRecord;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mask.value_or("<none>"));
    auto schedule = push<S>("IPCamSetting_ScheduleRecord", recorder(true, true, true, true, c.mask));
    ASSERT_NE(schedule, nullptr);
    std::shared_ptr<IPCamSetting_ScheduleRecordRepeat> days;
    if (c.mask) {
      // The row's position is looked up because the rows above it depend on what the record
      // supports.
      const auto it = std::find(schedule->rowKeys().begin(), schedule->rowKeys().end(), S::kRowRepeat);
      ASSERT_NE(it, schedule->rowKeys().end());
      driver->selectRow(schedule->table(), IndexPath::forRow(it - schedule->rowKeys().begin(), 0));
      settle();
      days = std::dynamic_pointer_cast<IPCamSetting_ScheduleRecordRepeat>(nav()->topViewController());
    } else {
      days = schedule->openRepeat();  // no day row without a mask
      settle();
    }
    ASSERT_NE(days, nullptr);
    ASSERT_EQ(nav()->topViewController(), days);
    ASSERT_EQ(days->table()->numberOfRowsInSection(0), 7) << days->table()->bounds().height();
    for (int64_t r = 0; r < 7; ++r) {
      auto cell = days->table()->cellForRowAtIndexPath(IndexPath::forRow(r, 0));
      ASSERT_NE(cell, nullptr);
      EXPECT_EQ(cell->accessoryType() == platform::ui::TableViewCellAccessory::Checkmark, c.checked[r]) << r;
    }
    driver->selectRow(days->table(), IndexPath::forRow(c.row, 0));
    settle();
    EXPECT_EQ(schedule->modifiedData().recorder_scheduleDay, std::string(c.after)) << "handed over at once";
    auto cell = days->table()->cellForRowAtIndexPath(IndexPath::forRow(c.row, 0));
    EXPECT_EQ(cell->accessoryType() == platform::ui::TableViewCellAccessory::Checkmark, !c.checked[c.row]);
    // Back on the schedule page: its summary and panel follow the new mask.
    nav()->popViewControllerAnimated(true);
    settle();
    EXPECT_EQ(nav()->topViewController(), schedule);
    EXPECT_EQ(schedule->rowValue(S::kRowRepeat), platform::localizedString(S::summaryKey(c.after)));
    EXPECT_TRUE(schedule->controlPanel()->isShow());
    nav()->popToRootViewControllerAnimated(false);
    settle();
    resetPresenter();
  }
}

TEST(ScheduleBits, Conversions) {
  // The string has the highest bit first and is cut to the given width: 129 is 128 + 1, and seven
  // digits leave only the 1.
  EXPECT_EQ(IPCamSetting_ScheduleRecordRepeat::getBitStringForNSInt(65, 7), "1000001");
  EXPECT_EQ(IPCamSetting_ScheduleRecordRepeat::getBitStringForNSInt(129, 7), "0000001");
  // With true the leftmost character is the highest bit, which reverses the conversion above. With
  // false it is the lowest, so "1100000" reads as 1 + 2 = 3.
  EXPECT_EQ(IPCamSetting_ScheduleRecordRepeat::getNSIntegerForBitString("1000001", true), 65);
  EXPECT_EQ(IPCamSetting_ScheduleRecordRepeat::getNSIntegerForBitString("1100000", false), 3);
}

TEST(ScheduleTimes, AsciiWhateverTheLocale) {
  // The device set to Arabic with its own digits: the texts stay ASCII and only ASCII times read.
  const icu::Locale before = icu::Locale::getDefault();
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale::setDefault(icu::Locale("ar_EG@numbers=arab"), status);
  auto view = ScheduleDurationView::create();
  // A readable time comes back padded, as 1:2:00 does in 01:02:00. A text that can't be read,
  // including an hour of 24 or a missing seconds part, puts the picker at midnight but is handed
  // back unchanged, so that viewing a schedule does not rewrite it.
  struct Case {
    const char* in;
    const char* shown;  // the picker's time as the view hands it back once turned
    const char* back;   // the text the view hands back untouched
  };
  const Case cases[] = {
      {"08:30:00", "08:30:00", "08:30:00"},
      {"23:59:59", "23:59:59", "23:59:59"},
      {"1:2:00", "01:02:00", "01:02:00"},
      {"24:00:00", "00:00:00", "24:00:00"},
      {"\xD9\xA0\xD9\xA8:\xD9\xA3\xD9\xA0:\xD9\xA0\xD9\xA0", "00:00:00", "\xD9\xA0\xD9\xA8:\xD9\xA3\xD9\xA0:\xD9\xA0\xD9\xA0"},
      {"", "00:00:00", ""},
      {"08:30", "00:00:00", "08:30"},
  };
  for (const auto& c : cases) {
    view->setFromTimeString(c.in);
    EXPECT_EQ(view->getFromTimeString(), c.back) << c.in;
    EXPECT_EQ(ScheduleDurationView::formatTime(ScheduleDurationView::secondsOfDayOf(view->pickerFrom()->date())),
              c.shown)
        << c.in;
  }
  // Turned by the user: the picker's time, in ASCII.
  view->setToTimeString("bad");
  // Only a user's turn replaces the kept text: 21 × 3600 + 5 × 60 = 75900 seconds into the day
  // gives 21:05:00 in place of "bad".
  view->pickerTo()->userSetDate(ScheduleDurationView::dateOf(21 * 3600 + 5 * 60));
  EXPECT_EQ(view->getToTimeString(), "21:05:00");
  icu::Locale::setDefault(before, status);
}

TEST_P(TemperatureSchedulePages, TimeChangesReachTheRecordStartAfterStopAccepted) {
  using S = IPCamSetting_ScheduleRecord;
  IPCamSettingData r = recorder(true, true, true, true);
  r.recorder_scheduleTimeStop = "late";  // a camera text that does not read as a time
  auto page = push<S>("IPCamSetting_ScheduleRecord", r);
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(page->isModified()) << "the odd text is kept as it is";
  ASSERT_TRUE(driver->pickDate(page->durationView()->pickerFrom(), ScheduleDurationView::dateOf(22 * 3600)));
  settle();
  EXPECT_EQ(page->modifiedData().recorder_scheduleTimeStart, std::string("22:00:00"));
  // Changing the start must not touch the stop: its picker stands at midnight, and writing that
  // back would silently replace the camera's own text.
  EXPECT_EQ(page->modifiedData().recorder_scheduleTimeStop, std::string("late"));
  EXPECT_TRUE(page->controlPanel()->isShow());
  // The new stop at 06:15 lies before the start at 22:00, and the page takes both as they are.
  ASSERT_TRUE(driver->pickDate(page->durationView()->pickerTo(), ScheduleDurationView::dateOf(6 * 3600 + 15 * 60)));
  settle();
  EXPECT_EQ(page->modifiedData().recorder_scheduleTimeStop, std::string("06:15:00")) << "no order enforced";
  // The dictionary made from the record carries the same ASCII text that the page stored.
  EXPECT_EQ(page->modifiedData().getRecorderDictionary()["Recorder_ScheduleTimeStart"], "22:00:00");
}

TEST_P(TemperatureSchedulePages, ScheduleDiscardFlows) {
  using S = IPCamSetting_ScheduleRecord;
  for (const bool confirm : {false, true}) {
    SCOPED_TRACE(confirm ? "confirmed" : "kept");
    const size_t depth = nav()->viewControllers().size();
    auto page = push<S>("IPCamSetting_ScheduleRecord", recorder(true, true, true, true));
    ASSERT_NE(page, nullptr);
    page->RecordEnableChange();
    settle();
    ASSERT_TRUE(driver->tap(page->controlPanel()->buttons().front())) << driver->lastError();
    settle();
    ASSERT_EQ(driver->alertTag(), RebootFormVC::kTagConfirmDiscard);
    ASSERT_TRUE(driver->answerAlert(confirm ? "UI_BTN_OK" : "UI_BTN_CANCEL"));
    settle();
    // The record starts with recording on and the edit turns it off, so the value is true exactly
    // when the discard was confirmed. Unlike on the temperature page, confirming from this panel
    // also leaves the page.
    EXPECT_EQ(page->modifiedData().recorder_enable, confirm);
    EXPECT_EQ(nav()->viewControllers().size(), confirm ? depth : depth + 1) << "a confirmed discard leaves";
    nav()->popToRootViewControllerAnimated(false);
    settle();
    resetPresenter();
  }
  // Back with changes asks too.
  auto page = push<S>("IPCamSetting_ScheduleRecord", recorder(true, true, true, true));
  page->ContinueEnableChange();
  settle();
  page->onClickBackButton();
  settle();
  EXPECT_EQ(driver->alertTag(), RebootFormVC::kTagConfirmDiscard);
}

// Each TEST_P runs twice, with false named Phone and true named Tablet. The plain TEST cases above
// use static functions or a view of their own, need no hub and run once.
INSTANTIATE_TEST_SUITE_P(Idioms, TemperatureSchedulePages, ::testing::Bool(), [](const auto& info) {
  return info.param ? std::string("Tablet") : std::string("Phone");
});

}  // namespace
