/*
 * Checks that alerts shown through AlertView and AlertController report the right button, in the
 * right order and at the right moment. Each test shows or presents an alert and then answers it
 * through a Driver, which plays the user. Delegates and action handlers append strings to a log
 * that is compared afterwards, so both the order and the arguments count. An answered AlertView
 * sends its last message only after the fixture's clock is advanced.
 */
#include <gtest/gtest.h>

#include "UiTestFixture.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/testing/Driver.h"

using namespace platform::ui;
using Driver = platform::ui::testing::Driver;

namespace {
// Only the click entry carries the alert's tag: "click 2308:2" is button 2 of the alert tagged
// 2308, while "will 2" and "did 2" hold the index alone.
struct Answers : AlertViewDelegate {
  std::vector<std::string> log;
  void alertViewClickedButtonAtIndex(AlertView& a, int64_t i) override {
    log.push_back("click " + std::to_string(a.tag()) + ":" + std::to_string(i));
  }
  void alertViewWillDismissWithButtonIndex(AlertView&, int64_t i) override {
    log.push_back("will " + std::to_string(i));
  }
  void alertViewDidDismissWithButtonIndex(AlertView&, int64_t i) override { log.push_back("did " + std::to_string(i)); }
};
struct TextGate : Answers, AlertViewFirstOtherButtonDelegate {
  // Reads field 0 without checking that it exists, so this delegate fits only an alert whose style
  // has a text field.
  bool alertViewShouldEnableFirstOtherButton(AlertView& a) override { return !a.textFieldAtIndex(0)->text().empty(); }
};
}  // namespace

class AlertTest : public UiTest {};

TEST_F(AlertTest, ButtonIndexesTagsAndDismissTiming) {
  Driver d;
  auto answers = std::make_shared<Answers>();
  auto a = std::make_shared<AlertView>("T", "M", answers, "Cancel", std::vector<std::string>{"One", "Two"});
  a->setTag(2308);
  EXPECT_EQ(a->cancelButtonIndex(), 0);
  EXPECT_EQ(a->firstOtherButtonIndex(), 1);
  EXPECT_EQ(a->numberOfButtons(), 3);
  a->show();
  ASSERT_TRUE(d.hasAlert());
  EXPECT_EQ(d.alertButtons(), (std::vector<std::string>{"Cancel", "One", "Two"}));
  EXPECT_EQ(d.alertTag(), 2308);
  ASSERT_TRUE(d.answerAlert("Two")) << d.lastError();
  // Cancel holds index 0, so "Two" is index 2. "did 2" is still missing here because it waits for
  // kDismissDuration, although the alert already counts as gone.
  EXPECT_EQ(answers->log, (std::vector<std::string>{"click 2308:2", "will 2"}));
  EXPECT_FALSE(d.hasAlert());
  advance(AlertView::kDismissDuration);
  EXPECT_EQ(answers->log.back(), "did 2");
}

TEST_F(AlertTest, WithoutCancelTheFirstButtonIsIndexZeroAndButtonsAreTappable) {
  Driver d;
  auto answers = std::make_shared<Answers>();
  auto a = std::make_shared<AlertView>("T", "", answers, std::nullopt, std::vector<std::string>{"Only"});
  a->show();
  // -1 means there is no cancel button. The other buttons then start at 0, so the tap below logs
  // "click 0:0", where the first 0 is the tag nobody set.
  EXPECT_EQ(a->cancelButtonIndex(), -1);
  ASSERT_EQ(a->buttonViews().size(), 1u);
  ASSERT_TRUE(d.tap(a->buttonViews()[0])) << d.lastError() << d.dump();
  EXPECT_EQ(answers->log.front(), "click 0:0");
}

TEST_F(AlertTest, AlertCoversTheScreenUntilAnswered) {
  Driver d;
  auto b = std::make_shared<Button>(Rect{0, 0, 320, 568});
  d.window().addSubview(b);
  auto a = std::make_shared<AlertView>("T", "", std::weak_ptr<AlertViewDelegate>{}, "OK");
  a->show();
  EXPECT_FALSE(d.tap(b));
  EXPECT_TRUE(d.answerAlert("OK"));
  EXPECT_TRUE(d.tap(b));
}

TEST_F(AlertTest, FirstOtherButtonFollowsTheDelegateAsTextChanges) {
  Driver d;
  auto gate = std::make_shared<TextGate>();
  auto a = std::make_shared<AlertView>("T", "", gate, "Cancel", std::vector<std::string>{"Done"});
  a->setAlertViewStyle(AlertViewStyle::SecureTextInput);
  a->show();
  EXPECT_FALSE(a->isButtonEnabled(1));
  // A disabled button refuses the answer and leaves the alert up, so the same answer can succeed
  // once text is typed.
  EXPECT_FALSE(d.answerAlert("Done"));
  EXPECT_EQ(d.typeText(a->textFieldAtIndex(0), "pw"), 2u);
  EXPECT_TRUE(a->isButtonEnabled(1));
  EXPECT_TRUE(d.answerAlert("Done"));
  EXPECT_EQ(gate->log.front(), "click 0:1");
}

TEST_F(AlertTest, AlertControllerRunsTheActionAfterDismissing) {
  Driver d;
  auto root = std::make_shared<ViewController>();
  d.window().setRootViewController(root);
  auto ac = std::make_shared<AlertController>("Title", "Msg", AlertControllerStyle::Alert);
  std::vector<std::string> log;
  ac->addAction(AlertAction::make("No", AlertActionStyle::Cancel, [&](AlertAction&) {
    // Records whether root still presents something while the handler runs; "none" proves that the
    // dismissal comes before the action.
    log.push_back(std::string("no, presented=") + (root->presentedViewController() ? "yes" : "none"));
  }));
  ac->addAction(AlertAction::make("Yes", AlertActionStyle::Default, [&](AlertAction&) { log.push_back("yes"); }));
  ac->addTextFieldWithConfigurationHandler([](TextField& f) { f.setSecureTextEntry(true); });
  root->presentViewController(ac, true);
  EXPECT_TRUE(d.hasAlert());
  EXPECT_EQ(d.alertTitle(), "Title");
  EXPECT_EQ(d.alertButtons(), (std::vector<std::string>{"No", "Yes"}));
  EXPECT_TRUE(ac->textFields()[0]->isSecureTextEntry());
  ac->actions()[1]->setEnabled(false);
  EXPECT_FALSE(d.answerAlert("Yes"));
  ASSERT_TRUE(d.answerAlert("No")) << d.lastError();
  EXPECT_EQ(log, (std::vector<std::string>{"no, presented=none"}));
  EXPECT_FALSE(d.hasAlert());
}

TEST_F(AlertTest, DismissAllClosesAlertViewsAndControllers) {
  Driver d;
  auto root = std::make_shared<ViewController>();
  d.window().setRootViewController(root);
  auto answers = std::make_shared<Answers>();
  auto a = std::make_shared<AlertView>("T", "", answers, "Cancel");
  a->show();
  root->presentViewController(std::make_shared<AlertController>("x", "", AlertControllerStyle::ActionSheet), false);
  Application::shared().dismissAllAlerts();
  EXPECT_FALSE(d.hasAlert());
  // Index 0 is Cancel. "did 0" is logged without advancing the clock, so this way of closing does
  // not wait for the dismiss duration.
  EXPECT_EQ(answers->log, (std::vector<std::string>{"will 0", "did 0"}));  // no click is reported
}
