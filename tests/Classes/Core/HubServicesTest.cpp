// The hub's services: the nested progress display and its time-out per command, the count-down,
// the success and error displays, the alert answers, rating, language, addresses and the
// interface list.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <regex>

#include "AppGlobals.h"
#include "HubFixture.h"
#include "platform/ui/ProgressHUD.h"
#include "tessaraBaseNavigationController.h"

using namespace platform::ui;
using platform::Value;

namespace {

// Only direct subviews with a task in progress count. A HUD placed on a deeper background view is
// missed, and so is one that has ended but is still attached, so an empty result means "none
// running", not "none attached".
std::vector<std::shared_ptr<ProgressHUD>> hudsOn(const std::shared_ptr<View>& v) {
  std::vector<std::shared_ptr<ProgressHUD>> out;
  for (auto& s : v->subviews())
    if (auto h = std::dynamic_pointer_cast<ProgressHUD>(s); h && h->isTaskInProgress()) out.push_back(h);
  return out;
}

}  // namespace

// A fixture type of its own gives these tests a suite name, to which the instantiation after the
// last test supplies false and true. Each TEST_P on it therefore runs twice, and tests that differ
// by device ask tablet().
class HubServicesOnIdiom : public HubOnIdiom {};

// Shows and closes are counted: two shows give depth 2, the first close leaves the display up at
// depth 1, and the second removes it. The third close finds depth 0 and must leave it there, since
// a count of -1 would swallow the next show.
TEST_P(HubServicesOnIdiom, TwoShowsThreeCloses) {
  hub->showProgressHUD(true, 1, std::string("first"), nullptr);
  ASSERT_EQ(hudsOn(window).size(), 1u);
  EXPECT_EQ(hudsOn(window)[0]->labelText(), "first");
  hub->showProgressHUD(true, 1, std::string("second"), nullptr);
  ASSERT_EQ(hudsOn(window).size(), 1u);  // one platform HUD, the label replaced
  EXPECT_EQ(hudsOn(window)[0]->labelText(), "second");
  EXPECT_EQ(hub->iProgressHUDStackCount(), 2);
  hub->showProgressHUD(false, 1, std::nullopt, nullptr);
  EXPECT_TRUE(hub->isShowProgressHUD());
  EXPECT_EQ(hudsOn(window).size(), 1u);
  hub->showProgressHUD(false, 1, std::nullopt, nullptr);
  EXPECT_FALSE(hub->isShowProgressHUD());
  EXPECT_TRUE(hudsOn(window).empty());
  // The timer has to go with the last level, or it would later report a time-out for work that has
  // already ended.
  EXPECT_FALSE(hub->hasProgressTimeoutTimer());
  hub->showProgressHUD(false, 1, std::nullopt, nullptr);
  EXPECT_EQ(hub->iProgressHUDStackCount(), 0);
  advance(1);
  // Holds when there is no background or when it is the window itself. Only a separate background
  // view still kept after the close fails here.
  EXPECT_FALSE(hub->vProgressHudInvisibleBackground() && hub->vProgressHudInvisibleBackground() != window);
}

// The area view belongs to no superview here. The hub copies its frame to a background view under
// the window's first subview, so the display covers the area without being a child of it.
TEST_P(HubServicesOnIdiom, DisplayOverAViewUsesATransparentBackground) {
  auto area = std::make_shared<View>(Rect{10, 20, 100, 50});
  hub->showProgressHUD(true, 2, std::nullopt, area);
  auto bg = hub->vProgressHudInvisibleBackground();
  ASSERT_TRUE(bg);
  EXPECT_NE(bg, window);
  EXPECT_EQ(bg->frame(), area->frame());
  EXPECT_EQ(bg->superview(), window->subviews().front());
  hub->showProgressHUD(false, 2, std::nullopt, area);
  // The background leaves its superview within a second of the close. The test's own pointer keeps
  // it alive, so its superview can still be asked for.
  advance(1);
  EXPECT_FALSE(bg->superview());
}

// With type 5 the text is read as a number and not shown: "0.1" becomes a progress of 0.1 and the
// label stays empty.
TEST_P(HubServicesOnIdiom, TypeFiveShowsARingAtTheFraction) {
  hub->showProgressHUD(true, 5, std::string("0.1"), nullptr);
  auto huds = hudsOn(window);
  ASSERT_EQ(huds.size(), 1u);
  EXPECT_EQ(huds[0]->mode(), HUDMode::AnnularDeterminate);
  EXPECT_DOUBLE_EQ(huds[0]->progress(), 0.1);
  EXPECT_EQ(huds[0]->labelText(), "");
}

struct TimeoutCase {
  uint64_t command;
  // The time-out expected when this command is current at the moment of the show.
  double seconds;
};

// The parameter is a pair here, not the plain bool of the other suite, so the fixture builds on
// HubTestBase and starts the hub itself from the first half.
class ProgressTimeout : public HubTestBase, public ::testing::WithParamInterface<std::tuple<bool, TimeoutCase>> {
 protected:
  void SetUp() override { startHub(std::get<0>(GetParam())); }
};

// Two levels are open when the time runs out and a single time-out must close both. For 0x10D the
// display still stands at 54.9 s with no alert and no answer sent. At 55 s it is gone, both
// delegates have been told and the alert is up.
TEST_P(ProgressTimeout, ClosesEveryLevelAnswersAndAlertsAtTheCommandsTime) {
  auto c = std::get<1>(GetParam());
  auto router = std::make_shared<RouterScreen>();
  auto account = std::make_shared<AccountScreen>();
  hub->setRouterDelegate(router);
  hub->setTessaraAccountDelegate(account);
  // The command must be set before the show, because the show takes the time-out from the command
  // current at that moment.
  hub->setCurrExecuteCommand(c.command);
  hub->showProgressHUD(true, 1, std::nullopt, nullptr);
  hub->showProgressHUD(true, 1, std::nullopt, nullptr);
  advance(c.seconds - 0.1);
  EXPECT_TRUE(hub->isShowProgressHUD());
  EXPECT_FALSE(myUIString::sharedInstance()->isAlertShowing());
  EXPECT_TRUE(router->events.empty());
  advance(0.1);
  EXPECT_FALSE(hub->isShowProgressHUD());
  // Both screens get a fixed time-out event, 0x107 for the router and 0x10F for the account,
  // whichever command was running. The hub then returns to command 0x100, so the next display
  // starts from the 40 s default of that command.
  EXPECT_EQ(router->events, std::vector<uint64_t>{0x107});
  EXPECT_EQ(account->events, std::vector<uint64_t>{0x10F});
  EXPECT_EQ(hub->currExecuteCommand(), 0x100u);
  platform::ui::testing::Driver driver(window);
  ASSERT_TRUE(driver.hasAlert());
  EXPECT_EQ(driver.alertTag(), 2324);
  EXPECT_EQ(driver.alertTitle(), "");
  // No message was set for this command, so the localized default appears.
  EXPECT_EQ(driver.alertMessage(), platform::localizedString("MAINTIMER_EXPIRE"));
  // The log starts after the time-out, so the count below covers only what answering the alert
  // posts.
  NotificationLog log({"jumpToList"});
  ASSERT_FALSE(driver.alertButtons().empty());
  EXPECT_TRUE(driver.answerAlert(driver.alertButtons()[0]));
  EXPECT_EQ(log.count("jumpToList"), 1u);
}

// Eight commands on two idioms make sixteen runs. The rows cover the distinct times 130, 55, 60,
// 180 and 40 s, some of them shared by several commands.
INSTANTIATE_TEST_SUITE_P(Commands, ProgressTimeout,
                         ::testing::Combine(::testing::Bool(),
                                            ::testing::Values(TimeoutCase{0x103, 130}, TimeoutCase{0x10D, 55},
                                                              TimeoutCase{0x10E, 55}, TimeoutCase{0x114, 60},
                                                              TimeoutCase{0x116, 130}, TimeoutCase{0x117, 180},
                                                              TimeoutCase{0x100, 40}, TimeoutCase{0x101, 40})),
                         [](const auto& info) {
                           bool t = std::get<0>(info.param);
                           const auto& c = std::get<1>(info.param);
                           // The longest name is "tablet_0x" with 16 hex digits, 25 characters and
                           // the closing zero, so 32 bytes hold any 64-bit command. Letters,
                           // digits and underscores are all that a test name may contain.
                           char b[32];
                           std::snprintf(b, sizeof b, "%s_0x%llX", t ? "tablet" : "phone",
                                         static_cast<unsigned long long>(c.command));
                           return std::string(b);
                         });

// A message set before the show replaces the default text of the time-out alert. It serves one
// alert only: the hub empties it afterwards, so a later time-out cannot show the text of an
// earlier command.
TEST_P(HubServicesOnIdiom, BindingTimesOutAt130SecondsNotBefore) {
  hub->setCurrExecuteCommand(0x103);
  hub->setExecutingTimeoutMessage("binding took too long");
  hub->showProgressHUD(true, 1, std::nullopt, nullptr);
  advance(129.9);
  EXPECT_TRUE(hub->isShowProgressHUD());
  EXPECT_FALSE(myUIString::sharedInstance()->isAlertShowing());
  advance(0.1);
  platform::ui::testing::Driver driver(window);
  ASSERT_TRUE(driver.hasAlert());
  EXPECT_EQ(driver.alertTag(), 2324);
  EXPECT_EQ(driver.alertMessage(), "binding took too long");
  EXPECT_EQ(hub->strExecutingTimeoutMessage(), "");
}

// The second show drops the running time-out and starts a new one from the command current then.
// The first would have ended at 40 s; the second starts at 30 s with 60 s for 0x114, so the
// display ends at 90 s.
TEST_P(HubServicesOnIdiom, ANestedShowRestartsTheTimeoutWithTheCommandOfThatMoment) {
  hub->setCurrExecuteCommand(0x100);
  hub->showProgressHUD(true, 1, std::nullopt, nullptr);
  advance(30);
  hub->setCurrExecuteCommand(0x114);
  hub->showProgressHUD(true, 1, std::string("wifi"), nullptr);
  // This reaches 89.9 s in total, well past the 40 s of the first show, so a first timer left
  // running would already have closed the display.
  advance(59.9);
  EXPECT_TRUE(hub->isShowProgressHUD());
  advance(0.1);
  EXPECT_FALSE(hub->isShowProgressHUD());
}

// A forced close with nothing shown leaves the count at 0. A delay of 0 shows nothing at all,
// while 2.5 s shows a display that closes itself and leaves no time-out timer behind.
TEST_P(HubServicesOnIdiom, DelayedDisplayClosesItselfAndForceCloseNeedsAShow) {
  hub->forceCloseProgressHUD();
  EXPECT_EQ(hub->iProgressHUDStackCount(), 0);
  hub->showProgressHUDbyDelaySec(0);
  EXPECT_FALSE(hub->isShowProgressHUD());
  hub->showProgressHUDbyDelaySec(2.5);
  EXPECT_TRUE(hub->isShowProgressHUD());
  advance(2.4);
  EXPECT_TRUE(hub->isShowProgressHUD());
  advance(0.1);
  EXPECT_FALSE(hub->isShowProgressHUD());
  EXPECT_FALSE(hub->hasProgressTimeoutTimer());
}

// 30 s left of 330: the ring starts at 10/11 and the display closes when the 30 s are over, on the
// main loop's clock.
TEST_P(HubServicesOnIdiom, CountdownClosesWhenItsTimeIsUpAndTellsTheScreenOnce) {
  auto screen = std::make_shared<CountdownScreen>();
  // A standard display is opened first so that the change to the count-down can be seen: the
  // count-down must close it rather than lie on top of it.
  hub->showProgressHUD(true, 1, std::string("busy"), nullptr);
  hub->showProgressHUD(true, 1, 30, 330, std::string("Rebooting"), nullptr, screen);
  EXPECT_FALSE(hub->isShowProgressHUD());  // the count-down replaced the standard display
  EXPECT_TRUE(hub->isCountDownProgressHUDShowing());
  EXPECT_EQ(hub->iProgressCountDownCount(), 1);
  auto hud = hub->countdownHUD();
  ASSERT_TRUE(hud);
  EXPECT_EQ(hud->labelText(), "Rebooting");
  // Progress is the elapsed share, (total - left) / total: (330 - 30) / 330 at the start and 315 /
  // 330 after 15 s.
  EXPECT_NEAR(hud->progress(), 300.0 / 330, 1e-9);
  advance(15);
  EXPECT_NEAR(hud->progress(), 315.0 / 330, 1e-9);
  // 29.9 s have now passed, so the display must still stand and the screen must not have been
  // told.
  advance(14.9);
  EXPECT_TRUE(hub->isCountDownProgressHUDShowing());
  EXPECT_EQ(screen->finished, 0);
  advance(0.1);
  EXPECT_FALSE(hub->isCountDownProgressHUDShowing());
  EXPECT_EQ(hub->iProgressCountDownCount(), 0);
  EXPECT_EQ(screen->finished, 1);
  // The test still holds the HUD after the hub has closed it, so the ring can be seen to have
  // ended full.
  EXPECT_DOUBLE_EQ(hud->progress(), 1);
  EXPECT_FALSE(hub->hasCountdownTimer());
  // Another minute shows that the screen is told once and not again by a timer left running.
  advance(60);
  EXPECT_EQ(screen->finished, 1);
}

// With 60 of 60 s left the ring starts at 0. Closing by hand ends the count-down without reporting
// it as finished, so a screen can tell a cancelled wait from one that ran out.
TEST_P(HubServicesOnIdiom, CountdownClosedEarlyTellsNobody) {
  auto screen = std::make_shared<CountdownScreen>();
  hub->showProgressHUD(true, 1, 60, 60, std::nullopt, nullptr, screen);
  EXPECT_NEAR(hub->countdownHUD()->progress(), 0, 1e-9);
  hub->showProgressHUD(false, 1, 0, 0, std::nullopt, nullptr, screen);
  EXPECT_FALSE(hub->isCountDownProgressHUDShowing());
  // Twice the length of the count-down: a timer that survived the close would have fired by now.
  advance(120);
  EXPECT_EQ(screen->finished, 0);
}

// The success display stands for 3 s and the error display for 2 s. Each is checked 0.1 s before
// its end and again at its end.
TEST_P(HubServicesOnIdiom, SuccessAndErrorDisplays) {
  hub->showCustomProgressHUDWithStatus(true, "saved");
  auto hud = hub->customHUD();
  ASSERT_TRUE(hud);
  EXPECT_EQ(hud->mode(), HUDMode::CustomView);
  EXPECT_EQ(hud->labelText(), "saved");
  EXPECT_TRUE(hud->dimBackground());
  advance(2.9);
  EXPECT_TRUE(hud->isTaskInProgress());
  advance(0.1);
  EXPECT_FALSE(hud->isTaskInProgress());

  hub->showCustomProgressHUDWithStatus(false);
  // Read again because the pointer held so far belongs to the success display, which has already
  // ended.
  hud = hub->customHUD();
  advance(1.9);
  EXPECT_TRUE(hud->isTaskInProgress());
  advance(0.1);
  EXPECT_FALSE(hud->isTaskInProgress());
}

// Under command 0x112 the end of the error display sends the router event 0x104 and sets the
// command back to 0x100. The success display under 0x101 sends nothing and leaves its command as
// it was.
TEST_P(HubServicesOnIdiom, ErrorDisplayUnderVisitHistoryAnswersTheRouterPage) {
  auto router = std::make_shared<RouterScreen>();
  hub->setRouterDelegate(router);
  hub->setCurrExecuteCommand(0x112);
  hub->showCustomProgressHUDWithStatus(false);
  advance(2);
  ASSERT_EQ(router->events, std::vector<uint64_t>{0x104});
  // The cast needs the exact type: a payload stored as a plain int would throw here, so the hub
  // has to pass an int64_t.
  EXPECT_EQ(std::any_cast<int64_t>(router->data[0]), 3);
  EXPECT_EQ(hub->currExecuteCommand(), 0x100u);
  hub->setCurrExecuteCommand(0x101);
  hub->showCustomProgressHUDWithStatus(true, "x");
  advance(3);
  EXPECT_EQ(router->events.size(), 1u);
  EXPECT_EQ(hub->currExecuteCommand(), 0x101u);
}

// ---- alert answers ----

struct AlertCase {
  // The hub decides by this tag what an answer means, so the tag and the button together select
  // the path under test.
  int64_t tag;
  int64_t button;
  // When false, no account delegate is registered and the hub must act by itself. The screen's
  // event list then has to stay empty.
  bool accountDelegate;
  bool signedIn;
  std::vector<uint64_t> accountEvents;
  // Written as for a tablet; the test strikes "modeSwitch" from the list on a phone.
  std::vector<std::string> posts;
  // Calls made by the answer alone, in order; those of the sign-in are cleared beforehand.
  std::vector<std::string> seamCalls;
  bool signedInAfter;
  bool accountKept;  // "username" still stored
  // One flag for three stored settings, "status_indicator", "firsttap" and "full_duplex", which
  // are kept or removed together.
  bool indicatorsKept;
};

class AlertAnswers : public HubTestBase, public ::testing::WithParamInterface<std::tuple<bool, AlertCase>> {
 protected:
  void SetUp() override { startHub(std::get<0>(GetParam())); }
};

// Each row sets up stored values, sign-in and delegate, then hands one answer straight to the hub
// without showing an alert. Afterwards it compares posts, delegate events, service calls and what
// is still stored.
TEST_P(AlertAnswers, PostsAnswersAndDefaults) {
  auto [isTablet, c] = GetParam();
  auto& d = platform::UserDefaults::standard();
  // These four values exist before every answer, so a missing key afterwards means that the answer
  // removed it.
  d.setObject("username", "6162");
  d.setObject("status_indicator", true);
  d.setObject("firsttap", true);
  d.setObject("full_duplex", Value::array({"02aabbccddee"}));
  if (c.signedIn) signIn();
  auto account = std::make_shared<AccountScreen>();
  if (c.accountDelegate) hub->setTessaraAccountDelegate(account);
  // Created after the sign-in, so that its notifications do not mix with those of the answer.
  NotificationLog log({"jumpToList", "reconnect", "modeSwitch", "refreshListData", "tableViewScrollToTop"});
  seam->calls.clear();
  auto alert = std::make_shared<AlertView>("t", "m", std::weak_ptr<AlertViewDelegate>(), std::string("cancel"),
                                           std::vector<std::string>{"ok"});
  alert->setTag(c.tag);
  hub->alertViewClickedButtonAtIndex(*alert, c.button);
  std::vector<std::string> posts;
  // Scroll posts are ignored in every case. A "modeSwitch" on a phone is dropped from the actual
  // list here and from the expected one below, so it is compared on tablets only.
  for (auto& n : log.names)
    if (n != "tableViewScrollToTop" && !(n == "modeSwitch" && !isTablet)) posts.push_back(n);
  auto expectedPosts = c.posts;
  if (!isTablet) std::erase(expectedPosts, std::string("modeSwitch"));
  EXPECT_EQ(posts, expectedPosts);
  // Without a registered delegate this screen is unknown to the hub, and the rows then expect an
  // empty list.
  EXPECT_EQ(account->events, c.accountEvents);
  EXPECT_EQ(seam->calls, c.seamCalls);
  EXPECT_EQ(hub->isSignIn(), c.signedInAfter);
  EXPECT_EQ(d.hasKey("username"), c.accountKept);
  EXPECT_EQ(d.hasKey("status_indicator"), c.indicatorsKept);
  EXPECT_EQ(d.hasKey("firsttap"), c.indicatorsKept);
  EXPECT_EQ(d.hasKey("full_duplex"), c.indicatorsKept);
}

std::vector<AlertCase> alertCases() {
  using S = std::vector<std::string>;
  using E = std::vector<uint64_t>;
  // Rows with the same tag are meant to be read against each other. With a delegate, 2320 only
  // sends event 0x105 and the user stays signed in; without one, button 0 logs out. That is the
  // single row that also removes the stored account and settings. 2321 logs out with or without a
  // delegate but keeps both, and 2366 sends the delegate nothing even when there is one.
  return {
      // tag, button, delegate, signed in, account events, posts, seam calls, signed in after, account, indicators
      {2319, 1, true, true, E{0x100}, S{}, S{"activateAccount"}, true, true, true},
      {2319, 0, true, true, E{0x100}, S{}, S{}, true, true, true},
      {2319, 1, false, true, E{}, S{}, S{"activateAccount"}, true, true, true},
      {2320, 1, true, true, E{0x105}, S{}, S{"activateAccount"}, true, true, true},
      {2320, 0, true, true, E{0x105}, S{}, S{}, true, true, true},
      {2320, 0, false, true, E{}, S{"modeSwitch"}, S{"logoutAccount"}, false, false, false},
      {2321, 0, true, true, E{0x10D}, S{}, S{"logoutAccount"}, false, true, true},
      {2321, 1, false, true, E{}, S{}, S{"logoutAccount"}, false, true, true},
      {2322, 0, false, false, E{}, S{"jumpToList"}, S{}, false, true, true},
      {2322, 1, false, false, E{}, S{"reconnect"}, S{}, false, true, true},
      {2323, 0, false, false, E{}, S{"jumpToList"}, S{}, false, true, true},
      {2324, 0, true, false, E{}, S{"jumpToList"}, S{}, false, true, true},
      {2328, 0, false, false, E{}, S{}, S{}, false, true, true},
      // A passing loss of the network keeps the account and the device settings.
      {2366, 0, false, true, E{}, S{"modeSwitch"}, S{"logoutAccount"}, false, true, true},
      {2366, 0, true, true, E{}, S{"modeSwitch"}, S{"logoutAccount"}, false, true, true},
  };
}

// Fifteen rows on two idioms make thirty runs. The row index at the end keeps names distinct even
// if two rows agree in tag, button and delegate, since a repeated test name is refused.
INSTANTIATE_TEST_SUITE_P(Table, AlertAnswers, ::testing::Combine(::testing::Bool(), ::testing::ValuesIn(alertCases())),
                         [](const auto& info) {
                           bool t = std::get<0>(info.param);
                           const auto& c = std::get<1>(info.param);
                           return std::string(t ? "tablet" : "phone") + "_" + std::to_string(c.tag) + "_b" +
                                  std::to_string(c.button) + (c.accountDelegate ? "_delegate" : "") + "_" +
                                  std::to_string(info.index);
                         });

// What a 2328 answer does while signed in depends on what is visible. A tablet with the cloud list
// on top refreshes it at once and sets no flag; with the other list on top it only marks that a
// refresh is due. A phone sets the mark, logs in again and shows the progress display.
TEST_P(HubServicesOnIdiom, FirmwareFailureWhileSignedInRefreshesOrMarks) {
  signIn();
  NotificationLog log({"refreshListData"});
  auto alert = std::make_shared<AlertView>();
  alert->setTag(2328);
  if (tablet()) {
    master()->switchViewControllerWithServiceMode(2, false);  // the cloud list on top
    hub->alertViewClickedButtonAtIndex(*alert, 0);
    EXPECT_EQ(log.count("refreshListData"), 1u);
    EXPECT_FALSE(hub->isNeedRefresh());
    master()->switchViewControllerWithServiceMode(1, false);
    hub->alertViewClickedButtonAtIndex(*alert, 0);
    // The same log runs on, so a count still at 1 means that the second answer posted nothing.
    EXPECT_EQ(log.count("refreshListData"), 1u);
    EXPECT_TRUE(hub->isNeedRefresh());
    return;
  }
  auto tabs = hub->mainTabBarController();
  tabs->switchViewControllerWithNewData(false, true);  // the cloud list at index 1, selected
  // The switch of tabs may have made calls of its own; only those of the answer are to be
  // compared.
  seam->calls.clear();
  hub->alertViewClickedButtonAtIndex(*alert, 0);
  EXPECT_TRUE(hub->isNeedRefresh());
  EXPECT_EQ(seam->calls, std::vector<std::string>{"reLogin"});
  EXPECT_TRUE(hub->isShowProgressHUD());
}

TEST_P(HubServicesOnIdiom, AuthFailureOnAPhoneBringsTheTabsBack) {
  if (tablet()) GTEST_SKIP() << "phones only";
  signIn();
  auto nav = hub->mainNavigationController();
  // The whole stack is replaced by the setting page, so the tabs are no longer in it and popping
  // could not reach them. The hub has to put them there again.
  nav->setViewControllers({hub->settingTableViewController()}, false);
  auto alert = std::make_shared<AlertView>();
  alert->setTag(2321);
  hub->alertViewClickedButtonAtIndex(*alert, 0);
  // Gives the change of pages time to finish before the stack is read.
  advance(1);
  auto stack = nav->viewControllers();
  ASSERT_EQ(stack.size(), 2u);
  EXPECT_EQ(stack.back(), hub->mainTabBarController());
}

// Here the tabs still lie under the pushed page, so the hub can pop to them. The answer also signs
// the user out, which puts the sign-in page back in place of the cloud list.
TEST_P(HubServicesOnIdiom, NetworkNotReadyPopsBackToTheTabs) {
  if (tablet()) GTEST_SKIP() << "phones only";
  signIn();
  auto nav = hub->mainNavigationController();
  nav->pushViewController(HubPages::make("IPCamSetting"), false);
  auto alert = std::make_shared<AlertView>();
  alert->setTag(2366);
  hub->alertViewClickedButtonAtIndex(*alert, 0);
  advance(1);
  EXPECT_EQ(nav->topViewController(), hub->mainTabBarController());
  EXPECT_FALSE(hub->isSignIn());
  // The sign-in page is back at index 1.
  EXPECT_TRUE(std::dynamic_pointer_cast<SignInPage>(hub->mainTabBarController()->viewControllers()[1]));
}

// ---- rating ----

TEST_P(HubServicesOnIdiom, RatingPromptComesWithTheTenthCountedLiveView) {
  auto& d = platform::UserDefaults::standard();
  // Each round arms the counter and sends two frames, but only the first counts: nine rounds give
  // 9, not 18. The prompt is refused at 9 and comes with the tenth.
  for (int i = 0; i < 9; ++i) {
    hub->setIsCountForRatting(true);
    hub->countRatingFrame();
    hub->countRatingFrame();  // disarmed after the first frame
  }
  EXPECT_EQ(d.integerForKey("rating_count"), 9);
  EXPECT_FALSE(hub->decideDisplayAppRating());
  hub->setIsCountForRatting(true);
  hub->countRatingFrame();
  // The call does more than decide: when it returns true, the alert is already on the screen.
  EXPECT_TRUE(hub->decideDisplayAppRating());
  platform::ui::testing::Driver driver(window);
  ASSERT_TRUE(driver.hasAlert());
  EXPECT_EQ(driver.alertTag(), 2340);
  EXPECT_EQ(driver.alertTitle(), platform::localizedString("ALERT_RATING_TITLE"));
}

// Either button ends the prompt: "rating_existed" is set and the count moves from 10 to 11. Button
// 1 also opens one address.
TEST_P(HubServicesOnIdiom, RatingAnswersEndThePromptForGood) {
  auto& d = platform::UserDefaults::standard();
  for (int64_t button : {0, 1}) {
    // The first pass leaves this flag set, so it is removed to let both buttons start from the
    // same state.
    d.removeObjectForKey("rating_existed");
    d.setObject("rating_count", 10);
    // Opened addresses add up over the passes, so the check compares with the number before the
    // answer.
    size_t opened = Application::shared().openedURLs().size();
    auto alert = std::make_shared<AlertView>();
    alert->setTag(2340);
    hub->alertViewClickedButtonAtIndex(*alert, button);
    EXPECT_TRUE(d.boolForKey("rating_existed"));
    EXPECT_EQ(d.integerForKey("rating_count"), 11);
    EXPECT_FALSE(hub->decideDisplayAppRating());
    EXPECT_EQ(Application::shared().openedURLs().size(), opened + (button == 1 ? 1 : 0));
  }
  // After an answer even an armed frame is not counted, so the number stays at 11.
  hub->setIsCountForRatting(true);
  hub->countRatingFrame();
  EXPECT_EQ(d.integerForKey("rating_count"), 11);
}

// ---- language, addresses, interfaces ----

TEST(HubLanguage, Table) {
  struct Case {
    const char* preferred;
    const char* code;
  };
  // Regions are dropped where the base language is known, as "de-AT" gives "de", and both forms of
  // Portuguese give "pt_BR". Chinese goes by its script or an exact region: "zh-Hant-HK" gives
  // "zh_TW", but "zh-HK" falls back to "en", as do "ar" and the empty text.
  for (auto c : {Case{"pt-PT", "pt_BR"}, Case{"pt", "pt_BR"}, Case{"zh-Hant-HK", "zh_TW"}, Case{"zh-HK", "en"},
                 Case{"zh-TW", "zh_TW"}, Case{"zh_CN", "zh_CN"}, Case{"zh-Hans", "zh_CN"}, Case{"en-GB", "en"},
                 Case{"ar", "en"}, Case{"de-AT", "de"}, Case{"ja", "ja"}, Case{"", "en"}})
    EXPECT_EQ(TessaraGlobalHandler::getLanguage(c.preferred), c.code) << c.preferred;
  // Without an argument the preferred language comes from the stored "AppleLanguages" list. The
  // key is removed again because a plain TEST has no fixture to clean up after it.
  platform::UserDefaults::standard().setObject("AppleLanguages", Value::array({"ko-KR"}));
  EXPECT_EQ(TessaraGlobalHandler::getLanguage(), "ko");
  platform::UserDefaults::standard().removeObjectForKey("AppleLanguages");
}

TEST_P(HubServicesOnIdiom, PageAddressesCarryTheOrientationSuffix) {
  seam->mobilePages = Value{{"Help_Portrait", "https://h.test/help p"},
                            {"Help_Landscape", "https://h.test/help-l"},
                            {"FAQ_Portrait", "https://h.test/faq"}};
  seam->appList = Value{{"Cam", {{"IntroPage", Value::array({"https://i.test", "/intro", "lang", "fr"})}}}};
  // The hub is made anew after the page lists are in place, so that it starts with them. The
  // fixture's pointer has to follow, or the test would go on asking the old hub.
  TessaraGlobalHandler::resetSharedInstance();
  hub = TessaraGlobalHandler::sharedInstance();
  auto& app = Application::shared();
  app.setStatusBarOrientation(InterfaceOrientation::Portrait);
  // The page name and the orientation form the key, "Help_Portrait" here, and the space in the
  // stored address comes back as %20.
  EXPECT_EQ(hub->getURLByType(1, std::nullopt), std::optional<std::string>("https://h.test/help%20p"));
  EXPECT_EQ(hub->getURLByType(6, std::nullopt), std::optional<std::string>("https://h.test/faq"));
  EXPECT_FALSE(hub->getURLByType(0, std::nullopt));
  app.setStatusBarOrientation(InterfaceOrientation::LandscapeLeft);
  EXPECT_EQ(hub->getURLByType(1, std::nullopt), std::optional<std::string>("https://h.test/help-l"));
  // "FAQ" has a portrait entry only. In landscape there is no falling back to it, so no address is
  // returned.
  EXPECT_FALSE(hub->getURLByType(6, std::nullopt));
  // The four parts of "IntroPage" are joined as host, path, "?", name, "=" and value. An
  // application that is not in the list has no address.
  EXPECT_EQ(hub->getURLByType(3, std::string("Cam")), std::optional<std::string>("https://i.test/intro?lang=fr"));
  EXPECT_FALSE(hub->getURLByType(3, std::string("Other")));
  auto forgot = hub->getURLByType(7, std::nullopt);
  ASSERT_TRUE(forgot);
  // Only the part up to "lang=" is compared, since the value behind it depends on the language of
  // the run.
  EXPECT_NE(forgot->find("/me/user/forgot_pwd?client_id=tessaraliteandroid&lang="), std::string::npos);
  EXPECT_EQ(hub->getURLByType(12, std::nullopt), std::optional<std::string>("https://rec.example.test/0/a%20b"));
  EXPECT_EQ(hub->getURLByType(13, std::nullopt), std::optional<std::string>("https://rec.example.test/1/a%20b"));
  EXPECT_FALSE(hub->getURLByType(8, std::nullopt));
}

// The list comes from the machine running the test, so only its form can be checked. An empty list
// passes as well.
TEST_P(HubServicesOnIdiom, InterfaceListOfThisMachine) {
  const Value& list = hub->arNetworkInterfaceInfo();
  ASSERT_TRUE(list.is_array());
  EXPECT_LE(list.size(), 32u);
  std::regex mac("([0-9A-F]{2}:){5}[0-9A-F]{2}");
  for (const auto& e : list) {
    std::string ip = platform::stringValue(e, "NetworkInterfaceInfo_Ip");
    EXPECT_NE(ip, "127.0.0.1");
    in_addr a{};
    // inet_pton returns 1 only for a well-formed dotted IPv4 address, which rules out empty texts
    // and IPv6.
    EXPECT_EQ(inet_pton(AF_INET, ip.c_str(), &a), 1) << ip;
    EXPECT_FALSE(platform::stringValue(e, "NetworkInterfaceInfo_Name").empty());
    std::string m = platform::stringValue(e, "NetworkInterfaceInfo_Mac");
    // An interface may come without a hardware address. If there is one, it must be six upper-case
    // hex pairs joined by colons.
    EXPECT_TRUE(m.empty() || std::regex_match(m, mac)) << m;
  }
  EXPECT_EQ(platform::UserDefaults::standard().objectForKey("net_interface"), list);
}

// Entering the setup flow turns off the idle timer, so the screen does not lock during setup, and
// leaving turns it on again. "enteringSetup" is posted on entry only, while the logging switch is
// told both times.
TEST_P(HubServicesOnIdiom, SetupFlowFlagAndStateFlags) {
  NotificationLog log({"enteringSetup"});
  hub->setIsInSetupFlow(true);
  EXPECT_TRUE(hub->isInSetupFlow());
  EXPECT_TRUE(Application::shared().isIdleTimerDisabled());
  EXPECT_EQ(log.count("enteringSetup"), 1u);
  hub->setIsInSetupFlow(false);
  EXPECT_FALSE(Application::shared().isIdleTimerDisabled());
  EXPECT_EQ(log.count("enteringSetup"), 1u);
  EXPECT_EQ(seam->count("setIsSetupLoggingActivate:1"), 1u);
  EXPECT_EQ(seam->count("setIsSetupLoggingActivate:0"), 1u);
  hub->readyToModify();
  EXPECT_TRUE(hub->isNeedShowModifyPrompt());
  hub->dataModified();
  EXPECT_FALSE(hub->isNeedShowModifyPrompt());
  pendingTessaraNo = "123";
  hub->setReSelectDone();
  EXPECT_EQ(pendingTessaraNo, "");
  auto account = std::make_shared<AccountScreen>();
  hub->setTessaraAccountDelegate(account);
  hub->setSetupDeviceInfo(std::nullopt);
  // The test still owns the screen, so an empty delegate means that the hub let go of it, not that
  // it expired.
  EXPECT_FALSE(hub->tessaraAccountDelegate());
}

// Support goes by the model number in the machine name: "iPhone3,1" is refused and "iPhone4,1"
// accepted, and an empty name counts as unsupported.
TEST(HubServices, BluetoothMachinesSiteAndWidths) {
  EXPECT_FALSE(TessaraGlobalHandler::checkIfSupportBLE4(""));
  EXPECT_FALSE(TessaraGlobalHandler::checkIfSupportBLE4("iPhone3,1"));
  EXPECT_FALSE(TessaraGlobalHandler::checkIfSupportBLE4("iPod4,1"));
  EXPECT_TRUE(TessaraGlobalHandler::checkIfSupportBLE4("iPhone4,1"));
  EXPECT_TRUE(TessaraGlobalHandler::checkIfSupportBLE4());
  auto& d = platform::UserDefaults::standard();
  d.setObject("oa_usersite", "https://eu.tessaracloud.com");
  EXPECT_TRUE(TessaraGlobalHandler::isEUSite());
  d.setObject("oa_usersite", "https://us.tessaracloud.com");
  EXPECT_FALSE(TessaraGlobalHandler::isEUSite());
  d.removeObjectForKey("oa_usersite");
  auto font = platform::ui::Font::systemFont(14);
  EXPECT_EQ(TessaraGlobalHandler::getMaxWidthOfString({}, font), 0);
  // The longest text stands in the middle, so taking the first or the last width would fail.
  EXPECT_DOUBLE_EQ(TessaraGlobalHandler::getMaxWidthOfString({"a", "a much longer text", "mid"}, font),
                   font.widthOfText("a much longer text"));
}

INSTANTIATE_TEST_SUITE_P(Idioms, HubServicesOnIdiom, ::testing::Bool(), idiomName);
