// The application menu over the real hub and integrator against the simulated home network: its
// rows per sign-in state, application list and origin, the page each row opens and where, the
// refused taps of the tablet, the help pages' addresses and analytics events, the profile row that
// waits for the cloud's answer, and the way back to the lists.
#include "SettingMenuFixture.h"

namespace accounttests {
namespace {

using Menu = SettingTableViewController;

// Turns the key constants into strings, so that a comparison with rowKeys() goes by text and order
// and a failure prints readable lists.
std::vector<std::string> keys(std::initializer_list<const char*> list) {
  return {list.begin(), list.end()};
}

class SettingMenuTest : public SettingMenuHome {};

TEST_P(SettingMenuTest, RowsFollowSignInApplicationListAndOrigin) {
  start(tablet());
  // Signed out: five rows, whatever the origin.
  openMenu(true);
  EXPECT_EQ(menu()->rowKeys(), keys({Menu::kSettings, Menu::kNewFeatures, Menu::kHowToUse, Menu::kFaq, Menu::kAbout}));
  EXPECT_EQ(menu()->settingTable()->numberOfRowsInSection(0), 5);
  // The menu is left before the sign-in state changes, so the next openMenu shows it anew instead
  // of checking rows built while signed out.
  menu()->onClickBackButton();
  driver->advance(1);

  signInToHome();
  // The list is kept because the next two openings need it empty and the last one needs it back.
  // It must not be empty here, or the final case could not show the applications row.
  const Value apps = hub->dicAppList();
  ASSERT_FALSE(apps.empty());
  hub->setDicAppList(Value::object());
  // Signed in, with no applications and opened from the local list: the five signed-out rows gain
  // news and profile, seven in all, but no push row.
  openMenu(true);
  EXPECT_EQ(menu()->rowKeys(), keys({Menu::kSettings, Menu::kNews, Menu::kNewFeatures, Menu::kHowToUse, Menu::kFaq,
                                     Menu::kProfile, Menu::kAbout}));
  menu()->onClickBackButton();
  driver->advance(1);
  // The same state opened from the other list puts the push row in front, which makes eight.
  // Restoring the applications below adds theirs at the top, which makes nine.
  openMenu(false);
  EXPECT_EQ(menu()->rowKeys(), keys({Menu::kPush, Menu::kSettings, Menu::kNews, Menu::kNewFeatures, Menu::kHowToUse,
                                     Menu::kFaq, Menu::kProfile, Menu::kAbout}));
  menu()->onClickBackButton();
  driver->advance(1);
  hub->setDicAppList(apps);
  openMenu(false);
  const auto all = keys({Menu::kApps, Menu::kPush, Menu::kSettings, Menu::kNews, Menu::kNewFeatures, Menu::kHowToUse,
                         Menu::kFaq, Menu::kProfile, Menu::kAbout});
  // Fatal on a mismatch, because the loop below uses positions in this list as row numbers of the
  // table.
  ASSERT_EQ(menu()->rowKeys(), all);
  // Each row shows its localised title and icon; the three help rows share one icon.
  const std::vector<std::string> icons = {
      "appmenu_myapps", "appmenu_pushnotification", "appmenu_settings", "appmenu_news", "appmenu_help", "appmenu_help",
      "appmenu_help",   "appmenu_profile",          "appmenu_about"};
  EXPECT_EQ(menu()->iconArray(), icons);
  for (size_t i = 0; i < all.size(); ++i) {
    auto cell = menu()->settingTable()->cellForRowAtIndexPath(IndexPath::forRow(static_cast<int64_t>(i), 0));
    ASSERT_TRUE(cell);
    // The title is looked up inside this one cell, so the same text elsewhere on the screen cannot
    // satisfy the check.
    EXPECT_TRUE(driver->findByText(platform::localizedString(all[i]), cell)) << all[i] << driver->dump(cell);
  }
  EXPECT_DOUBLE_EQ(menu()->heightForRowAtIndexPath(*menu()->settingTable(), IndexPath::forRow(0, 0)),
                   tablet() ? 76 : 44);
}

TEST_P(SettingMenuTest, EachRowOpensItsPageAboveTheMenuOrTheDetailPanesBottom) {
  start(tablet());
  signInToHome();
  auto& analytics = platform::AnalyticsClient::sharedInstance();
  analytics.reset();
  analytics.trackerWithTrackingId("UA-MENU-1");
  std::vector<platform::AnalyticsHit> hits;
  // The sink copies the hits of each batch it is handed, since the span only views them. They are
  // compared after the dispatch at the end, once all rows have been tapped.
  analytics.setSink([&](std::span<const platform::AnalyticsHit> batch) {
    hits.insert(hits.end(), batch.begin(), batch.end());
    return true;
  });
  openMenu(false);
  // The controller every page must lie on: the detail pane's first one on the tablet, the menu
  // itself on the phone. It is read once, before any tap, so a row that replaced the bottom of the
  // stack would be noticed.
  const auto bottom = tablet() ? detail()->viewControllers().front() : hub->settingTableViewController();
  struct Case {
    const char* key;
    std::string page;
    int64_t urlType;  // help pages: the hub's address type
  };
  // The profile row is not in this table because it opens nothing until the cloud has answered; it
  // has its own test. A urlType of 0 skips the web address checks.
  const std::vector<Case> cases = {{Menu::kApps, tablet() ? "MyAppsVC" : "SettingAppController", 0},
                                   {Menu::kPush, "SettingPushNotificationViewController", 0},
                                   {Menu::kSettings, "SettingRootController", 0},
                                   {Menu::kNews, "SettingNewsController", 0},
                                   {Menu::kNewFeatures, "ConsentsViewController", 4},
                                   {Menu::kHowToUse, "ConsentsViewController", 5},
                                   {Menu::kFaq, "ConsentsViewController", 6},
                                   {Menu::kAbout, "SettingAboutController", 0}};
  for (const auto& c : cases) {
    ASSERT_TRUE(tapRow(c.key)) << c.key;
    auto page = shownPage();
    ASSERT_TRUE(page) << c.key;
    EXPECT_EQ(page->className(), c.page) << c.key;
    const auto stack = pageStack();
    // Two deep means the page just opened and the bottom one, with nothing left over from the row
    // tapped before.
    ASSERT_EQ(stack.size(), 2u) << c.key;
    EXPECT_EQ(stack.front(), bottom) << c.key;
    // The three help rows share one page class, so the class name cannot tell them apart; the
    // address and the title do.
    if (c.urlType) {
      auto web = std::dynamic_pointer_cast<ConsentsViewController>(page);
      ASSERT_TRUE(web);
      // An address the hub does not have compares as an empty string, so the page must then hold
      // an empty one too.
      EXPECT_EQ(web->strUrl(), hub->getURLByType(c.urlType, std::nullopt).value_or("")) << c.key;
      EXPECT_FALSE(web->showPanel());
      EXPECT_EQ(web->title(), platform::localizedString(c.key));
    }
    if (std::string(c.key) == Menu::kApps && tablet()) {
      auto apps = std::dynamic_pointer_cast<MyAppsVC>(page);
      ASSERT_TRUE(apps);
      EXPECT_EQ(apps->apps().size(), hub->dicAppList().size());
    }
    EXPECT_FALSE(driver->hasAlert()) << c.key << ": " << driver->alertMessage();
    // Going back after each row gives the next case the same starting stack, which the depth check
    // above relies on.
    backToMenu();
  }
  // Dispatching hands the collected events to the sink; hits is read only after this.
  ASSERT_TRUE(analytics.dispatch());
  std::vector<std::tuple<std::string, std::string, std::string>> events;
  for (const auto& h : hits) events.emplace_back(h.event.category, h.event.action, h.event.label.value_or(""));
  // The news page counts its first showing itself.
  EXPECT_EQ(events, (std::vector<std::tuple<std::string, std::string, std::string>>{
                        {"News", "Enter_News", "Enter_News"},
                        {"New_Features", "Enter_New_Features", "Enter_New_Feaures"},
                        {"How_To_Use", "Enter_How_To_Use", "Enter_How_To_Use"},
                        {"FAQ", "Enter_FAQ", "Enter_FAQ"}}));
  // Four of the eight rows count an event, in the order they were tapped, each with the value 1;
  // the applications, push, settings and about rows add none.
  for (const auto& h : hits) EXPECT_EQ(h.event.value, 1);
}

TEST_P(SettingMenuTest, TabletRefusesTheSelectedRowAndTapsBetweenTwoPages) {
  if (!tablet()) GTEST_SKIP() << "the tablet's guard";
  start(true);
  signInToHome();
  openMenu(false);
  ASSERT_TRUE(tapRow(Menu::kAbout));
  auto about = shownPage();
  // A second tap on the selected row is refused, and the page stays the very same object rather
  // than a new one of the same class.
  EXPECT_FALSE(tapRow(Menu::kAbout));
  EXPECT_EQ(shownPage(), about);
  // With the flag off the detail pane counts as still changing pages, so a tap on a different row
  // is refused as well.
  detail()->setIsContentLoaded(false);
  EXPECT_FALSE(tapRow(Menu::kSettings));
  EXPECT_EQ(shownPage(), about);
  detail()->setIsContentLoaded(true);
  // The row refused a moment ago opens once the flag is on again, which shows that the flag alone
  // held it back. The depth of two below shows that the new page took the place of the about page.
  ASSERT_TRUE(tapRow(Menu::kSettings));
  EXPECT_EQ(shownPage()->className(), "SettingRootController");
  EXPECT_EQ(pageStack().size(), 2u);
}

TEST_P(SettingMenuTest, PushDisabledShowsTheAlertAndOpensThePageAllTheSame) {
  start(tablet());
  signInToHome();
  // The failure has to be reported before the menu opens, because the menu passes the state it
  // read on to the push page.
  lifecycle::failToRegisterForRemoteNotifications("not allowed");
  // The menu reads the registration each time it shows.
  openMenu(false);
  ASSERT_FALSE(menu()->isPushNotificationEnabled());
  // The tap counts as accepted although it raises an alert: the alert informs and does not stop
  // the page from opening.
  ASSERT_TRUE(tapRow(Menu::kPush));
  ASSERT_TRUE(driver->hasAlert());
  EXPECT_EQ(driver->alertTitle(), platform::localizedString("ERR_MSG_TITLE_PUSH_NOTIFICATION_NOT_ENABLED"));
  EXPECT_EQ(driver->alertMessage(), platform::localizedString("ALERT_PUSH_NOTIFICATION_NOT_ENABLED"));
  auto page = std::dynamic_pointer_cast<SettingPushNotificationViewController>(shownPage());
  ASSERT_TRUE(page);
  EXPECT_FALSE(page->isPushNotificationEnabled());
  // The rows are laid out first, so that their switches exist when pushSwitches collects them.
  page->tableView()->layoutIfNeeded();
  for (const auto& sw : pushSwitches(page)) {
    ASSERT_TRUE(sw);
    EXPECT_FALSE(sw->isEnabled());
  }
}

TEST_P(SettingMenuTest, APushTokenArrivingAfterTheMenuLoadedCounts) {
  // The platform answers the registration after launch: the menu was made (and, on phones, loaded
  // under the tabs) while the application was not yet registered.
  lifecycle::failToRegisterForRemoteNotifications("not yet");
  start(tablet());
  signInToHome();
  // Asking for the view loads it, so on both idioms the menu has loaded before the token arrives.
  menu()->view();
  lifecycle::registerForRemoteNotifications();
  lifecycle::deliverDeviceToken({0x0a, 0x1b, 0x2c, 0x3d});
  // The menu is shown here for the first time since the token came. A state read only at loading
  // would still say not registered and bring up the alert.
  openMenu(false);
  EXPECT_TRUE(menu()->isPushNotificationEnabled());
  ASSERT_TRUE(tapRow(Menu::kPush));
  EXPECT_FALSE(driver->hasAlert()) << driver->alertTitle();
  auto page = std::dynamic_pointer_cast<SettingPushNotificationViewController>(shownPage());
  ASSERT_TRUE(page);
  EXPECT_TRUE(page->isPushNotificationEnabled());
}

TEST_P(SettingMenuTest, ProfileOpensWithTheCloudsAnswerOnly) {
  start(tablet());
  signInToHome();
  openMenu(false);
  // The stack is compared as a whole, so a page pushed or replaced by the wrong answer would show.
  const auto before = pageStack();
  // Other answers open nothing.
  menu()->onTessaraAccountDidReceiveData(TessaraAccountResponseData{0x10E, "no", {}});
  EXPECT_EQ(pageStack(), before);
  // Counted just before the tap, so a request left from sign-in cannot pass for the one the row
  // sends.
  const size_t asked = requestsTo("/me/user/info");
  ASSERT_TRUE(tapRow(Menu::kProfile));
  // The page appears only after a round trip to the simulated cloud, so the test waits for it;
  // shownPage() may be null meanwhile.
  ASSERT_TRUE(waitFor([&] { return shownPage() && shownPage()->className() == "MyProfileViewController"; }))
      << (shownPage() ? shownPage()->className() : "none");
  EXPECT_GT(requestsTo("/me/user/info"), asked);
  auto profile = std::dynamic_pointer_cast<MyProfileViewController>(shownPage());
  ASSERT_TRUE(profile);
  EXPECT_EQ(profile->profileData().email().value_or(""), account());
  EXPECT_EQ(pageStack().size(), 2u);
  // The push's animation ends before the hub goes: left running, it holds both pages at exit.
  driver->advance(1);
}

TEST_P(SettingMenuTest, BackReturnsToTheListTheMenuCameFrom) {
  start(tablet());
  signInToHome();
  // The log records the numbers posted with the mode switch, and the tablet's branch reads the
  // newest after each Back.
  devicetests::PostLog modes(kModeSwitchNotification);
  for (bool local : {true, false}) {
    openMenu(local);
    ASSERT_TRUE(driver->tapBarButton(menu()->navigationItem().leftBarButtonItem())) << driver->lastError();
    driver->advance(1);
    if (tablet()) {
      // Back on the tablet tells the rest of the application which list to show: 1 for the local
      // one, 2 for the other. The master pane must also have dropped the menu.
      EXPECT_EQ(modes.numbers().back(), local ? 1 : 2);
      EXPECT_NE(master()->topViewController(), hub->settingTableViewController());
    } else {
      // On the phone Back ends with the tab bar controller on top of the navigation stack,
      // whichever list the menu came from.
      EXPECT_EQ(hub->mainNavigationController()->topViewController(),
                std::static_pointer_cast<ViewController>(hub->mainTabBarController()));
    }
  }
}

// Runs each TEST_P above twice, with the parameter false and true; tablet() picks the phone's or
// the tablet's expectations.
INSTANTIATE_TEST_SUITE_P(Idioms, SettingMenuTest, ::testing::Bool(), idiomName);

}  // namespace
}  // namespace accounttests
