// The settings form base on the virtual clock: the Apply and Cancel panel and its confirmations,
// the page's one alert, the reboot wait's ticks, retries and budget against a silent device, and
// the dictionary helper.
#include <gtest/gtest.h>

#include "Classes/UIKit/RebootFormVC.h"
#include "Classes/Utility/myUIString.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/Driver.h"

using namespace platform::ui;
using Driver = platform::ui::testing::Driver;
using platform::Value;

namespace {

// A page as the router pages use the form: it applies and reboots, and its retry (a re-read of the
// device) fails at once while the device stays silent.
class FormPage : public RebootFormVC {
 public:
  // Records what the form base calls on it, so tests can compare the order of follow-ups and the
  // timing of retries.
  FormPage() : RebootFormVC("FormPage") {}
  std::vector<std::string> calls;
  struct Retry {
    // The test's own second count and the budget left at the moment of a retry, after that expiry
    // has been charged.
    int64_t tick, budget;
  };
  std::vector<Retry> retries;
  int64_t ticks = 0;  // seconds since the wait started, counted by the test
  bool deviceSilent = true;

  void applyApplyClick(Control*) override { calls.push_back("applyApplyClick"); }
  void applyCancelClick(Control*) override { calls.push_back("applyCancelClick"); }

  // Step 2 of the wait: the connection's wait, then a wait unless one runs already.
  void applyAndReboot() {
    // The remaining time is set before the start because the wait counts down from it. It is also
    // set when a wait already runs, so a second apply resets the countdown instead of starting
    // another timer.
    m_rebootRemainTime = rebootWaitTime(m_lastConnType);
    if (m_isRebooting) return;
    std::weak_ptr<ViewController> weak = weak_from_this();
    // The target is passed as a weak pointer, so a running wait does not keep the page alive.
    startRebootWithTarget(std::weak_ptr<const void>(weak), [this] { retry(); });
  }
  void retry() {
    retries.push_back({ticks, m_rebootLimitationTime});
    // The failure is reported from inside the retry callback, so the base has to cope with
    // starting the next wait while it is still handling the expiry of the last.
    if (deviceSilent) rebootErrorAnswered();
  }
};

// A page that asks its own confirmations with itself as the alert's delegate.
class ConfirmingPage : public FormPage {
 public:
  // Same question as the base would ask, but with the page as delegate and a tag that tells the
  // two questions apart. That is what routes a confirmed answer back to the follow-up methods.
  void virtual_applyApplyClick(Control*) override {
    myUIString::sharedInstance()->errorAlert("", "apply?", alertDelegate(), kTagConfirmApply);
  }
  void virtual_applyCancelClick(Control*) override {
    myUIString::sharedInstance()->errorAlert("", "discard?", alertDelegate(), kTagConfirmDiscard);
  }
};

class RebootFormVCTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::RunLoop::main().useVirtualClock(true);
    platform::setLocalizedStrings(
        R"({"UI_BTN_CANCEL":"Abbrechen","UI_BTN_APPLY":"Anwenden","UI_BTN_OK":"OK","UI_BTN_RETRY":"Nochmal",
            "ROUTER_REBOOT":"Neustart?","ROUTER_NO_APPLY":"Verwerfen?"})");
    Application::shared().reset();
    presenter = myUIString::sharedInstance();
    // The presenter is one object for the whole process. Alerts queued or marked as showing by an
    // earlier test would otherwise hold back the ones expected here.
    presenter->discardQueuedAlerts();
    presenter->reSetAlert();
    window = std::make_shared<Window>(Rect{0, 0, 320, 480});
    window->makeKeyAndVisible();
    driver = std::make_unique<Driver>(window);
  }
  void TearDown() override {
    // The queue is emptied before the visible alerts are dismissed, so that none is left waiting
    // to take their place.
    presenter->discardQueuedAlerts();
    Application::shared().dismissAllAlerts();
    presenter->reSetAlert();
    platform::RunLoop::main().runUntilIdle();
    Application::shared().reset();
    platform::reloadLocalizedStrings();
  }
  // Makes a new page the window's root and lets the loop settle. Tests that loop over cases call
  // it for each one, so every case starts with fresh times and budget.
  template <class Page = FormPage>
  std::shared_ptr<Page> shownPage() {
    auto page = std::make_shared<Page>();
    window->setRootViewController(page);
    platform::RunLoop::main().runUntilIdle();
    return page;
  }
  // One second at a time, as the tick counts.
  void tick(FormPage& page, int64_t seconds) {
    for (int64_t i = 0; i < seconds; ++i) {
      // Counted before the clock moves, so a retry that runs during this second records the second
      // it belongs to.
      ++page.ticks;
      platform::RunLoop::main().advanceSeconds(1.0);
    }
  }
  // Ticks until the "TRY LATER" notice shows (at most a limit); its tick, or -1.
  int64_t tickUntilTryLater(FormPage& page, int64_t limit) {
    for (int64_t i = 0; i < limit; ++i) {
      tick(page, 1);
      if (driver->hasAlert() && driver->alertTitle() == "TRY LATER") return page.ticks;
    }
    return -1;
  }

  std::shared_ptr<myUIString> presenter;
  std::shared_ptr<Window> window;
  std::unique_ptr<Driver> driver;
};

TEST_F(RebootFormVCTest, CreatedWithItsTimesAndACancelApplyPanel) {
  auto page = shownPage();
  EXPECT_EQ(page->m_REBOOT_WAIT_TIME_LOCAL, 60);
  EXPECT_EQ(page->m_REBOOT_WAIT_TIME_RELAY, 60);
  EXPECT_EQ(page->m_REBOOT_WAIT_TIME_REMOTE, 60);
  EXPECT_EQ(page->m_REBOOT_WAIT_TIME_UNKNOWN, 60);
  EXPECT_EQ(page->m_RETRY_REBOOT_WAIT_TIME, 10);
  EXPECT_EQ(page->m_RETRY_REBOOT_LIMITATION, 90);
  EXPECT_EQ(page->m_rebootLimitationTime, 0);
  EXPECT_FALSE(page->m_isRebooting);
  ASSERT_TRUE(page->controlPanel());
  EXPECT_FALSE(page->controlPanel()->isShow());
  page->setApplyViewHidden(false);
  ASSERT_TRUE(page->controlPanel()->isShow());
  EXPECT_EQ(page->controlPanel()->superview(), page->view());
  ASSERT_EQ(page->controlPanel()->buttons().size(), 2u);
  EXPECT_EQ(page->controlPanel()->buttons()[0]->titleForState(StateNormal), "Abbrechen");
  EXPECT_EQ(page->controlPanel()->buttons()[1]->titleForState(StateNormal), "Anwenden");
  page->setApplyViewHidden(true);
  // Showing counts at once, but hiding is animated, so the panel reports itself hidden only after
  // the animation's duration.
  platform::RunLoop::main().advanceSeconds(ControlPanel::kAnimationDuration);
  EXPECT_FALSE(page->controlPanel()->isShow());
}

TEST_F(RebootFormVCTest, PanelClickAsksTheBaseConfirmationWithoutFollowUp) {
  struct Case {
    const char* name;
    std::string title;
    int64_t tag;
    const char* message;
    bool panelStays;
  };
  // The title is compared with the translated cancel text. Everything else is taken as apply, even
  // the raw key "UI_BTN_CANCEL", and only apply hides the panel.
  const std::vector<Case> cases = {
      {"localized cancel", "Abbrechen", 2309, "Verwerfen?", true},
      {"apply", "Anwenden", 2308, "Neustart?", false},
      {"any other title applies", "whatever", 2308, "Neustart?", false},
      {"the untranslated key is another title", "UI_BTN_CANCEL", 2308, "Neustart?", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto page = shownPage();
    page->setApplyViewHidden(false);
    platform::RunLoop::main().advanceSeconds(ControlPanel::kAnimationDuration);
    page->onControlPanelClick(c.title);
    // A second full duration lets a fade started by the click finish, so the next check sees the
    // settled state of the panel.
    platform::RunLoop::main().advanceSeconds(ControlPanel::kAnimationDuration);
    EXPECT_EQ(page->controlPanel()->isShow(), c.panelStays);
    ASSERT_TRUE(driver->hasAlert());
    EXPECT_EQ(driver->alertTag(), c.tag);
    EXPECT_EQ(driver->alertTitle(), "");
    EXPECT_EQ(driver->alertMessage(), c.message);
    EXPECT_EQ(driver->alertButtons(), (std::vector<std::string>{"Abbrechen", "OK"}));
    // The presenter keeps the answer: confirming calls nothing on the page.
    ASSERT_TRUE(driver->answerAlert("UI_BTN_OK"));
    platform::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(page->calls.empty());
  }
}

TEST_F(RebootFormVCTest, ConfirmedAnswersOfThePagesOwnAlertsCallTheFollowUps) {
  auto page = shownPage<ConfirmingPage>();
  page->setApplyViewHidden(false);
  platform::RunLoop::main().advanceSeconds(ControlPanel::kAnimationDuration);
  // A real tap on the panel's first button (its title is the translated "UI_BTN_CANCEL").
  ASSERT_TRUE(driver->tap(page->controlPanel()->buttons()[0]));
  ASSERT_TRUE(driver->hasAlert());
  EXPECT_EQ(driver->alertTag(), 2309);
  ASSERT_TRUE(driver->answerAlert("UI_BTN_CANCEL"));  // index 0: nothing
  platform::RunLoop::main().runUntilIdle();
  EXPECT_TRUE(page->calls.empty());
  EXPECT_TRUE(page->controlPanel()->isShow());

  // The declined question left the panel up, so the same button can be tapped again. This time the
  // second answer is chosen, and it reaches the page.
  ASSERT_TRUE(driver->tap(page->controlPanel()->buttons()[0]));
  ASSERT_TRUE(driver->answerAlert("UI_BTN_OK"));
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(page->calls, (std::vector<std::string>{"applyCancelClick"}));

  ASSERT_TRUE(driver->tap(page->controlPanel()->buttons()[1]));
  platform::RunLoop::main().advanceSeconds(ControlPanel::kAnimationDuration);
  EXPECT_FALSE(page->controlPanel()->isShow()) << "Apply hides the panel before asking";
  ASSERT_TRUE(driver->hasAlert());
  EXPECT_EQ(driver->alertTag(), 2308);
  ASSERT_TRUE(driver->answerAlert("UI_BTN_OK"));
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(page->calls, (std::vector<std::string>{"applyCancelClick", "applyApplyClick"}));
}

TEST_F(RebootFormVCTest, OneAlertOfThePagesOwnAtATime) {
  auto page = shownPage();
  // The last argument adds the retry button beside OK; the third message below goes without it.
  page->showMessage("first", "Title", true);
  EXPECT_TRUE(page->m_alertShowing);
  ASSERT_TRUE(driver->hasAlert());
  EXPECT_EQ(driver->alertTag(), 2305);
  EXPECT_EQ(driver->alertTitle(), "Title");
  EXPECT_EQ(driver->alertMessage(), "first");
  EXPECT_EQ(driver->alertButtons(), (std::vector<std::string>{"OK", "Nochmal"}));
  // Silent while it is up.
  page->showMessage("second", "Other", false);
  EXPECT_EQ(Application::shared().visibleAlerts().size(), 1u);
  EXPECT_EQ(driver->alertMessage(), "first");

  ASSERT_TRUE(driver->answerAlert("UI_BTN_OK"));
  platform::RunLoop::main().advanceSeconds(AlertView::kDismissDuration);
  EXPECT_FALSE(page->m_alertShowing);
  // The second message was dropped, not queued: after the first is dismissed, the next one to
  // appear is this one.
  page->showMessage("third", "", false);
  ASSERT_TRUE(driver->hasAlert());
  EXPECT_EQ(driver->alertMessage(), "third");
  EXPECT_EQ(driver->alertButtons(), (std::vector<std::string>{"OK"}));
}

TEST_F(RebootFormVCTest, SilentDeviceRetriesWithinTheBudgetThenTryLater) {
  auto page = shownPage();
  // A normal answer stores the connection type and fills the budget to 90. Without it the budget
  // would be 0 and no retry would happen.
  page->rebootDeviceAnswered(1);
  page->applyAndReboot();
  EXPECT_TRUE(page->m_isRebooting);
  // The 60 seconds count down to 0 during these ticks; the wait expires one tick after reaching 0,
  // at 61.
  tick(*page, 60);
  EXPECT_TRUE(page->retries.empty());
  EXPECT_EQ(tickUntilTryLater(*page, 60), 105);
  ASSERT_EQ(page->retries.size(), 4u);
  // The first expiry charges the connection's 60, leaving 30. Each failed retry starts a wait of
  // 10, which expires 11 ticks later and charges 10: 72 leaves 20, 83 leaves 10, 94 leaves 0. A
  // budget of exactly 0 still allows a retry. At 105 it falls to -10, and the notice comes instead
  // of a fifth retry.
  const std::vector<std::pair<int64_t, int64_t>> expected = {{61, 30}, {72, 20}, {83, 10}, {94, 0}};
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(page->retries[i].tick, expected[i].first) << i;
    EXPECT_EQ(page->retries[i].budget, expected[i].second) << i;
  }
  EXPECT_EQ(driver->alertMessage(), "Try later");
  EXPECT_EQ(driver->alertTag(), 2305);
  EXPECT_FALSE(page->m_isRebooting) << "a spent wait does not block the next";
  EXPECT_FALSE(page->isRebootTimerRunning());
  // Another 30 ticks would be enough for two more retries if the timer had survived the notice.
  tick(*page, 30);
  EXPECT_EQ(page->retries.size(), 4u);
  ASSERT_TRUE(driver->answerAlert("UI_BTN_OK"));
  platform::RunLoop::main().runUntilIdle();

  // The next apply, the device still silent: the budget is spent, so the wait's first expiry says
  // "TRY LATER" without a retry.
  page->ticks = 0;
  page->retries.clear();
  page->applyAndReboot();
  EXPECT_TRUE(page->m_isRebooting);
  EXPECT_EQ(tickUntilTryLater(*page, 70), 61);
  EXPECT_TRUE(page->retries.empty());
  // The last run ended at -10. A budget already used up is charged the retry wait of 10 and not
  // the connection's 60, although 61 ticks went by.
  EXPECT_EQ(page->m_rebootLimitationTime, -20);
  ASSERT_TRUE(driver->answerAlert("UI_BTN_OK"));
  platform::RunLoop::main().runUntilIdle();

  // Once the device has answered normally, a wait has its whole budget again.
  page->rebootDeviceAnswered(1);
  EXPECT_EQ(page->m_rebootLimitationTime, 90);
  page->ticks = 0;
  page->applyAndReboot();
  tick(*page, 61);
  ASSERT_EQ(page->retries.size(), 1u);
  EXPECT_EQ(page->retries[0].budget, 30);
  // The device answers normally: the wait is over.
  page->rebootDeviceAnswered(1);
  EXPECT_FALSE(page->m_isRebooting);
  EXPECT_EQ(page->m_rebootLimitationTime, 90);
}

// A wait started before the device ever answered has no budget (it is still 0): its first expiry
// spends the retry wait and says "TRY LATER" at once, without a retry.
TEST_F(RebootFormVCTest, AWaitBeforeAnyAnswerSaysTryLaterAtItsFirstExpiry) {
  struct Case {
    const char* name;
    int64_t remain;  // the wait's seconds
    int64_t tryLaterTick;
  };
  // The expiry comes one tick after the countdown reaches 0, so 60 seconds end at tick 61 and 0
  // seconds at tick 1. Both charge 10 to an empty budget.
  const Case cases[] = {{"the connection's wait", 60, 61}, {"a wait of 0", 0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto page = shownPage();
    ASSERT_EQ(page->m_rebootLimitationTime, 0);
    page->m_rebootRemainTime = c.remain;
    std::weak_ptr<ViewController> weak = page;
    page->startRebootWithTarget(std::weak_ptr<const void>(weak), [p = page.get()] { p->retry(); });
    EXPECT_TRUE(page->m_isRebooting);
    EXPECT_EQ(tickUntilTryLater(*page, 120), c.tryLaterTick);
    EXPECT_TRUE(page->retries.empty());
    EXPECT_EQ(page->m_rebootLimitationTime, -10) << "the retry wait, not the connection's";
    EXPECT_EQ(driver->alertMessage(), "Try later");
    EXPECT_FALSE(page->isRebootTimerRunning());
    ASSERT_TRUE(driver->answerAlert("UI_BTN_OK"));
    platform::RunLoop::main().runUntilIdle();
  }
}

TEST_F(RebootFormVCTest, ConnectionTypeChoosesTheFirstWait) {
  struct Case {
    int64_t connType;
    int64_t wait;
  };
  // Type 1 uses the local time, 2 the remote and 3 the relay one; 0 and the unlisted 7 fall back
  // to the unknown one. The four times differ, so a mixed-up mapping cannot pass. Type 2, for
  // example, retries at tick 8 with 90 - 7 = 83 left.
  const Case cases[] = {{0, 11}, {1, 5}, {2, 7}, {3, 9}, {7, 11}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.connType);
    auto page = shownPage();
    page->m_REBOOT_WAIT_TIME_LOCAL = 5;
    page->m_REBOOT_WAIT_TIME_REMOTE = 7;
    page->m_REBOOT_WAIT_TIME_RELAY = 9;
    page->m_REBOOT_WAIT_TIME_UNKNOWN = 11;
    page->rebootDeviceAnswered(c.connType);
    page->applyAndReboot();
    EXPECT_EQ(page->m_rebootRemainTime, c.wait);
    // Nothing may happen within the wait itself; the retry belongs to the tick after it.
    tick(*page, c.wait);
    EXPECT_TRUE(page->retries.empty());
    tick(*page, 1);
    ASSERT_EQ(page->retries.size(), 1u);
    EXPECT_EQ(page->retries[0].budget, 90 - c.wait) << "the first expiry spends the connection's wait";
  }
}

TEST_F(RebootFormVCTest, AWaitStartingAtZeroExpiresOnTheFirstTick) {
  auto page = shownPage();
  page->rebootDeviceAnswered(1);
  // Overrides the countdown alone. The charge still follows the connection's configured 60 seconds
  // rather than the time that really passed, which is why 30 is left after a single tick.
  page->m_rebootRemainTime = 0;
  std::weak_ptr<ViewController> weak = page;
  page->startRebootWithTarget(std::weak_ptr<const void>(weak), [&] { page->retry(); });
  tick(*page, 1);
  ASSERT_EQ(page->retries.size(), 1u);
  EXPECT_EQ(page->retries[0].budget, 30);
}

TEST_F(RebootFormVCTest, WithoutConnectionWaitsASpentBudgetEndsSilently) {
  auto page = shownPage();
  // Type 1 picks the local time, so the first wait is 0 and charges nothing. The budgets then run
  // 90, 80 and so on down to 0, which makes ten retries. At 11 ticks apart the closing expiry
  // falls at tick 111, well within the 200.
  page->m_REBOOT_WAIT_TIME_LOCAL = page->m_REBOOT_WAIT_TIME_RELAY = page->m_REBOOT_WAIT_TIME_REMOTE = 0;
  page->rebootDeviceAnswered(1);
  page->applyAndReboot();
  tick(*page, 200);
  // The first expiry spends nothing, then ten retries of 10 s each: 90 .. 0.
  ASSERT_EQ(page->retries.size(), 10u);
  EXPECT_EQ(page->retries.front().budget, 90);
  EXPECT_EQ(page->retries.back().budget, 0);
  // Unlike the runs with a connection wait, this one ends without the notice, but the flag and the
  // timer are cleared all the same.
  EXPECT_FALSE(driver->hasAlert());
  EXPECT_FALSE(page->m_isRebooting);
  EXPECT_FALSE(page->isRebootTimerRunning());
}

TEST_F(RebootFormVCTest, ARetryAnsweredNormallyEndsTheWait) {
  auto page = shownPage();
  page->rebootDeviceAnswered(3);
  // The retry now reports no failure by itself, so the test decides when the device answers.
  page->deviceSilent = false;
  page->applyAndReboot();
  tick(*page, 61);
  ASSERT_EQ(page->retries.size(), 1u);
  page->rebootDeviceAnswered(3);
  // Long enough for several retry waits of 10 seconds, had the answer left the timer running.
  tick(*page, 120);
  EXPECT_EQ(page->retries.size(), 1u);
  EXPECT_FALSE(driver->hasAlert());
  // An error answer after the wait ended restarts nothing.
  page->rebootErrorAnswered();
  EXPECT_FALSE(page->isRebootTimerRunning());
}

TEST_F(RebootFormVCTest, APageThatGoesTakesItsTickWithIt) {
  auto page = shownPage();
  page->applyAndReboot();
  // Held weakly, so the test itself does not keep the timer alive and can see what becomes of it.
  std::weak_ptr<platform::Timer> timer = page->m_waitRebootTimer;
  ASSERT_FALSE(timer.expired());
  window->setRootViewController(nullptr);
  // The window has let go of the page already, so this drops the test's own reference. The
  // following 120 seconds go well past tick 61, where a living page would have shown its notice.
  page.reset();
  platform::RunLoop::main().advanceSeconds(120);
  // Either outcome will do: the timer is destroyed, or something still holds it but it has been
  // invalidated.
  EXPECT_TRUE(timer.expired() || !timer.lock()->isValid());
  EXPECT_FALSE(driver->hasAlert());
}

TEST_F(RebootFormVCTest, CopyWithKeyCopiesOrRemoves) {
  Value dest{{"a", "1"}, {"b", "2"}};
  RebootFormVC::copyWithKey("a", dest, Value{{"a", "9"}});
  EXPECT_EQ(dest, (Value{{"a", "9"}, {"b", "2"}}));
  // A key absent from the source is removed from the destination, so "b" goes while "a" stays
  // untouched.
  RebootFormVC::copyWithKey("b", dest, Value{{"a", "9"}});
  EXPECT_EQ(dest, (Value{{"a", "9"}}));
  // A nested dictionary is copied whole as the value of its key, and a key new to the destination
  // is added.
  RebootFormVC::copyWithKey("c", dest, Value{{"c", Value{{"x", 1}}}});
  EXPECT_EQ(dest["c"], (Value{{"x", 1}}));
  // A source that is no dictionary holds nothing.
  RebootFormVC::copyWithKey("a", dest, Value("a"));
  EXPECT_FALSE(dest.contains("a"));
}

}  // namespace
