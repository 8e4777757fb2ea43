// Launch by another application through the hub, on the virtual clock, phone and tablet: a
// registered caller gets its answers at its own scheme; unknown callers, bad device numbers and
// failed renewals never sign out clearing the stored account nor end the process.
#include <gtest/gtest.h>

#include "AppGlobals.h"
#include "HubFixture.h"
#include "NSStringEncode.h"
#include "platform/ui/testing/Driver.h"
#include "support/StandInPages.h"

using namespace platform::ui;
using platform::Value;

namespace {

// An answer URL taken apart. The fields keep the order in which launchURL() enciphers them: site,
// token, LID, event, message, so fields.at(3) is the event and fields.at(4) the message or code.
struct UrlAnswer {
  std::string scheme, arg;
  std::vector<std::string> fields;  // unescaped
};

// Gives a partial result for a bad URL: a missing arg becomes "", an arg2 that cannot be
// deciphered leaves fields empty, and a field that cannot be unescaped reads "<bad>". Tests that
// use fields.at(n) then throw rather than read past the end.
UrlAnswer readAnswer(const std::string& url) {
  UrlAnswer a;
  // Without "://" in the URL, find() gives npos and the whole text becomes the scheme, which
  // matches no caller.
  a.scheme = url.substr(0, url.find("://"));
  URLParser p(url);
  a.arg = p.valueForVariable("arg").value_or("");
  auto raw = launchargs::decrypt(p.valueForVariable("arg2").value_or(""), launchargs::launchKey());
  if (raw)
    for (const auto& f : *raw) a.fields.push_back(launchargs::percentUnescape(f).value_or("<bad>"));
  return a;
}

}  // namespace

// Runs each test as phone (false) and tablet (true). The hub's account road is replaced by
// recorders that only note what was asked, so a launch stays waiting until a test answers it
// itself.
class LaunchOnIdiom : public HubTestBase, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    startHub(GetParam());
    // The hub reads the maker's application list at its creation: make it again with the caller's.
    seam->appList = Value{{"Tessara Cam", {{"LID", "tessaracam"}, {"Scheme", "tessaracam://"}}},
                          {"Tessara Router", {{"LID", "tessararouter"}}}};
    // The list above must be in the seam before this line. hub and window are then taken again,
    // because those from startHub() belong to the instance dropped here.
    TessaraGlobalHandler::resetSharedInstance();
    hub = TessaraGlobalHandler::sharedInstance();
    hub->Init();
    window = CoreGallery::installRoots(hub);
    // The first function stands for loading a caller's list, the second for renewing the sign-in.
    // Each joins its arguments with "|", so one string comparison checks them all.
    hub->setLaunchAccountRoad(
        {[this](const std::string& site, const std::string& token) { listLoads.push_back(site + "|" + token); },
         [this](const std::string& account, const std::string& password, std::weak_ptr<TessaraAccountDelegate> d) {
           renewals.push_back(account + "|" + password);
           renewalDelegate = d;
         }});
    Application::shared().registerInstalledScheme("tessaracam");
    // Installed but absent from appList: a URL opened for this scheme would be counted, so a count
    // that stays the same shows that the hub itself held back.
    Application::shared().registerInstalledScheme("evilapp");
    // These two are globals that outlive a test; the sign-out tests below leave isFirstLaunch
    // true.
    isFirstLaunch = false;
    pendingTessaraNo.clear();
    platform::RunLoop::main().runUntilIdle();
  }
  bool tablet() const { return GetParam(); }

  // Builds what a caller sends: arg holds account, password and device number, arg2 holds site,
  // token, LID, event and message. Each call overwrites the member arg, so a test comparing
  // against it must do so before building another URL.
  std::string launchURL(const std::string& no, const std::string& token, const std::string& lid,
                        const std::string& event, const std::string& message = "msg") {
    arg = *launchargs::encrypt({"caller@example.com", "secret", no}, launchargs::launchKey());
    return "tessaralite://?arg=" + arg +
           "&arg2=" + *launchargs::encrypt({"site.example", token, lid, event, message}, launchargs::launchKey());
  }
  // Signs in with a stored account.
  void storeAccount() {
    // Only the stored account is prepared here, with both values encoded. Tests that need a
    // signed-in hub call signIn() afterwards; the renewal test leaves that out on purpose.
    auto& d = platform::UserDefaults::standard();
    d.setObject("username", *nsstring::encString("owner@example.com"));
    d.setObject("password", *nsstring::encString("owner pw"));
    // As an older version left it; the account road moves the password into the keychain.
    TessaraAccountHandler::migrateStoredPassword();
  }
  // Opened URLs add up within a test, so tests with several launches compare against a count taken
  // just before.
  size_t openedCount() const { return Application::shared().openedURLs().size(); }
  // Needs at least one opened URL, since back() on an empty list is undefined; check openedCount()
  // first.
  UrlAnswer lastAnswer() const { return readAnswer(Application::shared().openedURLs().back()); }

  std::string arg;
  std::vector<std::string> listLoads, renewals;
  // Weak, as the road receives it: a test must lock it and can answer only while the hub's side
  // keeps the delegate alive.
  std::weak_ptr<TessaraAccountDelegate> renewalDelegate;
};

TEST_P(LaunchOnIdiom, LiveViewLoadsTheCallersListAndWaitsForIt) {
  ASSERT_TRUE(hub->startLaunch(launchURL("12345678", "caller-token", "tessaracam", "liveview")));
  EXPECT_TRUE(hub->isLaunched());
  // Site and token come from arg2, while the account checked below comes from arg.
  EXPECT_EQ(listLoads, (std::vector<std::string>{"site.example|caller-token"}));
  EXPECT_EQ(pendingTessaraNo, "12345678");
  EXPECT_TRUE(hub->isShowProgressHUD());
  ASSERT_TRUE(hub->launcherData());
  EXPECT_EQ(hub->launcherData()->strAccount(), "caller@example.com");
  EXPECT_EQ(openedCount(), 0u);
}

TEST_P(LaunchOnIdiom, AnswersEchoTheArgAndCarryTheirCodes) {
  // One launch serves both answers: answering with a code must leave the caller's record in place,
  // or the second round would have no scheme, site or token to use.
  hub->startLaunch(launchURL("12345678", "tok en ü", "tessaracam", "liveview"));
  struct Case {
    void (TessaraGlobalHandler::*answer)();
    const char* code;
  };
  for (auto c :
       {Case{&TessaraGlobalHandler::invaildTessaraNo, "1"}, Case{&TessaraGlobalHandler::needThrirdPartyApp, "2"}}) {
    const size_t before = openedCount();
    (hub.get()->*c.answer)();
    ASSERT_EQ(openedCount(), before + 1);
    auto a = lastAnswer();
    EXPECT_EQ(a.scheme, "tessaracam");
    EXPECT_EQ(a.arg, arg);  // as received, though this application deciphered it
    // Site and token return as the caller sent them, the LID is now this application's own, the
    // event is "back" and the message slot carries the code.
    EXPECT_EQ(a.fields, (std::vector<std::string>{"site.example", "tok en ü", "tessaralite", "back", c.code}));
  }
}

TEST_P(LaunchOnIdiom, BadDeviceNumbersAnswerBackOne) {
  // Seven digits, eight characters with a letter, nine digits, nothing, and eight full-width
  // digits. The last looks right on screen and would pass a check that counts characters and
  // accepts any Unicode digit.
  for (const std::string& no : std::vector<std::string>{"1234567", "1234567a", "123456789", "", "１２３４５６７８"}) {
    const size_t before = openedCount();
    listLoads.clear();
    hub->startLaunch(launchURL(no, "tok", "tessaracam", "liveview"));
    ASSERT_EQ(openedCount(), before + 1) << no;
    EXPECT_EQ(lastAnswer().fields.at(4), "1") << no;
    EXPECT_EQ(lastAnswer().fields.at(3), "back") << no;
    EXPECT_TRUE(listLoads.empty()) << no;
  }
}

TEST_P(LaunchOnIdiom, UnknownCallerSeesTheWarningAndNothingElseHappens) {
  storeAccount();
  signIn();
  // The refusal must come before the event is looked at: with the empty token used here, "back"
  // from a registered caller would sign the user out.
  for (const char* event : {"liveview", "back", "expired"}) {
    resetPresenter();
    const size_t before = openedCount();
    ASSERT_FALSE(hub->startLaunch(launchURL("12345678", "", "evilapp", event)));
    platform::ui::testing::Driver driver(window);
    ASSERT_TRUE(driver.hasAlert()) << event;
    EXPECT_EQ(driver.alertTag(), 9999);
    EXPECT_EQ(driver.alertTitle(), "Warning");
    EXPECT_EQ(driver.alertMessage(), "NOT VAILD APP CALL");
    EXPECT_FALSE(hub->isLaunched());
    EXPECT_FALSE(hub->launcherData());
    EXPECT_EQ(openedCount(), before) << event;  // nothing goes to the scheme it named
    // The alert is answered and the queue run dry before the checks, so that anything the answer
    // sets off would have happened by then.
    ASSERT_TRUE(driver.answerAlert("OK"));
    platform::RunLoop::main().runUntilIdle();
    // The answer neither signs out nor forgets the account (and the test process is still here).
    EXPECT_TRUE(hub->isSignIn()) << event;
    EXPECT_TRUE(platform::UserDefaults::standard().hasKey("username"));
    EXPECT_TRUE(renewals.empty());
    EXPECT_TRUE(listLoads.empty());
  }
}

TEST_P(LaunchOnIdiom, MalformedLaunchIsIgnored) {
  storeAccount();
  signIn();
  hub->startLaunch(launchURL("12345678", "tok", "tessaracam", "liveview"));
  // A valid launch comes first, so that the loop can show that a refused URL leaves the running
  // launch, its URL and the sign-in untouched.
  const std::string good = hub->launcherURL();
  // This part is well formed, so the refusals that use it are due to arg2: absent, two fields
  // instead of five, or text that launchargs::encrypt did not make.
  const auto a = *launchargs::encrypt({"a", "b", "12345678"}, launchargs::launchKey());
  for (const std::string& url :
       {std::string("tessaralite://"), "tessaralite://?arg=" + a,
        "tessaralite://?arg=" + a + "&arg2=" + *launchargs::encrypt({"s", "t"}, launchargs::launchKey()),
        "tessaralite://?arg=" + a + "&arg2=!!!!", "tessaralite://?arg=" + a + "&arg2=QUJDRA=="}) {
    EXPECT_FALSE(hub->startLaunch(url)) << url;
    EXPECT_EQ(hub->launcherURL(), good);
    EXPECT_TRUE(hub->isLaunched());
    EXPECT_TRUE(hub->isSignIn());
  }
  EXPECT_TRUE(platform::UserDefaults::standard().hasKey("username"));
  EXPECT_FALSE(myUIString::sharedInstance()->isAlertShowing());
}

TEST_P(LaunchOnIdiom, BackWithEmptyTokenSignsOutKeepingTheAccount) {
  storeAccount();
  signIn();
  NotificationLog log({kJumpToListNotification});
  // The empty token selects signing out; the next test sends the same event with a token and gets
  // the device list instead.
  hub->startLaunch(launchURL("12345678", "", "tessaracam", "back"));
  EXPECT_FALSE(hub->isSignIn());
  EXPECT_TRUE(platform::UserDefaults::standard().hasKey("username"));
  const auto stored = hub->getStoredAccount();
  ASSERT_TRUE(stored);
  // The password must still be readable from the account store, not merely the user name left in
  // the defaults.
  EXPECT_EQ(stored->password, "owner pw");
  EXPECT_FALSE(hub->isLaunched());
  EXPECT_TRUE(isFirstLaunch);
  EXPECT_EQ(log.count(kJumpToListNotification), 0u);
  EXPECT_EQ(seam->count("logoutAccount"), 1u);
}

TEST_P(LaunchOnIdiom, BackWithTokenReturnsToTheList) {
  signIn();
  NotificationLog log({kJumpToListNotification});
  // Turned away from portrait first, so that the portrait check below proves the hub turned it
  // back.
  Application::shared().setDeviceOrientation(InterfaceOrientation::LandscapeLeft);
  hub->startLaunch(launchURL("12345678", "tok", "tessaracam", "back"));
  EXPECT_TRUE(hub->isSignIn());
  EXPECT_EQ(log.count(kJumpToListNotification), 1u);
  EXPECT_EQ(Application::shared().deviceOrientation(), InterfaceOrientation::Portrait);
  EXPECT_FALSE(hub->isLaunched());
}

TEST_P(LaunchOnIdiom, ExpiredWhileSignedInAnswersTheRenewedToken) {
  storeAccount();
  signIn();
  // The answer takes its token from here; the launch itself carries "old", so the two cannot be
  // confused.
  platform::UserDefaults::standard().setObject("oa_token", "fresh-token");
  hub->startLaunch(launchURL("12345678", "old", "tessaracam", "expired", "keep this"));
  ASSERT_EQ(openedCount(), 1u);
  auto a = lastAnswer();
  EXPECT_EQ(a.scheme, "tessaracam");
  // A renewal is answered with the event "launch", and the caller's message comes back unchanged
  // where a "back" answer has its code.
  EXPECT_EQ(a.fields, (std::vector<std::string>{"site.example", "fresh-token", "tessaralite", "launch", "keep this"}));
  EXPECT_TRUE(renewals.empty());
}

TEST_P(LaunchOnIdiom, ExpiredRenewsWithTheStoredAccountAndKeepsItOnFailure) {
  storeAccount();
  platform::UserDefaults::standard().setObject("oa_token", "renewed");
  hub->startLaunch(launchURL("12345678", "old", "tessaracam", "expired", "m"));
  // Nobody is signed in, so the hub turns to the stored account and hands the road its decoded
  // name and password.
  ASSERT_EQ(renewals, (std::vector<std::string>{"owner@example.com|owner pw"}));
  auto d = renewalDelegate.lock();
  ASSERT_TRUE(d);
  EXPECT_EQ(openedCount(), 0u);
  // The success code arrives without any token; the "renewed" in the answer is read from the
  // defaults set above.
  d->onTessaraAccountDidReceiveData({0x110, "", {}});
  ASSERT_EQ(openedCount(), 1u);
  EXPECT_EQ(lastAnswer().fields.at(1), "renewed");
  // A second renewal fails: signed out, account kept, no answer.
  hub->startLaunch(launchURL("12345678", "old", "tessaracam", "expired", "m"));
  renewalDelegate.lock()->onTessaraAccountDidReceiveData({0x10D, "", {}});
  // Still the one answer from the first renewal, so the failed one sent nothing.
  EXPECT_EQ(openedCount(), 1u);
  EXPECT_FALSE(hub->isSignIn());
  EXPECT_TRUE(platform::UserDefaults::standard().hasKey("username"));
}

TEST_P(LaunchOnIdiom, UnknownEventKeepsTheRecordAndTheFlag) {
  // The caller is known and the URL well formed, so the launch is accepted although no action
  // belongs to "dance".
  hub->startLaunch(launchURL("12345678", "tok", "tessaracam", "dance"));
  EXPECT_TRUE(hub->isLaunched());
  ASSERT_TRUE(hub->launcherData());
  EXPECT_EQ(hub->launcherData()->strEvent(), "dance");
  EXPECT_EQ(openedCount(), 0u);
}

TEST_P(LaunchOnIdiom, CallBackToInitiaterEndsTheLaunch) {
  storeAccount();
  signIn();
  hub->startLaunch(launchURL("12345678", "tok", "tessaracam", "liveview"));
  // The liveview launch put the progress display up, and no list will arrive here to end the wait.
  hub->forceCloseProgressHUD();
  hub->callBackToInitiater();
  EXPECT_FALSE(hub->isLaunched());
  EXPECT_FALSE(hub->isSignIn());
  EXPECT_TRUE(platform::UserDefaults::standard().hasKey("username"));
  EXPECT_TRUE(isFirstLaunch);
  EXPECT_EQ(pendingTessaraNo, "");
  ASSERT_EQ(openedCount(), 1u);
  // The message slot is empty here: a plain return carries no code, unlike the "1" and "2" of the
  // refusals.
  EXPECT_EQ(lastAnswer().fields, (std::vector<std::string>{"site.example", "tok", "tessaralite", "back", ""}));
}

TEST_P(LaunchOnIdiom, AnswerToASchemeNotInstalledIsDropped) {
  seam->appList = Value{{"Gone", {{"LID", "goneapp"}}}};
  TessaraGlobalHandler::resetSharedInstance();
  hub = TessaraGlobalHandler::sharedInstance();
  hub->Init();
  // The caller is in the list, and the four-digit number makes the hub want to answer "1" at once.
  // No URL opens because the scheme was never registered as installed.
  hub->startLaunch(launchURL("1234", "tok", "goneapp", "liveview"));
  EXPECT_EQ(openedCount(), 0u);
}

TEST_P(LaunchOnIdiom, SwitchToLoginView) {
  NotificationLog log({kModeSwitchNotification});
  if (!tablet()) {
    // Puts another page on the phone's stack, so that the check for the tab bar on top proves the
    // page was removed.
    auto nav = hub->mainNavigationController();
    nav->pushViewController(standin_pages::page("SomeDevicePage"), false);
  }
  hub->switchToLoginView();
  if (tablet()) {
    ASSERT_EQ(log.count(kModeSwitchNotification), 1u);
    // The mode travels as int64_t inside std::any; posting it as a plain int would make this cast
    // throw.
    EXPECT_EQ(std::any_cast<int64_t>(log.objects[0]), 2);
    return;
  }
  auto stack = hub->mainNavigationController()->viewControllers();
  ASSERT_EQ(stack.size(), 2u);
  EXPECT_EQ(stack[1], hub->mainTabBarController());
  EXPECT_EQ(hub->mainTabBarController()->selectedIndex(), 1);
}

TEST_P(LaunchOnIdiom, RecordingUpdatesBecomeDataStatus) {
  // A device's update is over once both of its announcements have come.
  NotificationLog log({kDuduvEDIDataStatusNotification});
  Value object{{"ID", "TC000001"}, {"isUpdated", true}, {"hasNewData", 1}};
  // One announcement alone posts nothing, and a notification of another name does not count as the
  // second. Only the event announcement for the same ID completes the pair.
  hub->onReceiveRecordingUpdateNotification({kCloudNvrTimeNotification, std::any(object), {}});
  hub->onReceiveRecordingUpdateNotification({"other", std::any(object), {}});
  EXPECT_EQ(log.count(kDuduvEDIDataStatusNotification), 0u);
  hub->onReceiveRecordingUpdateNotification({kCloudNvrEventNotification, std::any(object), {}});
  EXPECT_EQ(log.count(kDuduvEDIDataStatusNotification), 1u);
}

INSTANTIATE_TEST_SUITE_P(Idioms, LaunchOnIdiom, ::testing::Bool(), idiomName);
