/*
 * Runs the device password prompt against a simulated application, once as system 9.0 and once as
 * 7.0, and drives it as a user would: typing, pasting, pressing return and answering buttons. The
 * fixture shows the prompt over a root page, and the prompt's callback copies each answer into an
 * Outcome that the tests compare. The application, run loop and localized strings are shared by
 * the whole process, so they are set up before each test and put back after it. The last test
 * drives tessaraAlertView alone, with a delegate that records button indexes.
 */
#include <gtest/gtest.h>

#include "Classes/Utility/DevicePasswordAlertView.h"
#include "Classes/Utility/myUIString.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/testing/Driver.h"

using namespace platform::ui;
using Driver = platform::ui::testing::Driver;

namespace {
// The call count lets a test tell a prompt still waiting (0) from one answered once or reported
// twice; done and password alone could not show that.
struct Outcome {
  int calls = 0;
  bool done = false;
  std::optional<std::string> password;
};
}  // namespace

// Both ways the prompt is shown: the alert controller (system 8 and later) and the plain alert.
class DevicePasswordAlertViewTest : public ::testing::TestWithParam<double> {
 protected:
  void SetUp() override {
    platform::RunLoop::main().useVirtualClock(true);
    // With an empty table the button titles come out as their keys, which is why the tests look
    // for UI_BTN_DONE and UI_BTN_CANCEL.
    platform::setLocalizedStrings("{}");
    Application::shared().reset();
    // Set after the reset and before the prompt is created, so that both create() and show() run
    // under the version being tested.
    Application::shared().setSystemVersion(GetParam());
    driver = std::make_unique<Driver>();
    page = std::make_shared<ViewController>();
    driver->window().setRootViewController(page);
    prompt =
        DevicePasswordAlertView::create("PASSWORD", "enter", page, [this](bool done, std::optional<std::string> pw) {
          ++outcome.calls;
          outcome.done = done;
          outcome.password = std::move(pw);
        });
    prompt->show();
    field = prompt->textFieldAtIndex(0);
  }
  // The prompt's callback writes into this fixture, so the application is reset and pending work
  // drained while the fixture still exists.
  void TearDown() override {
    Application::shared().reset();
    platform::RunLoop::main().runUntilIdle();
    platform::reloadLocalizedStrings();
  }
  // Asks whichever form is on screen. Index 1 is Done in both, since the buttons are Cancel, then
  // Done; with no alert showing the answer is false.
  bool doneEnabled() const {
    if (auto c = driver->topAlertController()) return c->actions()[1]->isEnabled();
    if (auto a = driver->topAlertView()) return a->isButtonEnabled(1);
    return false;
  }
  std::unique_ptr<Driver> driver;
  std::shared_ptr<ViewController> page;
  std::shared_ptr<DevicePasswordAlertView> prompt;
  std::shared_ptr<TextField> field;
  Outcome outcome;
};

TEST_P(DevicePasswordAlertViewTest, DoneIsEnabledOnlyWhileTheFieldHoldsText) {
  ASSERT_TRUE(driver->hasAlert());
  EXPECT_EQ(driver->alertButtons(), (std::vector<std::string>{"UI_BTN_CANCEL", "UI_BTN_DONE"}));
  ASSERT_TRUE(field);
  EXPECT_TRUE(field->isSecureTextEntry());
  EXPECT_FALSE(doneEnabled());
  EXPECT_FALSE(driver->answerAlert("UI_BTN_DONE"));
  driver->typeText(field, "a");
  EXPECT_TRUE(doneEnabled());
  driver->deleteBackward(field);
  EXPECT_FALSE(doneEnabled());
}

TEST_P(DevicePasswordAlertViewTest, DoneReportsThePassword) {
  driver->typeText(field, "secret");
  ASSERT_TRUE(driver->answerAlert("UI_BTN_DONE")) << driver->lastError();
  EXPECT_EQ(outcome.calls, 1);
  EXPECT_TRUE(outcome.done);
  EXPECT_EQ(outcome.password, "secret");
  EXPECT_FALSE(driver->hasAlert());
  EXPECT_FALSE(prompt->isCancel());
}

TEST_P(DevicePasswordAlertViewTest, CancelReportsNothingEvenWithText) {
  driver->typeText(field, "secret");
  ASSERT_TRUE(driver->answerAlert("UI_BTN_CANCEL"));
  EXPECT_EQ(outcome.calls, 1);
  EXPECT_FALSE(outcome.done);
  EXPECT_FALSE(outcome.password);
  EXPECT_TRUE(prompt->isCancel());
}

TEST_P(DevicePasswordAlertViewTest, TheFieldTakesAtMost63Characters) {
  std::string pw63(63, 'x');
  // 65 characters are typed and the return value counts those accepted, so the last two are
  // refused.
  EXPECT_EQ(driver->typeText(field, pw63 + "yz"), 63u);
  EXPECT_EQ(field->text(), pw63);
  EXPECT_TRUE(driver->deleteBackward(field));  // deleting is always allowed
  // A paste is taken whole or not at all: "ab" does not leave its first letter behind, so the
  // single "a" after it still brings the field from 62 to 63.
  EXPECT_FALSE(driver->paste(field, "ab"));    // 62 + 2 would be 64
  EXPECT_TRUE(driver->paste(field, "a"));
  EXPECT_EQ(field->text().size(), 63u);
}

TEST_P(DevicePasswordAlertViewTest, ReturnKeepsThePromptOpenAndEditingAgainEmptiesTheField) {
  driver->typeText(field, "abc");
  EXPECT_TRUE(driver->pressReturn(field));
  EXPECT_TRUE(driver->hasAlert());
  EXPECT_EQ(outcome.calls, 0);
  prompt->dismissWithClickedButtonIndex(0, true);  // from code: ignored
  EXPECT_TRUE(driver->hasAlert());
  // Losing and regaining focus starts a new edit, and that drops the "abc" typed earlier.
  field->resignFirstResponder();
  driver->focus(field);
  EXPECT_EQ(field->text(), "");
}

TEST_P(DevicePasswordAlertViewTest, AnsweringFreesThePresenter) {
  myUIString::sharedInstance()->errorAlert("busy", "", std::make_shared<AlertViewDelegate>(), 2308);
  ASSERT_TRUE(myUIString::sharedInstance()->isAlertShowing());
  // Calls the delegate method directly with the cancel index, so the presenter is released by the
  // prompt's own handling and not by a tap on the other alert.
  prompt->alertViewClickedButtonAtIndex(*prompt, nullptr, 0);
  EXPECT_FALSE(myUIString::sharedInstance()->isAlertShowing());
  // The presenter is a singleton, so alerts left in its queue would reach later tests.
  myUIString::sharedInstance()->discardQueuedAlerts();
}

// The two versions lie on either side of 8, so every TEST_P runs once per form: 9.0 is named
// AlertController and 7.0 PlainAlert.
INSTANTIATE_TEST_SUITE_P(Systems, DevicePasswordAlertViewTest, ::testing::Values(9.0, 7.0),
                         [](const auto& info) { return info.param >= 8 ? "AlertController" : "PlainAlert"; });

TEST(tessaraAlertViewTest, DoneReportsIndexOneWithCancelIndexZero) {
  platform::RunLoop::main().useVirtualClock(true);
  Application::shared().reset();
  Driver driver;
  auto page = std::make_shared<ViewController>();
  driver.window().setRootViewController(page);
  struct Answers : tessaraAlertViewDelegate {
    std::vector<std::pair<int64_t, int64_t>> got;  // index, cancel index at the time
    void alertViewClickedButtonAtIndex(tessaraAlertView& a, AlertView*, int64_t i) override {
      // Read inside the callback because the cancel index changes: it is -1 before show() and must
      // be 0 by the time an answer arrives.
      got.emplace_back(i, a.cancelButtonIndex());
    }
  };
  auto answers = std::make_shared<Answers>();
  auto alert = tessaraAlertView::create("t", "m", answers, page, "Cancel", "Done");
  alert->setTag(77);
  EXPECT_EQ(alert->cancelButtonIndex(), -1);
  EXPECT_TRUE(alert->transform().isIdentity());
  EXPECT_TRUE(alert->subviews().empty());
  alert->show();
  ASSERT_TRUE(driver.answerAlert("Done"));
  EXPECT_EQ(answers->got, (std::vector<std::pair<int64_t, int64_t>>{{1, 0}}));
  EXPECT_EQ(alert->tag(), 77);
  alert->setAlertViewStyle(2);  // ignored on system 8 and later, and not stored
  EXPECT_EQ(alert->alertViewStyle(), 0);
  auto again = tessaraAlertView::create("t", "m", answers, page, "Cancel", "Done");
  again->show();
  ASSERT_TRUE(driver.answerAlert("Cancel"));
  EXPECT_EQ(answers->got.back(), (std::pair<int64_t, int64_t>{0, 0}));
  Application::shared().reset();
}
