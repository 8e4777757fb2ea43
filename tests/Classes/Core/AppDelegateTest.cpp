// The application delegate on the virtual clock, phone and tablet: the launch sequence, becoming
// active, the foreground check for a pending launch, remote notifications, the token, launches by
// URL and the four per-user stores.
#include <gtest/gtest.h>

#include "AppGlobals.h"
#include "HubFixture.h"
#include "NSStringEncode.h"
#include "TessaraLauncher.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/net/NetworkReachability.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/Driver.h"
#include "support/StandInPages.h"
#include "tessaraLiteAppDelegate.h"

using namespace platform::ui;
using platform::Value;
namespace lc = platform::ui::lifecycle;

namespace {
// Shared by launch() and setNetwork(). The provider installed in launch() reads it at query time,
// so a test can cut or restore the network without installing a new provider.
uint32_t g_flags = platform::net::kReachabilityReachable;
}

// Fixture that stands in for one process start. launch() clears the shared stores, then has the
// platform create and start the delegate, and leaves hub, window and seam ready for the test. The
// seam records what the hub sends, and alertTag() reads what the window shows.
class AppDelegateBase : public HubTestBase {
 protected:
  // A process start in the idiom: nothing made yet, then the platform's launch.
  void launch(bool tablet, bool newVersion = false, bool network = true) {
    // The virtual clock goes on before the delegate exists, so delays it schedules move only when
    // a test advances time.
    auto& loop = platform::RunLoop::main();
    loop.useVirtualClock(true);
    platform::reloadLocalizedStrings();
    auto& app = Application::shared();
    app.reset();
    app.setIdiom(tablet ? UserInterfaceIdiom::Pad : UserInterfaceIdiom::Phone);
    if (tablet) app.setScreenSize({768, 1024});
    auto& d = platform::UserDefaults::standard();
    // The defaults outlive a single test, so values left by an earlier one are dropped here.
    // Otherwise a stored account, token or first-tap list would change the branches taken below.
    for (const char* k : {"signin", "rating_count", "username", "password", "cost_reminder", "push_token", "firsttap",
                          "promote_gen2", "dev_nick", "customdiction", "Settings.LastVersionRun"})
      d.removeObjectForKey(k);
    // A known starting value: the launch of a new version must remove it, the launch of a known
    // version must leave it at 4.
    d.setObject("rating_count", 4);
    // Storing the running version makes this a known version. With newVersion the key stays absent
    // after the loop above, and the delegate takes the start for a new version.
    if (!newVersion) d.setObject("Settings.LastVersionRun", platform::app::version());
    // A stored false keeps the cost reminder quiet, so tests that look for another alert, or for
    // none, are not disturbed by it.
    d.setObject("cost_reminder", false);
    pendingTessaraNo.clear();
    g_flags = network ? platform::net::kReachabilityReachable : 0u;
    platform::net::setFlagsProvider([](const platform::net::ReachabilityTarget&) { return g_flags; });
    seam = std::make_shared<RecordingSeam>();
    // The recording seam goes in before the shared hub is reset and fetched again, so the requests
    // counted through seam->count() come from this launch's hub.
    HubIntegratorSeam::install(seam);
    standin_pages::reset();
    resetPresenter();
    TessaraGlobalHandler::resetSharedInstance();
    platform::AnalyticsClient::sharedInstance().reset();
    lc::reset();
    // Creating the delegate must follow lc::reset(), which clears the shared delegate, and must
    // come before finishLaunching(), which needs one to call.
    delegate = tessaraLiteAppDelegate::create();
    // Set before the launch, so a reload made during the launch itself would be counted too.
    delegate->setUpdateAndReloadFeatureFile([this] { ++featureReloads; });
    lc::finishLaunching();
    hub = TessaraGlobalHandler::sharedInstance();
    window = delegate->window();
    // Lets work queued by the launch finish, so a test starts from a settled screen.
    loop.runUntilIdle();
  }
  void TearDown() override {
    // Termination comes first, while the delegate and the hub still exist to receive it. The flags
    // provider is removed afterwards because it is global and would reach into later tests.
    lc::terminate();
    lc::reset();
    delegate.reset();
    platform::AnalyticsClient::sharedInstance().reset();
    platform::net::setFlagsProvider(nullptr);
    HubTestBase::TearDown();
  }
  // Changes what the next reachability query returns and announces nothing, so the delegate
  // notices it at its next own check, such as an activation.
  void setNetwork(bool on) { g_flags = on ? platform::net::kReachabilityReachable : 0u; }
  // Both values are stored in encoded form, as the delegate expects to read them.
  // NicknameAndCustomOrderStores relies on this: it gets the plain user name back.
  void storeAccount() {
    auto& d = platform::UserDefaults::standard();
    d.setObject("username", *nsstring::encString("owner@example.com"));
    d.setObject("password", *nsstring::encString("pw"));
  }
  // The cloud list on top: the phone's tab 1 with the list (signed in), the tablet's master.
  void showList(bool cloud) {
    // A root controller exists on the tablet alone, so its presence picks the branch. There the
    // mode is 2 for the cloud list and 1 for the local one; on the phone the tabs are 1 and 0.
    if (auto root = hub->mainRootController()) {
      master()->switchViewControllerWithServiceMode(cloud ? 2 : 1, false);
      return;
    }
    hub->mainTabBarController()->switchViewControllerWithNewData(true, hub->isSignIn());
    hub->mainTabBarController()->setSelectedIndex(cloud ? 1 : 0);
  }
  // Returns 0 when no alert is up, which lets the tables below use 0 for "no alert". The tag -1 is
  // a real alert and differs from that.
  int64_t alertTag() const {
    platform::ui::testing::Driver driver(window);
    return driver.hasAlert() ? driver.alertTag() : 0;
  }

  std::shared_ptr<tessaraLiteAppDelegate> delegate;
  int featureReloads = 0;
};

// The parameter is the idiom: false for the phone, true for the tablet.
class AppDelegateOnIdiom : public AppDelegateBase, public ::testing::WithParamInterface<bool> {
 protected:
  // Empty on purpose: it keeps the base fixture from starting a hub, since the tests call launch()
  // with their own version and network arguments.
  void SetUp() override {}
  bool tablet() const { return GetParam(); }
};

// ---- launch ----

TEST_P(AppDelegateOnIdiom, LaunchOfANewVersion) {
  launch(tablet(), /*newVersion=*/true);
  EXPECT_TRUE(isFirstLaunch);
  EXPECT_FALSE(isListRefreshPending);
  EXPECT_FALSE(hub->isLaunched());
  ASSERT_TRUE(window);
  EXPECT_EQ(Application::shared().keyWindow(), window);
  EXPECT_EQ(window->backgroundColor(), Color::black());
  EXPECT_FALSE(platform::UserDefaults::standard().hasKey("rating_count"));
  EXPECT_EQ(lc::remoteNotificationRegistrationCount(), 1);
  EXPECT_EQ(lc::registeredNotificationTypes(), 7u);
  if (tablet()) {
    EXPECT_EQ(window->rootViewController(), hub->mainRootController());
    auto page = hub->mainRootController()->presentedViewController();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->className(), "NewFeatureVC");
  } else {
    auto nav = hub->mainNavigationController();
    EXPECT_EQ(window->rootViewController(), nav);
    auto stack = nav->viewControllers();
    // On the phone the settings page lies at the bottom of the stack and the tab bar above it, so
    // the tab bar is what the user sees first.
    ASSERT_EQ(stack.size(), 2u);
    EXPECT_EQ(stack[0], hub->settingTableViewController());
    EXPECT_EQ(stack[1], hub->mainTabBarController());
    auto page = hub->mainTabBarController()->presentedViewController();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->className(), "NewFeatureVC");
    EXPECT_EQ(Application::shared().statusBarOrientation(), InterfaceOrientation::Portrait);
  }
  // The "Launch" event with the version.
  std::vector<platform::AnalyticsHit> hits;
  auto& analytics = platform::AnalyticsClient::sharedInstance();
  // The sink is installed after the launch, so the hit it receives must have waited in the
  // client's queue until dispatch() below.
  analytics.setSink([&](std::span<const platform::AnalyticsHit> batch) {
    hits.assign(batch.begin(), batch.end());
    return true;
  });
  ASSERT_TRUE(analytics.dispatch());
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].event.category, "Launch");
  EXPECT_EQ(hits[0].event.action, "App_Version");
  EXPECT_EQ(hits[0].event.label, platform::app::version());
  EXPECT_EQ(hits[0].event.value, 1);
  EXPECT_EQ(hits[0].trackingId, tablet() ? "UA-TESSARA-PAD-1" : "UA-TESSARA-PHONE-1");
  EXPECT_EQ(analytics.dispatchInterval(), 20);
  EXPECT_TRUE(analytics.trackUncaughtExceptions());
}

TEST_P(AppDelegateOnIdiom, LaunchOfAKnownVersion) {
  // Created before launch(), because the tablet posts the mode switch during the launch and a
  // later log would miss it.
  NotificationLog log({kModeSwitchNotification});
  launch(tablet(), /*newVersion=*/false);
  EXPECT_EQ(platform::UserDefaults::standard().integerForKey("rating_count"), 4);
  EXPECT_EQ(lc::remoteNotificationRegistrationCount(), 1);
  if (tablet()) {
    EXPECT_FALSE(hub->mainRootController()->presentedViewController());
    ASSERT_EQ(log.count(kModeSwitchNotification), 1u);
    // The posted object is the service mode; 2 is the value showList() uses for the cloud list.
    EXPECT_EQ(std::any_cast<int64_t>(log.objects[0]), 2);
  } else {
    EXPECT_FALSE(hub->mainTabBarController()->presentedViewController());
    EXPECT_EQ(log.count(kModeSwitchNotification), 0u);
  }
}

// ---- becoming active ----

TEST_P(AppDelegateOnIdiom, BecomingActiveWithoutNetworkWarns) {
  launch(tablet(), false, /*network=*/false);
  EXPECT_TRUE(delegate->isForeground());
  EXPECT_EQ(alertTag(), 2305);
  platform::ui::testing::Driver driver(window);
  EXPECT_EQ(driver.alertTitle(), platform::localizedString("TITLE_TSI_EVENT_LOGIN_NETWORK_NOT_READY"));
}

TEST_P(AppDelegateOnIdiom, CostReminderUntilItsButtonIsPressed) {
  launch(tablet());
  EXPECT_EQ(alertTag(), 0);  // stored NO
  // With the key missing the reminder is due again. The path is: no key, alert 2341 on activation,
  // its button stores false, and the next activation stays quiet.
  platform::UserDefaults::standard().removeObjectForKey("cost_reminder");
  Application::shared().setApplicationIconBadgeNumber(5);
  lc::enterBackground();
  EXPECT_FALSE(delegate->isForeground());
  lc::enterForeground();
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(Application::shared().applicationIconBadgeNumber(), 0);
  ASSERT_EQ(alertTag(), 2341);
  platform::ui::testing::Driver driver(window);
  EXPECT_EQ(driver.alertTitle(), platform::localizedString("reminder"));
  // The button is tried by its text key first; the first button by position is the fallback when
  // that key is not matched.
  ASSERT_TRUE(driver.answerAlert("UI_BTN_UNDERSTAND") || driver.answerAlert(driver.alertButtons().at(0)));
  platform::RunLoop::main().runUntilIdle();
  auto& d = platform::UserDefaults::standard();
  // Presence and value are checked separately, because it is the stored false that ends the
  // reminder, while a missing key brings it back.
  ASSERT_TRUE(d.hasKey("cost_reminder"));
  EXPECT_FALSE(d.boolForKey("cost_reminder"));
  lc::enterBackground();
  lc::enterForeground();
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(alertTag(), 0);
}

TEST_P(AppDelegateOnIdiom, RecordingUpdatesAreObservedOnlyWhileActive) {
  launch(tablet());
  NotificationLog log({kDuduvEDIDataStatusNotification});
  auto& center = NotificationCenterHandler::sharedInstance();
  // A camera's update ends when both of its notifications came: one status each time.
  auto update = [&](const char* name, const std::string& camera) {
    center.postNotificationName(name, platform::Value{{"ID", camera}, {"isUpdated", true}, {"hasNewData", 1}});
  };
  update(kCloudNvrTimeNotification, "TC000001");
  update(kCloudNvrEventNotification, "TC000001");
  EXPECT_EQ(log.count(kDuduvEDIDataStatusNotification), 1u);
  // Resigning removes the observers, so the complete pair for TC000002 below adds no status and
  // the count stays at 1.
  lc::resignActive();
  update(kCloudNvrTimeNotification, "TC000002");
  update(kCloudNvrEventNotification, "TC000002");
  EXPECT_EQ(log.count(kDuduvEDIDataStatusNotification), 1u);
  EXPECT_TRUE(delegate->isForeground());  // resigning clears neither flag
  lc::becomeActive();
  lc::resignActive();
  lc::becomeActive();
  // Observed twice, the second time notification would end a new update at once.
  update(kCloudNvrTimeNotification, "TC000003");
  update(kCloudNvrEventNotification, "TC000003");
  // This opens another update that is left unfinished. The total is therefore 1 from TC000001, 0
  // from TC000002 and 1 from TC000003, which makes 2.
  update(kCloudNvrTimeNotification, "TC000003");
  EXPECT_EQ(log.count(kDuduvEDIDataStatusNotification), 2u);  // one registration, not one per activation
}

TEST(AppDelegateReachability, CellularAloneIsNotReachable) {
  using namespace platform::net;
  struct Case {
    uint32_t flags;
    bool reachable;
  };
  // The Reachable bit decides: cellular or ConnectionRequired without it gives false, and cellular
  // together with it gives true.
  for (auto c : {Case{0, false}, Case{kReachabilityIsWWAN, false}, Case{kReachabilityConnectionRequired, false},
                 Case{kReachabilityReachable, true}, Case{kReachabilityReachable | kReachabilityIsWWAN, true}})
    EXPECT_EQ(tessaraLiteAppDelegate::isNetworkReachableForFlags(c.flags), c.reachable) << c.flags;
  std::string asked;
  setFlagsProvider([&](const ReachabilityTarget& t) -> std::optional<uint32_t> {
    asked = t.name;
    return kReachabilityIsWWAN;
  });
  EXPECT_FALSE(tessaraLiteAppDelegate::isNetworkReachable());
  EXPECT_EQ(asked, "0.0.0.0");
  // A provider may also give no answer at all, and this counts as not reachable rather than as an
  // error.
  setFlagsProvider([](const ReachabilityTarget&) -> std::optional<uint32_t> { return std::nullopt; });
  EXPECT_FALSE(tessaraLiteAppDelegate::isNetworkReachable());
  // This test has no fixture to clean up after it, so it removes the global provider itself.
  setFlagsProvider(nullptr);
}

// ---- the foreground check ----

TEST_P(AppDelegateOnIdiom, ForegroundRefreshesTheAccountOnTheCloudList) {
  launch(tablet());
  signIn();
  showList(true);
  lc::enterBackground();
  EXPECT_TRUE(hub->isNeedCheckAccountInfo());
  lc::enterForeground();
  EXPECT_EQ(featureReloads, 0);  // not while isFirstLaunch
  EXPECT_EQ(seam->count("getAccountInfo"), 0u);
  // The account request waits about 0.1 s after the activation. At 0.05 s nothing has been sent;
  // the next step reaches 0.11 s and exactly one request is there.
  advance(0.05);
  EXPECT_EQ(seam->count("getAccountInfo"), 0u);
  advance(0.06);
  EXPECT_EQ(seam->count("getAccountInfo"), 1u);
  // After a sign-in page was shown the feature file is reloaded.
  isFirstLaunch = false;
  lc::enterBackground();
  lc::enterForeground();
  EXPECT_EQ(featureReloads, 1);
  advance(0.2);
  EXPECT_EQ(seam->count("getAccountInfo"), 2u);
}

// Crosses the conditions of the foreground check. A request goes out for the cloud list with
// network, outside setup and not opened from a push; alert 2366 replaces it when the network is
// missing. The local list gives neither.
TEST_P(AppDelegateOnIdiom, ForegroundCheckBranches) {
  struct Case {
    const char* name;
    bool cloudList, network, fromPush, setup;
    size_t accountInfo;
    int64_t alert;
  };
  const Case cases[] = {
      {"cloud list", true, true, false, false, 1, 0},      {"local list", false, true, false, false, 0, 0},
      {"opened from push", true, true, true, false, 0, 0}, {"in setup", true, true, false, true, 0, 0},
      {"no network", true, false, false, false, 0, 2366},  {"local list, no network", false, false, false, false, 0, 0},
  };
  launch(tablet());
  signIn();
  storeAccount();
  for (const auto& c : cases) {
    resetPresenter();
    showList(c.cloudList);
    hub->setIsInSetupFlow(c.setup);
    // The previous case may have left the network off. It is restored for the preparation and set
    // to the case's value just before the foreground.
    setNetwork(true);
    lc::enterBackground();
    // Delivered while in the background, so the delegate takes the app as opened from the push and
    // the check must hold back.
    if (c.fromPush) delegate->applicationDidReceiveRemoteNotification(Value{{"num", "12345678"}});
    resetPresenter();
    // Selecting the cloud tab asks for the account by itself: count only what the check sends.
    seam->calls.clear();
    setNetwork(c.network);
    lc::enterForeground();
    resetPresenter();  // the activation's own network alert is not the one looked for
    advance(0.1);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(seam->count("getAccountInfo"), c.accountInfo) << c.name;
    EXPECT_EQ(alertTag(), c.alert) << c.name;
    hub->setIsInSetupFlow(false);
  }
}

TEST_P(AppDelegateOnIdiom, ForegroundWhileLaunchedReturnsToSignIn) {
  launch(tablet());
  // Created after launch(), so the mode switch the tablet posts during the launch is not counted
  // and the expected number is 1.
  NotificationLog log({kModeSwitchNotification});
  lc::enterBackground();
  if (!tablet()) {
    // A modal page over the phone's stack, there to prove that returning to sign-in dismisses it.
    hub->mainNavigationController()->presentViewController(standin_pages::page("SomeModalPage"), false);
  }
  // Set between background and foreground, so the activation finds a launch pending and goes back
  // to sign-in instead of asking for the account.
  hub->setLaunchTag(true);
  lc::enterForeground();
  advance(0.1);
  platform::RunLoop::main().runUntilIdle();
  if (tablet()) {
    EXPECT_EQ(log.count(kModeSwitchNotification), 1u);
    return;
  }
  EXPECT_FALSE(hub->mainNavigationController()->presentedViewController());
  EXPECT_EQ(hub->mainNavigationController()->topViewController(), hub->mainTabBarController());
  EXPECT_EQ(hub->mainTabBarController()->selectedIndex(), 1);
  EXPECT_EQ(seam->count("getAccountInfo"), 0u);
}

// ---- remote notifications ----

TEST_P(AppDelegateOnIdiom, NotificationWithoutStoredAccount) {
  launch(tablet());
  // launch() removed the stored user name and password, so the delegate answers with alert 2370
  // and does not keep the camera number for later.
  delegate->applicationDidReceiveRemoteNotification(Value{{"num", "12345678"}, {"aps", {{"alert", "Motion"}}}});
  EXPECT_TRUE(delegate->isOpenFromPush());
  EXPECT_EQ(alertTag(), 2370);
  EXPECT_EQ(pendingTessaraNo, "");
}

// Tells a notification that arrives while running from one that opened the app. Running and signed
// in, an alert asks first: 2330 over the cloud list, -1 over another page. Opened from the
// background, no alert comes and the delegate goes on directly. Signed out, the number just stays
// pending.
TEST_P(AppDelegateOnIdiom, NotificationTable) {
  struct Case {
    const char* name;
    bool signedIn, foreground, cloudOnTop;
    int64_t alert;
    std::string pending;
    const char* post;
  };
  const Case cases[] = {
      {"running, cloud list", true, true, true, 2330, "12345678", nullptr},
      {"running, local list", true, true, false, -1, tablet() ? "12345678" : "12345678", nullptr},
      {"opened, cloud list", true, false, true, 0, "12345678", kEnterDeviceNotification},
      {"opened, local list", true, false, false, 0, "12345678", tablet() ? kModeSwitchNotification : nullptr},
      {"not signed in, first launch", false, true, true, 0, "12345678", nullptr},
  };
  launch(tablet());
  storeAccount();
  for (const auto& c : cases) {
    resetPresenter();
    // The number stays pending after a case, so it is cleared here; otherwise a case that failed
    // to set it would still pass.
    pendingTessaraNo.clear();
    platform::UserDefaults::standard().setObject("signin", c.signedIn);
    showList(c.cloudOnTop);
    if (!c.foreground) lc::enterBackground();
    // Created after showList(), so notifications caused by choosing the list are not counted as
    // the delegate's answer.
    NotificationLog log({kEnterDeviceNotification, kModeSwitchNotification});
    delegate->applicationDidReceiveRemoteNotification(
        Value{{"num", "12345678"}, {"aps", {{"alert", "Motion at door"}}}});
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(alertTag(), c.alert) << c.name;
    if (c.alert != 0) {
      platform::ui::testing::Driver driver(window);
      EXPECT_EQ(driver.alertMessage(), "Motion at door") << c.name;
    }
    EXPECT_EQ(pendingTessaraNo, c.pending) << c.name;
    EXPECT_EQ(log.names.size(), c.post ? 1u : 0u) << c.name;
    if (c.post && !log.names.empty()) {
      EXPECT_EQ(log.names[0], c.post) << c.name;
    }
    // The phone posts nothing when opened over the local list; it selects the cloud tab, where the
    // tablet posts a mode switch instead.
    if (!tablet() && !c.foreground && !c.cloudOnTop && c.signedIn) {
      EXPECT_EQ(hub->mainTabBarController()->selectedIndex(), 1) << c.name;  // the cloud tab
    }
    // Brings the app back to the foreground and restores isFirstLaunch, since the last case
    // expects a running app in its first launch.
    if (!c.foreground) lc::enterForeground();
    isFirstLaunch = true;
  }
}

TEST_P(AppDelegateOnIdiom, ViewingTheEventPostsInOrderAndClearsAfterward) {
  launch(tablet());
  storeAccount();
  signIn();
  showList(true);
  std::vector<std::string> order;
  // A marker value: if the observer never ran, the check below fails visibly instead of comparing
  // with an empty number.
  std::string pendingAtEnter = "<unread>";
  // The address of order serves as the observer's identity for all three registrations, so one
  // removeObserver() call ends them together.
  NotificationCenterHandler::sharedInstance().addObserver(&order, kEnterDeviceNotification, nullptr,
                                                          [&](const platform::Notification& n) {
                                                            order.push_back(n.name);
                                                            pendingAtEnter = pendingTessaraNo;
                                                          });
  for (const char* name : {kModeSwitchNotification, kJumpToListNotification})
    NotificationCenterHandler::sharedInstance().addObserver(
        &order, name, nullptr, [&](const platform::Notification& n) { order.push_back(n.name); });
  delegate->applicationDidReceiveRemoteNotification(Value{{"num", "87654321"}, {"aps", {{"alert", "Sound"}}}});
  ASSERT_EQ(alertTag(), 2330);
  // Turned to landscape first, so the return to portrait after viewing can be observed.
  Application::shared().setDeviceOrientation(InterfaceOrientation::LandscapeLeft);
  platform::ui::testing::Driver driver(window);
  ASSERT_TRUE(driver.answerAlert("UI_BTN_VIEW"));
  platform::RunLoop::main().runUntilIdle();
  // The callbacks hold references to locals of this test and must be gone before those go out of
  // scope.
  NotificationCenterHandler::sharedInstance().removeObserver(&order);
  EXPECT_EQ(order,
            (std::vector<std::string>{kModeSwitchNotification, kEnterDeviceNotification, kJumpToListNotification}));
  // The number is still readable while observers of the enter notification run, and is cleared
  // after that. A page that opens the camera depends on this order.
  EXPECT_EQ(pendingAtEnter, "87654321");
  EXPECT_EQ(pendingTessaraNo, "");
  EXPECT_EQ(Application::shared().deviceOrientation(), InterfaceOrientation::Portrait);
}

TEST_P(AppDelegateOnIdiom, OtherPageAlertSkipsTheListJump) {
  launch(tablet());
  NotificationLog log({kJumpToListNotification});
  auto alert = std::make_shared<AlertView>();
  // The tag of the alert used over other pages. The alert is never shown; the handler gets it
  // directly and must tell the cases apart by the tag.
  alert->setTag(-1);
  pendingTessaraNo = "12345678";
  Application::shared().setDeviceOrientation(InterfaceOrientation::LandscapeLeft);
  delegate->alertViewClickedButtonAtIndex(*alert, 0);
  EXPECT_EQ(log.count(kJumpToListNotification), 0u);
  EXPECT_EQ(Application::shared().deviceOrientation(), InterfaceOrientation::LandscapeLeft);
  // The pending number is dropped on this path as well, although neither the list jump nor the
  // rotation happens.
  EXPECT_EQ(pendingTessaraNo, "");
}

TEST_P(AppDelegateOnIdiom, TokenIsStoredWithoutBracketsOrSpaces) {
  launch(tablet());
  // Nine bytes give 18 hex digits. The first byte, 0x0a, checks that a leading zero is kept, and a
  // length over eight bytes makes the text form span more than one group.
  lc::deliverDeviceToken({0x0a, 0x1b, 0x2c, 0x3d, 0x4e, 0x5f, 0x60, 0x71, 0x82});
  EXPECT_EQ(platform::UserDefaults::standard().stringForKey("push_token"), "0a1b2c3d4e5f607182");
  // A failed registration keeps the token stored before it.
  lc::failToRegisterForRemoteNotifications("no service");
  EXPECT_EQ(platform::UserDefaults::standard().stringForKey("push_token"), "0a1b2c3d4e5f607182");
}

// ---- launch by URL ----

TEST_P(AppDelegateOnIdiom, OpenURLHandsReadableLaunchesToTheHub) {
  launch(tablet());
  // The answer is true even for arguments that cannot be decrypted; what shows the refusal is the
  // untouched hub, with no launch flag and no URL.
  EXPECT_TRUE(lc::openURL("tessaralite://?arg=garbage&arg2=more", "com.example.other"));
  EXPECT_FALSE(hub->isLaunched());
  EXPECT_TRUE(hub->launcherURL().empty());
  const auto key = launchargs::launchKey();
  const std::string url = "tessaralite://?arg=" + *launchargs::encrypt({"a", "p", "12"}, key) +
                          "&arg2=" + *launchargs::encrypt({"s", "t", "someapp", "ping", "m"}, key);
  // A page already up on the tablet must be dismissed by the launch, which is checked at the end.
  if (tablet()) hub->mainRootController()->presentViewController(HubPages::make("NewFeatureVC"), false);
  EXPECT_TRUE(lc::openURL(url));
  EXPECT_TRUE(hub->isLaunched());
  EXPECT_EQ(hub->launcherURL(), url);
  if (tablet()) {
    EXPECT_FALSE(hub->mainRootController()->presentedViewController());
  }
}

TEST_P(AppDelegateOnIdiom, UnknownCallerLeavesTheLaunchFlagAsItWas) {
  launch(tablet());
  const auto key = launchargs::launchKey();
  // Builds a launch that decrypts properly and varies just the caller's id, so a refusal can come
  // from the id alone.
  auto url = [&](const std::string& lid) {
    return "tessaralite://?arg=" + *launchargs::encrypt({"a", "p", "12345678"}, key) +
           "&arg2=" + *launchargs::encrypt({"s", "t", lid, "liveview", "m"}, key);
  };
  EXPECT_TRUE(lc::openURL(url("evilapp")));
  EXPECT_FALSE(hub->isLaunched());
  EXPECT_EQ(alertTag(), 9999);
  resetPresenter();
  // The second half of the rule: a refused caller must not clear a flag that was already set, just
  // as it did not set one above.
  hub->setLaunchTag(true);  // a launch of a known caller is running
  EXPECT_TRUE(lc::openURL(url("evilapp")));
  EXPECT_TRUE(hub->isLaunched());
}

// ---- stores ----

TEST_P(AppDelegateOnIdiom, FirstTapAndPromotionStores) {
  launch(tablet());
  // True means the id was not in the list and has now been added. With needClean a known id is
  // removed and the answer is false, so the next plain call sees it as new again.
  EXPECT_TRUE(delegate->checkDeviceFirstTap("12345678", false));
  EXPECT_FALSE(delegate->checkDeviceFirstTap("12345678", false));
  EXPECT_FALSE(delegate->checkDeviceFirstTap("12345678", true));  // removes it
  EXPECT_TRUE(delegate->checkDeviceFirstTap("12345678", false));
  EXPECT_TRUE(delegate->checkDeviceFirstTap("AA:BB", true));  // new, even with needClean
  // The first id was removed and added again before "AA:BB" came, so each stands in the list once,
  // in the order of its last addition.
  EXPECT_EQ(platform::UserDefaults::standard().objectForKey("firsttap"), (Value{"12345678", "AA:BB"}));

  EXPECT_TRUE(delegate->checkPromoteGen2FirstTap("x", false));
  EXPECT_TRUE(delegate->checkPromoteGen2FirstTap("y", false));
  EXPECT_FALSE(delegate->checkPromoteGen2FirstTap("x", false));
  // Without an id, needClean empties the whole list. An empty array stays stored rather than the
  // key being removed, and "x" then counts as new.
  EXPECT_TRUE(delegate->checkPromoteGen2FirstTap(std::nullopt, true));
  EXPECT_EQ(platform::UserDefaults::standard().objectForKey("promote_gen2"), Value::array());
  EXPECT_TRUE(delegate->checkPromoteGen2FirstTap("x", false));
}

TEST_P(AppDelegateOnIdiom, NicknameAndCustomOrderStores) {
  launch(tablet());
  storeAccount();
  // The first number appears twice with different names. The nickname map keeps the last name,
  // "Front door", while the custom order keeps both entries in their given sequence.
  const Value devices = {Value{{"korvono", "11111111"}, {"name", "Door"}},
                         Value{{"korvono", "22222222"}, {"name", "Yard"}},
                         Value{{"korvono", "11111111"}, {"name", "Front door"}}};
  delegate->saveDeviceNickname(devices, false);
  EXPECT_EQ(platform::UserDefaults::standard().objectForKey("dev_nick"),
            (Value{{"11111111", "Front door"}, {"22222222", "Yard"}}));
  // With the flag set the whole store is removed, even though the same devices are passed in.
  delegate->saveDeviceNickname(devices, true);
  EXPECT_FALSE(platform::UserDefaults::standard().hasKey("dev_nick"));
  delegate->createCustomDiction(devices);
  EXPECT_EQ(platform::UserDefaults::standard().objectForKey("customdiction"),
            (Value{{"customuser", "owner@example.com"}, {"customlist", {"11111111", "22222222", "11111111"}}}));
}

TEST(AppDelegatePlatform, SharedDelegateAndExtensionPoints) {
  // Makes sure no delegate is left from an earlier test; create() alone then registers the shared
  // one, without a launch.
  lc::reset();
  EXPECT_FALSE(tessaraLiteAppDelegate::sharedAppDelegate());
  auto d = tessaraLiteAppDelegate::create();
  EXPECT_EQ(tessaraLiteAppDelegate::sharedAppDelegate(), d);
  // Custom keyboards are refused by their identifier, while another extension point is allowed.
  EXPECT_FALSE(d->applicationShouldAllowExtensionPointIdentifier("com.apple.keyboard-service"));
  EXPECT_TRUE(d->applicationShouldAllowExtensionPointIdentifier("com.apple.share-services"));
  EXPECT_NE(tessaraLiteAppDelegate::GetUUID(), tessaraLiteAppDelegate::GetUUID());
  lc::reset();
}

// Runs each parameterized test twice, with false for the phone and true for the tablet; idiomName
// turns the value into the readable suffix of the test's name.
INSTANTIATE_TEST_SUITE_P(Idioms, AppDelegateOnIdiom, ::testing::Bool(), idiomName);
