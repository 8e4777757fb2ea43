// The settings page (account rows, mute, sign-out), the push switches (states, the change list, the
// requests the cloud receives and keeps, refusals) and the about page (version, links, build date),
// over the real hub and integrator against the simulated home network.
#include "SettingMenuFixture.h"

namespace accounttests {
namespace {

using Menu = SettingTableViewController;
using Push = SettingPushNotificationViewController;

// Adds to the menu's fixture the way to the settings page and to its cells. In the table, section
// 0 holds the account rows, e-mail then sign-out, and section 1 starts with mute.
class SettingPagesTest : public SettingMenuHome {
 protected:
  // Returns null when the tap opened some other page or none, so callers assert the result before
  // using it. The table is laid out here so that its cells can be read at once.
  std::shared_ptr<SettingRootController> openSettings(bool local) {
    openMenu(local);
    tapRow(Menu::kSettings);
    auto page = std::dynamic_pointer_cast<SettingRootController>(shownPage());
    if (page) page->mainTable()->layoutIfNeeded();
    return page;
  }
  // Takes the row before the section, in the order of IndexPath::forRow: cell(page, 0, 1) is the
  // mute row, not sign-out.
  std::shared_ptr<TableViewCell> cell(const std::shared_ptr<SettingRootController>& page, int64_t row,
                                      int64_t section) {
    return page->mainTable()->cellForRowAtIndexPath(IndexPath::forRow(row, section));
  }
};

TEST_P(SettingPagesTest, SignedOutDimsTheAccountRowsAndMuteIsWrittenAtOnce) {
  start(tablet());
  auto page = openSettings(true);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->title(), platform::localizedString("SETTING_TITLE"));
  // Both account rows are dimmed and also refuse touches; the fading alone would leave them
  // working.
  for (int64_t row : {0, 1}) {
    auto c = cell(page, row, 0);
    ASSERT_TRUE(c);
    EXPECT_DOUBLE_EQ(c->alpha(), 0.2) << row;
    EXPECT_FALSE(c->isUserInteractionEnabled()) << row;
    EXPECT_FALSE(c->textLabel()->isEnabled()) << row;
  }
  EXPECT_EQ(cell(page, 0, 0)->detailTextLabel()->text(), "");
  // A tap on sign-out does nothing without an account.
  EXPECT_FALSE(driver->selectRow(page->mainTable(), IndexPath::forRow(1, 0)) && hub->isSignIn());
  // The switch is the row's accessory view. The cast gives null for any other kind of view, which
  // the assertion catches.
  auto mute = std::dynamic_pointer_cast<Switch>(cell(page, 0, 1)->accessoryView());
  ASSERT_TRUE(mute);
  EXPECT_FALSE(mute->isOn());
  ASSERT_TRUE(driver->toggleSwitch(mute)) << driver->lastError();
  auto& d = platform::UserDefaults::standard();
  EXPECT_TRUE(d.boolForKey("mute"));
  // Written to the file at once: a fresh read (what a live page started later reads) sees it.
  d.reload();
  EXPECT_TRUE(d.boolForKey("mute"));
  // Toggling back checks that off is written as promptly as on; the reload makes the value come
  // from the file, not from memory.
  ASSERT_TRUE(driver->toggleSwitch(mute));
  d.reload();
  EXPECT_FALSE(d.boolForKey("mute"));
}

TEST_P(SettingPagesTest, SignOutClearsTheAccountAndShowsTheSignIn) {
  start(tablet());
  signInToHome();
  auto& d = platform::UserDefaults::standard();
  // Planted so that its absence after sign-out proves the sign-out removed it, rather than it
  // never having been there.
  d.setObject("firsttap", true);
  auto page = openSettings(false);
  ASSERT_TRUE(page);
  auto email = cell(page, 0, 0);
  EXPECT_DOUBLE_EQ(email->alpha(), 1);
  EXPECT_EQ(email->textLabel()->text(), "Email");
  EXPECT_EQ(email->detailTextLabel()->text(), account());
  // Row 1 of the account section signs out. The hub's state, the stored account and the planted
  // default must all be gone afterwards.
  ASSERT_TRUE(driver->selectRow(page->mainTable(), IndexPath::forRow(1, 0)));
  driver->advance(1);
  EXPECT_FALSE(hub->isSignIn());
  EXPECT_FALSE(hub->getStoredAccount());
  EXPECT_FALSE(d.hasKey("firsttap"));
  // The tablet presents the sign-in flow over the split view, while the phone rebuilds its
  // navigation stack and shows the sign-in page.
  if (tablet()) {
    auto split = hub->mainRootController()->splitViewController();
    EXPECT_TRUE(std::dynamic_pointer_cast<AccountFlowPage>(split->presentedViewController()));
  } else {
    auto nav = hub->mainNavigationController();
    const auto stack = nav->viewControllers();
    // Fatal on a wrong size, since the next two checks index the stack: the menu at the bottom,
    // the tab bar controller above it.
    ASSERT_EQ(stack.size(), 2u);
    EXPECT_EQ(stack[0], hub->settingTableViewController());
    EXPECT_EQ(stack[1], std::static_pointer_cast<ViewController>(hub->mainTabBarController()));
    EXPECT_EQ(hub->mainTabBarController()->selectedIndex(), 1);
    auto shown = driver->visibleViewController();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->className(), "tessaraSignInViewController");
  }
}

// Calls the push page's two decisions directly on camera records, without a hub or network:
// whether the cloud has push on for this application, and whether the camera offers it at all.
TEST(PushStateTable, EnabledTypeAndBundleIdentifierDecide) {
  // The application's information is shared by the whole process, so the identifier is saved here
  // and put back at the end.
  const std::string saved = platform::app::infoString("CFBundleIdentifier");
  platform::app::setInfo("CFBundleIdentifier", "com.example.tessaralite");
  struct Case {
    const char* service;  // JSON of "tessara_service", or "" for none
    bool on;
  };
  // On needs both parts. The type must be "ios;" followed by this application's identifier, and
  // "enabled" must be true or a non-zero number: 1 and true pass, while 0, "0" and a missing field
  // do not.
  const Case cases[] = {
      {"", false},
      {R"({"type": "ios;com.example.tessaralite", "enabled": 1})", true},
      {R"({"type": "ios;com.example.tessaralite", "enabled": 0})", false},
      {R"({"type": "ios;com.example.tessaralite", "enabled": "0"})", false},
      {R"({"type": "ios;com.example.tessaralite", "enabled": true})", true},
      {R"({"type": "ios;com.example.tessaralite"})", false},
      {R"({"type": "ios;com.example.other", "enabled": 1})", false},
      {R"({"type": "email;com.example.tessaralite", "enabled": 1})", false},
      {R"({"enabled": 1})", false},
  };
  for (const auto& c : cases) {
    Value camera = {{"group", "CAMERA"}, {"korvono", "T1"}};
    // An empty text leaves the field out of the record altogether, which tests a camera with no
    // entry rather than one with an empty entry.
    if (*c.service) camera["tessara_service"] = Value::parse(c.service);
    EXPECT_EQ(Push::cloudState(camera), c.on) << c.service;
  }
  const std::string self = platform::app::infoString("CFBundleName");
  // The smallest record that counts as available: the MPN feature, push_enable "1" and this
  // application's own name in the list.
  const Value available = {{"device_feature", {"MPN"}}, {"push_enable", "1"}, {"app", {self}}};
  EXPECT_TRUE(Push::isAvailable(available));
  // Each round removes one field from a fresh copy, so every refusal is down to that field alone.
  for (const char* drop : {"device_feature", "push_enable", "app"}) {
    Value v = available;
    v.erase(drop);
    EXPECT_FALSE(Push::isAvailable(v)) << drop;
  }
  // Here the field is present but holds "0", which must refuse just as its absence does.
  Value zero = available;
  zero["push_enable"] = "0";
  EXPECT_FALSE(Push::isAvailable(zero));
  platform::app::setInfo("CFBundleIdentifier", saved);
}

TEST_P(SettingPagesTest, ChangeListIsTheSwitchesThatDifferAndTheCloudKeepsWhatIsSent) {
  start(tablet());
  signInToHome();
  auto page = openPushPage();
  ASSERT_TRUE(page);
  // The account's cameras, the demo camera first; the test switches the demo camera's push.
  const size_t cameras = page->arCameras().size();
  ASSERT_GE(cameras, 1u);
  EXPECT_TRUE(page->tableView()->tableHeaderView());
  auto switches = pushSwitches(page);
  // One switch for each camera, in the same order, so index 0 means the same camera in the
  // switches, the list and the states.
  ASSERT_EQ(switches.size(), cameras);
  ASSERT_TRUE(switches[0]);
  EXPECT_FALSE(switches[0]->isOn());
  EXPECT_TRUE(switches[0]->isEnabled());
  // Later checks compare with this count, so requests sent before this point do not matter.
  const size_t before = pushPosts();
  // Phone only, because the phone holds its changes until the page is left. The tablet sends on
  // the toggle itself, so two toggles there would not be free of requests.
  if (!tablet()) {
    // Two toggles: nothing differs, Back pops without a request.
    ASSERT_TRUE(driver->toggleSwitch(switches[0])) << driver->lastError();
    // The list holds differences from the cloud's state, not a history of taps: the first toggle
    // adds the camera and the second takes it out again.
    EXPECT_EQ(page->arModifiedCameras().size(), 1u);
    ASSERT_TRUE(driver->toggleSwitch(switches[0]));
    EXPECT_TRUE(page->arModifiedCameras().empty());
    ASSERT_TRUE(driver->tapBarButton(page->navigationItem().leftBarButtonItem()));
    driver->advance(1);
    EXPECT_EQ(pushPosts(), before);
    EXPECT_EQ(shownPage(), hub->settingTableViewController());
    // The comma operator taps the row first and then reads the page that tap opened. The page and
    // its switches are fetched again because the earlier ones belong to the page that was popped.
    page = std::dynamic_pointer_cast<Push>((tapRow(Menu::kPush), shownPage()));
    ASSERT_TRUE(page);
    page->tableView()->layoutIfNeeded();
    switches = pushSwitches(page);
  }
  ASSERT_TRUE(driver->toggleSwitch(switches[0]));
  // The list stores the wanted state as the text "1" under "ios"; the request checked below
  // carries it as the number 1 under "enabled".
  EXPECT_EQ(page->arModifiedCameras(), Value::parse(R"([{"korvono": "TSDEMO01", "ios": "1"}])"));
  if (!tablet()) {
    EXPECT_EQ(pushPosts(), before);  // the phone sends when leaving
    ASSERT_TRUE(driver->tapBarButton(page->navigationItem().leftBarButtonItem()));
  }
  // Equality rather than at least: one toggle must lead to one request.
  ASSERT_TRUE(waitFor([&] { return pushPosts() == before + 1; }));
  const Value body = pushPostBodies().back();
  EXPECT_EQ(body["data"]["services"][0]["name"], "mpn");
  // The whole device entry is compared, so an extra or missing field fails too. The type joins
  // "ios" and the bundle identifier with a semicolon, the form cloudState reads back.
  EXPECT_EQ(body["data"]["services"][0]["devices"],
            Value::parse(std::string(R"([{"tessara_id": "TSDEMO01", "type": "ios;com.example.tessaralite",)") +
                         R"( "enabled": 1, "token": ")" + kPushToken + R"("}])"));
  // The cloud logs a request as it arrives and keeps its entries once it has handled it.
  EXPECT_TRUE(waitFor([&] { return cloud().pushEntries().size() == 1u; })) << cloud().pushEntries().dump();
  if (tablet()) {
    // Answered 265 after the list was read again: the states come from the new list.
    ASSERT_TRUE(waitFor([&] {
      return page->arModifiedCameras().empty() && page->arPushNotificationStatus().size() == cameras &&
             platform::boolValue(page->arPushNotificationStatus()[0]);
    }));
    EXPECT_TRUE(pushSwitches(page)[0]->isOn());
  } else {
    // The phone's page goes back to the menu by itself once the request has been answered.
    ASSERT_TRUE(waitFor([&] { return shownPage() == hub->settingTableViewController(); }));
  }
  // The cloud lists the entry with the devices: the camera is on when the page opens again.
  ASSERT_TRUE(waitFor([&] { return cloudCamera() && Push::cloudState(*cloudCamera()); }));
  hub->forceCloseProgressHUD();
  // The tablet refuses a tap on the row already selected, so another row is opened first;
  // otherwise the push page would never be made anew.
  if (tablet()) tapRow(Menu::kAbout);
  tapRow(Menu::kPush);
  page = std::dynamic_pointer_cast<Push>(shownPage());
  ASSERT_TRUE(page);
  page->tableView()->layoutIfNeeded();
  EXPECT_TRUE(pushSwitches(page)[0]->isOn());
}

TEST_P(SettingPagesTest, RefusalShowsOneAlertAndBackRetriesOnceThenLeaves) {
  start(tablet());
  signInToHome();
  // Set before the toggle, because on the tablet the toggle already sends the request.
  cloud().setRefusePushSettings(true);
  auto page = openPushPage();
  ASSERT_TRUE(page);
  auto sw = pushSwitches(page)[0];
  const size_t before = pushPosts();
  ASSERT_TRUE(driver->toggleSwitch(sw));
  // The tablet has sent its request by now; the phone sends on Back, so it needs that tap before
  // there is anything to refuse.
  if (!tablet()) {
    ASSERT_TRUE(driver->tapBarButton(page->navigationItem().leftBarButtonItem()));
  }
  ASSERT_TRUE(waitFor([&] { return driver->hasAlert(); }));
  EXPECT_EQ(pushPosts(), before + 1);
  EXPECT_EQ(driver->alertTitle(), "");
  EXPECT_EQ(alertTag(), Push::kFailureAlertTag);
  EXPECT_FALSE(driver->alertMessage().empty());
  EXPECT_EQ(myUIString::sharedInstance()->queuedAlertCount(), 0u);  // one alert
  EXPECT_EQ(shownPage(), page);
  // After the refusal the change stays in the list and the switch stays where the user put it, so
  // there is still something to retry.
  EXPECT_EQ(page->arModifiedCameras().size(), 1u);
  EXPECT_TRUE(sw->isOn());
  // The first alert is cleared away, so the next hasAlert() can only be the answer to the retry.
  resetPresenter();
  hub->forceCloseProgressHUD();
  // The retry belongs to the phone's Back button; the tablet's part ends with the single alert.
  if (tablet()) return;
  // Back retries once; the retry fails too and the page leaves, the changes dropped.
  ASSERT_TRUE(driver->tapBarButton(page->navigationItem().leftBarButtonItem()));
  ASSERT_TRUE(waitFor([&] { return driver->hasAlert(); }));
  // Two requests in all, the first attempt and one retry. The page then leaves even though the
  // retry failed, so a cloud that keeps refusing cannot trap the user on it.
  EXPECT_EQ(pushPosts(), before + 2);
  driver->advance(1);
  EXPECT_EQ(shownPage(), hub->settingTableViewController());
  // The test's own pointer keeps the popped page alive, so its emptied list can still be read.
  EXPECT_TRUE(page->arModifiedCameras().empty());
  EXPECT_TRUE(cloud().pushEntries().empty());
}

TEST_P(SettingPagesTest, WithoutAPushTokenNothingIsSentAndThePageSaysSo) {
  start(tablet());
  signInToHome();
  // Removed after sign-in and before the toggle, so the account is in order and only the token is
  // lacking when the page would send.
  platform::UserDefaults::standard().removeObjectForKey("push_token");
  auto page = openPushPage();
  ASSERT_TRUE(page);
  const size_t before = pushPosts();
  ASSERT_TRUE(driver->toggleSwitch(pushSwitches(page)[0]));
  if (!tablet()) {
    ASSERT_TRUE(driver->tapBarButton(page->navigationItem().leftBarButtonItem()));
  }
  // No answer from the network is awaited here: the page finds the missing token itself, and a
  // second of the driver's time brings up the alert.
  driver->advance(1);
  ASSERT_TRUE(driver->hasAlert());
  EXPECT_EQ(driver->alertMessage(), platform::localizedString("ALERT_PUSH_NOTIFICATION_NO_TOKEN"));
  EXPECT_EQ(pushPosts(), before);
  // On the phone this also shows that Back did not leave: the page stays under the alert.
  EXPECT_EQ(shownPage(), page);
}

TEST_P(SettingPagesTest, UnavailableRowsTakeNoTouch) {
  start(tablet());
  signInToHome();
  // Each case names one reason for a camera to be unavailable and the edit of its record that
  // causes it.
  struct Case {
    const char* what;
    std::function<void(Value&)> spoil;
  };
  const std::vector<Case> cases = {
      {"no MPN", [](Value& c) { c["device_feature"] = Value::array(); }},
      {"push_enable 0", [](Value& c) { c["push_enable"] = "0"; }},
      {"application not listed", [](Value& c) { c["app"] = Value::array({"Other App"}); }},
  };
  for (const auto& c : cases) {
    Value* camera = cloudCamera();
    ASSERT_TRUE(camera);
    // The pointer leads into the simulated cloud's own record, so a copy is kept and written back
    // after the checks. Otherwise the reasons would pile up from case to case.
    const Value kept = *camera;
    c.spoil(*camera);
    auto page = openPushPage();
    ASSERT_TRUE(page) << c.what;
    auto row = page->tableView()->cellForRowAtIndexPath(IndexPath::forRow(0, 0));
    ASSERT_TRUE(row);
    // The row as a whole refuses touches and carries the unavailable mark; the driver's attempt on
    // the switch must then fail and leave the change list empty.
    EXPECT_FALSE(row->isUserInteractionEnabled()) << c.what;
    EXPECT_TRUE(driver->findByTestId("push-unavailable", row)) << c.what;
    EXPECT_FALSE(driver->toggleSwitch(std::dynamic_pointer_cast<Switch>(row->accessoryView()))) << c.what;
    EXPECT_TRUE(page->arModifiedCameras().empty()) << c.what;
    *camera = kept;
    menu()->onClickBackButton();
    driver->advance(1);
    // The phone's stack is set by hand to the menu below the tab bar controller, the order it also
    // has after sign-out, so the next case can open the menu again.
    if (!tablet()) {
      hub->mainNavigationController()->setViewControllers(
          {hub->settingTableViewController(), hub->mainTabBarController()}, false);
      driver->runUntilIdle();
    }
  }
}

TEST_P(SettingPagesTest, TabletLeavingWithNothingPendingKeepsTheNextPage) {
  if (!tablet()) GTEST_SKIP() << "the tablet's detail pane";
  start(true);
  signInToHome();
  auto page = openPushPage();
  ASSERT_TRUE(page);
  const size_t before = pushPosts();
  // Opening another row makes the push page leave with an empty change list. If leaving popped a
  // page even then, it would take the about page that has just been put in its place.
  ASSERT_TRUE(tapRow(Menu::kAbout));
  driver->advance(1);
  EXPECT_EQ(shownPage()->className(), "SettingAboutController");
  EXPECT_EQ(pageStack().size(), 2u);
  EXPECT_EQ(pushPosts(), before);
}

// The about page ------------------------------------------------------------------------------

// Web page addresses the tests choose, in place of the feature file's.
class WebPagesSeam : public HubIntegratorSeam {
 public:
  // Addresses by tag; a test may fill or change them while the seam is installed.
  std::map<std::string, std::string> pages;
  std::optional<std::string> getWebPagesURLByTag(Tsi&, const std::string& tag) override {
    auto it = pages.find(tag);
    // An unknown tag gives no value, while a tag listed with an empty text gives that empty text,
    // so a test can set up either kind of missing page.
    if (it == pages.end()) return std::nullopt;
    return it->second;
  }
};

TEST_P(SettingPagesTest, AboutShowsTheVersionAndOpensTheLinks) {
  // The two values differ so that the line shows which goes where: 2.3.4 follows the "v" and 2.3
  // follows "build".
  platform::app::setInfo("CFBundleVersion", "2.3.4");
  platform::app::setInfo("CFBundleShortVersionString", "2.3");
  start(tablet());
  signInToHome();
  openMenu(false);
  ASSERT_TRUE(tapRow(Menu::kAbout));
  auto about = std::dynamic_pointer_cast<SettingAboutController>(shownPage());
  ASSERT_TRUE(about);
  EXPECT_EQ(about->versionLine()->text(), platform::app::infoString("CFBundleDisplayName") + " v2.3.4 build 2.3");
  ASSERT_TRUE(about->termsLink() && about->privacyLink());
  EXPECT_FALSE(about->isCNSite());
  // Read from the hub rather than written out here, so the expected address follows the feature
  // file in use.
  const std::string tos = hub->getURLByWebPageTag("tos").value_or("");
  ASSERT_FALSE(tos.empty());
  ASSERT_TRUE(driver->tap(about->termsLink())) << driver->lastError();
  driver->advance(1);
  auto web = std::dynamic_pointer_cast<ConsentsViewController>(about->navigationController()->topViewController());
  ASSERT_TRUE(web);
  EXPECT_EQ(web->strUrl(), tos + "?lang=" + TessaraGlobalHandler::getLanguage());
  EXPECT_EQ(web->title(), platform::localizedString("checkbox_mainview_privacynterms_2"));
  // The web page was pushed on the about page's own navigation controller; popping it without
  // animation puts the about page back on top.
  about->navigationController()->popViewControllerAnimated(false);
  driver->runUntilIdle();

  // The China site: its own pages unchanged, or the general one without a language when it has none.
  auto seam = std::make_shared<WebPagesSeam>();
  seam->pages = {{"tos", "https://t.example/tos"},
                 {"tos_cn", "https://t.example/cn/tos"},
                 {"privacy", "https://t.example/privacy"},
                 {"privacy_cn", ""}};
  // From here the hub's web page lookups are answered by the map above, until the null seam is
  // installed below.
  HubIntegratorSeam::install(seam);
  // The host is given in capitals, so this also shows that the match ignores case.
  about->upDateisCNSiteWithHost("API.TESSARACLOUD.CN");
  EXPECT_TRUE(about->isCNSite());
  about->upDateisCNSiteWithHost("api.example.com");
  EXPECT_TRUE(about->isCNSite());  // another host leaves it
  // The China page exists and is used as it stands, with no language added.
  EXPECT_EQ(about->linkAddress("tos"), "https://t.example/cn/tos");
  // The China entry is empty, so the general address is used, still without a language because the
  // site is still China.
  EXPECT_EQ(about->linkAddress("privacy"), "https://t.example/privacy");
  // No host at all clears the setting, unlike a different host. The general address then gets its
  // language again.
  about->upDateisCNSiteWithHost(std::nullopt);
  EXPECT_FALSE(about->isCNSite());
  EXPECT_EQ(about->linkAddress("privacy"), "https://t.example/privacy?lang=" + TessaraGlobalHandler::getLanguage());
  HubIntegratorSeam::install(nullptr);
  platform::app::setInfo("CFBundleVersion", "1.0.0");
  platform::app::setInfo("CFBundleShortVersionString", "1.0.0");
}

TEST_P(SettingPagesTest, BuildDateAfterThreeTapsAndADoubleTapInTestBuildsOnly) {
  start(tablet());
  openMenu(true);
  ASSERT_TRUE(tapRow(Menu::kAbout));
  auto about = std::dynamic_pointer_cast<SettingAboutController>(shownPage());
  ASSERT_TRUE(about && about->logo());
  const std::string savedMode = platform::app::infoString("RunMode");
  // Seconds since 1970: 100000000 falls in early March 1973, far enough from New Year that every
  // time zone gives the same year.
  platform::app::setInfo("CFBuildDate", "100000000");
  // Makes the given number of single taps and then one double tap, the gesture that asks for the
  // build date.
  auto taps = [&](int singles) {
    for (int i = 0; i < singles; ++i) {
      ASSERT_TRUE(driver->tap(about->logo())) << driver->lastError();
      driver->advance(1);  // the single tap fires once the double tap has failed
    }
    ASSERT_TRUE(driver->doubleTap(about->logo())) << driver->lastError();
    driver->advance(1);
  };
  for (const char* mode : {"preview", "adhoc", "release"}) {
    platform::app::setInfo("RunMode", mode);
    // Cleared for each mode, so text shown in the previous round cannot pass for this one's.
    about->debugLabel()->setText("");
    // Four single taps are one too many: the double tap shows nothing and sets the count back to
    // 0, so the three taps that follow start afresh.
    taps(4);
    EXPECT_EQ(about->debugLabel()->text(), "") << mode;
    EXPECT_EQ(about->clickCount(), 0);
    taps(3);
    const bool shows = std::string(mode) != "release";
    // Searching backwards from position 0 can only match at the very start, so this asks whether
    // the text begins with the prefix.
    EXPECT_EQ(about->debugLabel()->text().rfind("BuildDate : ", 0) == 0, shows) << mode;
    if (shows) {
      const std::string text = about->debugLabel()->text();
      // The prefix has 12 characters, the date 24 and the line break 1, 37 in all: the fixed form
      // of the C library's ctime.
      EXPECT_EQ(text.size(), std::string("BuildDate : ").size() + 24 + 1) << text;
      EXPECT_EQ(text.back(), '\n');
      EXPECT_NE(text.find("1973"), std::string::npos);
    }
  }
  platform::app::setInfo("RunMode", savedMode);
}

// Runs the page tests for phone and tablet. PushStateTable is a plain TEST of its own and runs
// once, since its decisions do not depend on the device.
INSTANTIATE_TEST_SUITE_P(Idioms, SettingPagesTest, ::testing::Bool(), idiomName);

}  // namespace
}  // namespace accounttests
