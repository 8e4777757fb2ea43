// The phone's recorder pages on the real hub and integrator against the simulated recorder: typed
// and stored sign-in, the channel list, each failure answer, the 25 s time-out, the new-firmware
// alert, and leaving (sign-out, connection and tunnel closed).
#include "Classes/NVR/NVRLoginViewController.h"
#include "Classes/NVR/NVRTableViewController.h"
#include "Classes/Utility/NSStringEncode.h"
#include "RecorderPagesFixture.h"
#include "support/StandInPages.h"

namespace nvrtest {
namespace {

// Tests open the sign-in page with openLogin(), start a sign-in by hand or from a stored pair, and
// let answerTunnel() give the client its path to the recorder. The default firmware flag "1" keeps
// the new-firmware alert away; "0" brings it up.
class PhoneRecorderTest : public RecorderPagesTest {
 protected:
  void SetUp() override { start(false, threeChannels()); }
  std::shared_ptr<NVRLoginViewController> openLogin(const std::string& fw = "1") {
    return open<NVRLoginViewController>("NVRLoginViewController", recorderDictionary(fw));
  }
  // Types the password and taps the sign-in button, then answers the tunnel request.
  void signInByHand(NVRLoginViewController& page, const std::string& password) {
    // typeText() returns how many characters went in, so a partly typed password fails here. An
    // ASSERT leaves only this helper, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE. The
    // tunnel request is still open on return; callers go on with answerTunnel().
    ASSERT_EQ(driver().typeText(page.passField(), password), password.size()) << driver().lastError();
    ASSERT_TRUE(driver().tap(page.loginButton())) << driver().lastError();
  }
  // Null while another page is on top, so callers wait with waitForTop() first.
  std::shared_ptr<NVRTableViewController> channels() const {
    return std::dynamic_pointer_cast<NVRTableViewController>(nav()->topViewController());
  }
};

TEST_F(PhoneRecorderTest, TypedPasswordSignsInListsTheChannelsAndKeepsThePasswordOnlyInTheSecretStore) {
  auto page = openLogin();
  EXPECT_EQ(recorder->count("USERLOGIN"), 0u);  // nothing stored: nothing sent
  render("nvr_login_phone");
  ASSERT_NO_FATAL_FAILURE(signInByHand(*page, kPassword));
  EXPECT_NE(page->hud(), nullptr);
  // Without a reported path the client has no port to reach the recorder on, so no USERLOGIN could
  // arrive.
  ASSERT_TRUE(answerTunnel());
  ASSERT_TRUE(waitForTop<NVRTableViewController>());
  EXPECT_EQ(recorder->lastLoginPassword(), kPassword);
  EXPECT_FALSE(page->isTimeoutPending());
  auto list = channels();
  auto table = list->mainTable();
  ASSERT_EQ(table->numberOfRowsInSection(0), 3);
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 0})->textLabel()->text(), "Front door");
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 1})->textLabel()->text(), "Unknown");  // unnamed channel
  render("nvr_channels_phone");
  auto stored = NVRCredentials::load(kRecorder);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->password, kPassword);
  auto& d = platform::UserDefaults::standard();
  EXPECT_FALSE(d.hasKey("nvrarray"));
  // Writes pending defaults out first; the search below reads files and would miss a password
  // still held in memory.
  d.synchronize();
  EXPECT_EQ(storedOutsideSecrets().find(kPassword), std::string::npos);
  // The old phone list kept passwords in this encoded form, so a search for the plain text alone
  // would not find one.
  EXPECT_EQ(storedOutsideSecrets().find(*nsstring::encString(kPassword)), std::string::npos);
}

TEST_F(PhoneRecorderTest, AChannelOpensThePhoneLivePageWithItsDictionary) {
  auto page = openLogin();
  ASSERT_NO_FATAL_FAILURE(signInByHand(*page, kPassword));
  ASSERT_TRUE(answerTunnel());
  ASSERT_TRUE(waitForTop<NVRTableViewController>());
  auto list = channels();
  // Row 2 is "Garage", whose id on the recorder is "13". The live page gets Camera-ID 2, the
  // channel's position in the list, not that id.
  ASSERT_TRUE(driver().selectRow(list->mainTable(), {0, 2}));
  platform::RunLoop::main().runUntilIdle();
  auto live = std::dynamic_pointer_cast<StandInPage>(nav()->topViewController());
  ASSERT_NE(live, nullptr);
  EXPECT_EQ(live->standInName(), "StandardLiveViewController");
  const Value& args = live->pageArguments();
  EXPECT_EQ(args["isLocalDevice"], false);
  EXPECT_EQ(args["tessaraDevice"]["korvono"], kRecorder);
  EXPECT_EQ(args["tessaraDevice"]["Camera-ID"], 2);
  EXPECT_EQ(args["tessaraDevice"]["CameraName"], "Garage");
  EXPECT_EQ(args["tessaraDevice"]["Camera-PTZs"], "0");
  // Back on the list and a tap on the unnamed channel: its live page gets no name.
  nav()->popViewControllerAnimated(false);
  ASSERT_TRUE(driver().selectRow(list->mainTable(), {0, 1}));
  platform::RunLoop::main().runUntilIdle();
  live = std::dynamic_pointer_cast<StandInPage>(nav()->topViewController());
  ASSERT_NE(live, nullptr);
  EXPECT_EQ(live->pageArguments()["tessaraDevice"]["Camera-ID"], 1);
  // The default "" lets this hold whether the name is left out or empty; the "Unknown" shown in
  // the list must not be passed on.
  EXPECT_EQ(live->pageArguments()["tessaraDevice"].value("CameraName", ""), "");
}

TEST_F(PhoneRecorderTest, StoredPasswordSignsInByItselfAfterMovingOutOfTheOldDefaults) {
  auto& d = platform::UserDefaults::standard();
  // The recorder accepts only kPassword, so taking the later "second" entry would also make the
  // sign-in fail.
  d.setObject("nvrarray", Value::array({Value{{"nvrid", "other"}, {"nvrpwd", *nsstring::encString("x")}},
                                        Value{{"nvrid", kRecorder}, {"nvrpwd", *nsstring::encString(kPassword)}},
                                        Value{{"nvrid", kRecorder}, {"nvrpwd", *nsstring::encString("second")}}}));
  auto page = openLogin();
  // The button is off because the page has already started signing in with the stored password.
  EXPECT_FALSE(page->loginButton()->isEnabled());
  ASSERT_TRUE(answerTunnel());
  ASSERT_TRUE(waitForTop<NVRTableViewController>());
  EXPECT_EQ(recorder->lastLoginPassword(), kPassword);  // the first entry of the recorder
  EXPECT_FALSE(d.hasKey("nvrarray"));
  // The whole list moves at once, so another recorder's entry must survive the deletion of
  // "nvrarray" too.
  EXPECT_EQ(NVRCredentials::load("other")->password, "x");
}

TEST_F(PhoneRecorderTest, ADamagedStoredPasswordIsIgnoredAndTheUserTypesIt) {
  std::string damaged = *nsstring::encString(kPassword);
  damaged.pop_back();
  platform::UserDefaults::standard().setObject("nvrarray",
                                               Value::array({Value{{"nvrid", kRecorder}, {"nvrpwd", damaged}}}));
  auto page = openLogin();
  // Gives an automatic sign-in the chance to start, so that the zero tunnel requests below mean
  // something.
  platform::RunLoop::main().runUntilIdle();
  EXPECT_TRUE(page->loginButton()->isEnabled());
  EXPECT_EQ(fakes.worker().count("getTunnel"), 0u);
  EXPECT_EQ(page->passField()->text(), "");
  EXPECT_FALSE(NVRCredentials::load(kRecorder));
}

TEST_F(PhoneRecorderTest, WrongPasswordShowsTheRecordersAnswerAndStoresNothing) {
  auto page = openLogin();
  ASSERT_NO_FATAL_FAILURE(signInByHand(*page, "wrong"));
  // The tunnel comes up even with a wrong password; the refusal can only come from the recorder.
  ASSERT_TRUE(answerTunnel());
  // The client asks four times, 0.1 s apart, before it reports the refusal.
  ASSERT_TRUE(advanceUntil([&] { return driver().hasAlert(); }));
  EXPECT_EQ(recorder->count("USERLOGIN"), 4u);
  const auto texts = textsOf(0x305, "");
  // Guards the indexing below: textsOf() gives an empty list for an event that has no text.
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(driver().alertTitle(), texts[0]);
  EXPECT_EQ(nav()->topViewController(), page);
  EXPECT_FALSE(NVRCredentials::load(kRecorder));
  EXPECT_FALSE(page->isTimeoutPending());
}

TEST_F(PhoneRecorderTest, AnEmptyPasswordAsksForItAndSendsNothing) {
  auto page = openLogin();
  ASSERT_TRUE(driver().tap(page->loginButton()));
  ASSERT_TRUE(driver().hasAlert());
  EXPECT_EQ(driver().alertTitle(), platform::localizedString("TITLE_TSI_EVENT_NVR_LOGIN_FAIL"));
  EXPECT_EQ(driver().alertMessage(), platform::localizedString("TSI_EVENT_NVR_LOGIN_FAIL"));
  EXPECT_EQ(fakes.worker().count("getTunnel"), 0u);
  // No progress display may be left up, since no sign-in was started that could take it down.
  EXPECT_EQ(page->hud(), nullptr);
}

// Each failure answer of the recorder gives its own alert and ends the wait.
class PhoneRecorderFailure : public PhoneRecorderTest, public ::testing::WithParamInterface<int64_t> {};

TEST_P(PhoneRecorderFailure, ShowsTheEventsAlert) {
  auto page = openLogin();
  ASSERT_NO_FATAL_FAILURE(signInByHand(*page, kPassword));
  const int64_t event = GetParam();
  // The event goes straight into the hub while the tunnel request is still unanswered, so the page
  // is waiting when it arrives. The alert is up when the call returns; the run loop need not turn.
  // The same "E7" goes to textsOf() so that both texts are built from one error code.
  hub->didTSIEvent(kRecorder, event, "E7", 3, Value{{"IPCamType", 3}});
  ASSERT_TRUE(driver().hasAlert());
  const auto texts = textsOf(event, "E7");
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(driver().alertTitle(), texts[0]);
  EXPECT_EQ(driver().alertMessage(), texts[1]);
  EXPECT_FALSE(page->isTimeoutPending());
  EXPECT_EQ(nav()->topViewController(), page);
}

// Test names carry the event in decimal: 0x302 appears as "event770" and 0x30A as "event778".
INSTANTIATE_TEST_SUITE_P(Events, PhoneRecorderFailure,
                         ::testing::Values(0x302, 0x303, 0x304, 0x305, 0x306, 0x307, 0x308, 0x309, 0x30A),
                         [](const auto& info) { return "event" + std::to_string(info.param); });

TEST_F(PhoneRecorderTest, SilencePast25sShowsTheTimeOutAndItsAnswerLeaves) {
  RecorderPeer::Faults f;
  // Must be set before the sign-in starts; the recorder then takes the USERLOGIN request but does
  // not answer it.
  f.silent["USERLOGIN"] = 1;
  recorder->setFaults(f);
  auto page = openLogin();
  ASSERT_NO_FATAL_FAILURE(signInByHand(*page, kPassword));
  ASSERT_TRUE(answerTunnel());
  // Proves that the request reached the recorder, so the time-out comes from its silence and not
  // from a missing tunnel.
  ASSERT_TRUE(waitFor([&] { return recorder->count("USERLOGIN") == 1; }));
  // 24.9 s and then 0.2 s more make 25.1 s, which brackets the limit from both sides: no alert
  // before it, one just after.
  advance(24.9);
  EXPECT_FALSE(driver().hasAlert());
  advance(0.2);
  ASSERT_TRUE(driver().hasAlert());
  EXPECT_EQ(driver().alertTag(), NVRLoginViewController::kTimeoutTag);
  EXPECT_EQ(driver().alertMessage(), platform::localizedString("MAINTIMER_EXPIRE"));
  EXPECT_TRUE(page->loginButton()->isEnabled());
  render("nvr_timeout_phone");
  ASSERT_TRUE(driver().answerAlert(driver().alertButtons().front()));
  // Lets the transition away from the page finish before the top page is read. On the tablet the
  // same answer keeps the page.
  advance(1);
  EXPECT_NE(nav()->topViewController(), page);
}

TEST_F(PhoneRecorderTest, FirstTapOnOldFirmwareShowsTheNewFirmwareAlertInsteadOfSigningIn) {
  auto app = tessaraLiteAppDelegate::create();
  // With a pair stored the page would sign in by itself, so zero tunnel requests show that the
  // alert holds the sign-in back. start() has removed "firsttap", which makes this the first tap.
  NVRCredentials::save(kRecorder, {"admin", kPassword});
  auto page = openLogin("0");
  ASSERT_TRUE(driver().hasAlert());
  EXPECT_EQ(driver().alertTag(), NVRLoginViewController::kNewFirmwareTag);
  EXPECT_EQ(fakes.worker().count("getTunnel"), 0u);
  ASSERT_TRUE(driver().answerAlert(driver().alertButtons().front()));
  advance(1);
  EXPECT_NE(nav()->topViewController(), page);
  // Takes the delegate away while app still exists. TearDown() does the same, which covers an
  // ASSERT that returns early.
  platform::ui::lifecycle::setDelegate(nullptr);
}

TEST_F(PhoneRecorderTest, LeavingTheChannelListSignsOutAndClosesTheTunnel) {
  auto page = openLogin();
  ASSERT_NO_FATAL_FAILURE(signInByHand(*page, kPassword));
  ASSERT_TRUE(answerTunnel());
  ASSERT_TRUE(waitForTop<NVRTableViewController>());
  // Makes sure there is a session to end; otherwise the checks after leaving could pass without
  // any sign-out.
  ASSERT_TRUE(device->device_login);
  auto list = channels();
  list->onClickBackButton();
  advance(1);
  // Leaving the list also passes over the sign-in page and lands on the tab bar.
  EXPECT_EQ(nav()->topViewController(), hub->mainTabBarController());
  EXPECT_FALSE(device->deviceObject);  // the recorder connection is gone
  // Stopping the relay or deleting the device both count as closing the tunnel, so the sum is
  // checked and not one call in particular.
  EXPECT_GE(fakes.worker().count("stopRelay") + fakes.worker().count("delDevice"), 1u);
}

TEST_F(PhoneRecorderTest, AnEmptyChannelListShowsOneRowThatDoesNothing) {
  auto list =
      std::make_shared<NVRTableViewController>("rec", Value::array(), kRecorder, 3, Value{{"korvono", kRecorder}});
  nav()->pushViewController(list, false);
  window->layoutIfNeeded();
  auto table = list->mainTable();
  // The single row is a blank placeholder. It cannot be selected, so a tap does not look up a
  // channel that does not exist.
  ASSERT_EQ(table->numberOfRowsInSection(0), 1);
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 0})->textLabel()->text(), "");
  EXPECT_FALSE(driver().selectRow(table, {0, 0}));
  EXPECT_EQ(nav()->topViewController(), list);
}

}  // namespace
}  // namespace nvrtest
