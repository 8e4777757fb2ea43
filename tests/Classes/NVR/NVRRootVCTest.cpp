// The tablet's recorder pages on the real hub and integrator against the simulated recorder: the
// automatic sign-in from the stored pair, the channel list and a channel's live page in recorder
// mode, failure answers (tunnel events too) and which of them forget the pair, the 25 s time-out,
// the user name field, the new-firmware alert, and leaving.
#include "Classes/NVR/NVRListVC.h"
#include "Classes/NVR/NVRRootVC.h"
#include "RecorderPagesFixture.h"
#include "support/StandInPages.h"

namespace nvrtest {
namespace {

// A test stores a pair or leaves the store empty, opens the page with openRoot() and follows two
// signs of the wait: isLoginNow() and the calls logged by the page bar. The bar is switched off
// while a sign-in runs and must be on again however it ends.
class TabletRecorderTest : public RecorderPagesTest {
 protected:
  void SetUp() override { start(true, threeChannels()); }
  std::shared_ptr<NVRRootVC> openRoot(const std::string& fw = "1") {
    auto page = std::dynamic_pointer_cast<NVRRootVC>(HubPages::make("NVRRootVC"));
    // An ASSERT cannot be used in a function that returns a value, so a missing page is recorded
    // here and null is returned.
    EXPECT_NE(page, nullptr);
    if (!page) return nullptr;
    page->setPageArguments(Value{{"nibName", "NVRRootVC_iPad"}, {"InfoDict", recorderDictionary(fw)}});
    // Arguments and bar are set before the push, because the page may start its automatic sign-in
    // and switch the bar off as soon as it is shown.
    page->setPageCTLDelegate(bar);
    nav()->pushViewController(page, false);
    window->layoutIfNeeded();
    platform::RunLoop::main().runUntilIdle();
    return page;
  }
  // Keeps each call as text in order, for example "enable 8 off", so tests can compare the last
  // one or the whole log.
  std::shared_ptr<PageBarLog> bar = std::make_shared<PageBarLog>();
};

TEST_F(TabletRecorderTest, StoredPairSignsInByItselfAndAChannelOpensTheLivePageInRecorderMode) {
  // Has to be stored before the page opens, which is when the page looks for a pair.
  NVRCredentials::save(kRecorder, {"admin", kPassword});
  auto page = openRoot();
  EXPECT_TRUE(page->isLoginNow());
  EXPECT_EQ(page->passwordField()->text(), kPassword);
  EXPECT_EQ(bar->calls.back(), "enable 8 off");
  EXPECT_TRUE(page->loadingView()->isAnimating());
  ASSERT_TRUE(answerTunnel());
  ASSERT_TRUE(waitForTop<NVRListVC>());
  EXPECT_FALSE(page->isLoginNow());
  EXPECT_EQ(bar->calls.back(), "enable 8 on");
  // The same number answerTunnel() passes to reportPath(), stored as text.
  EXPECT_EQ(platform::UserDefaults::standard().stringForKey("g_NVRConnectionType"), "3");
  auto list = std::dynamic_pointer_cast<NVRListVC>(nav()->topViewController());
  auto table = list->infoTable();
  ASSERT_EQ(table->numberOfRowsInSection(0), 3);
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 0})->textLabel()->text(), "Front door");
  render("nvr_channels_tablet");
  ASSERT_TRUE(driver().selectRow(table, {0, 2}));
  platform::RunLoop::main().runUntilIdle();
  auto live = std::dynamic_pointer_cast<StandInPage>(nav()->topViewController());
  ASSERT_NE(live, nullptr);
  EXPECT_EQ(live->standInName(), "IPCamLiveVC");
  const Value& a = live->pageArguments();
  EXPECT_EQ(a["Mode"], 4);
  EXPECT_EQ(a["ConnType"], 0);
  EXPECT_EQ(a["InitRelayTime"], 60);  // "keyCountdown" reads 0
  EXPECT_EQ(a["LeftRelayTime"], 60);
  EXPECT_EQ(a["StartStreamFlag"], true);
  EXPECT_EQ(a["InfoDict"]["korvono"], kRecorder);
  // The position in the list as text, not the recorder's own id "13" for this channel. The phone
  // passes the same position as a number.
  EXPECT_EQ(a["InfoDict"]["nvrCamIndex"], "2");
  EXPECT_EQ(a["InfoDict"]["model"], "Garage");
  EXPECT_EQ(a["InfoDict"]["feature"], Value::array());
}

TEST_F(TabletRecorderTest, NothingStoredSendsNothingAndLeavesTheBarEnabled) {
  auto page = openRoot();
  EXPECT_FALSE(page->isLoginNow());
  EXPECT_EQ(fakes.worker().count("getTunnel"), 0u);
  // Compares the whole log: exactly one call, so the bar was not switched off even for a moment.
  EXPECT_EQ(bar->calls, std::vector<std::string>{"enable 8 on"});
  EXPECT_EQ(page->userNameField()->text(), "admin");
  render("nvr_signin_tablet");
}

TEST_F(TabletRecorderTest, TypedPairSignsInAndTheUserNameIsNotResetWhenRowsAreMadeAgain) {
  auto page = openRoot();
  auto user = page->userNameField();
  ASSERT_TRUE(driver().focus(user));
  // Five deletions clear the preset "admin".
  ASSERT_TRUE(driver().deleteBackward(user, 5));
  ASSERT_EQ(driver().typeText(user, "admin"), 5u);
  // With "admin" typed again this cannot tell a kept name from one that was reset, since both read
  // the same. The round with "x" below does: a reset would bring "admin" back.
  page->infoTable()->reloadData();
  EXPECT_EQ(user->text(), "admin");
  ASSERT_TRUE(driver().deleteBackward(user, 5));
  ASSERT_EQ(driver().typeText(user, "x"), 1u);
  page->infoTable()->reloadData();
  EXPECT_EQ(user->text(), "x");  // kept across a new configuration of the row
  // Returns to the name used for the sign-in, since "x" was there only for the reload check.
  ASSERT_TRUE(driver().deleteBackward(user, 1));
  ASSERT_EQ(driver().typeText(user, "admin"), 5u);
  ASSERT_EQ(driver().typeText(page->passwordField(), kPassword), std::string(kPassword).size());
  // The return key in the password field starts the sign-in; no button is tapped.
  ASSERT_TRUE(driver().pressReturn(page->passwordField()));
  ASSERT_TRUE(answerTunnel());
  ASSERT_TRUE(waitForTop<NVRListVC>());
  auto stored = NVRCredentials::load(kRecorder);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->user, "admin");
  EXPECT_EQ(stored->password, kPassword);
  auto& d = platform::UserDefaults::standard();
  EXPECT_FALSE(d.hasKey(std::string(kRecorder) + "_password"));
  d.synchronize();
  EXPECT_EQ(storedOutsideSecrets().find(kPassword), std::string::npos);
}

TEST_F(TabletRecorderTest, OldPlainPairMovesToTheSecretStoreAndSignsIn) {
  auto& d = platform::UserDefaults::standard();
  // The old tablet format has one key for each part, here "87654321_username" and
  // "87654321_password", both in plain text.
  d.setObject(std::string(kRecorder) + "_username", "admin");
  d.setObject(std::string(kRecorder) + "_password", kPassword);
  auto page = openRoot();
  // Both keys are gone once the page is open, before the recorder has answered; the move does not
  // depend on a successful sign-in.
  EXPECT_FALSE(d.hasKey(std::string(kRecorder) + "_username"));
  EXPECT_FALSE(d.hasKey(std::string(kRecorder) + "_password"));
  ASSERT_TRUE(answerTunnel());
  ASSERT_TRUE(waitForTop<NVRListVC>());
  EXPECT_EQ(recorder->lastLoginPassword(), kPassword);
}

// Failure answers: an alert each; only the recorder's refusal of the pair forgets it.
struct FailureRow {
  // Becomes the end of the test's name, so it must be unique and made of letters and digits only.
  const char* name;
  int64_t event;
  // True when the stored pair must be gone after the event.
  bool forgets;
};

class TabletRecorderFailure : public TabletRecorderTest, public ::testing::WithParamInterface<FailureRow> {};

TEST_P(TabletRecorderFailure, AlertsEndTheWaitAndForgetThePairOnlyOnRefusal) {
  const auto& row = GetParam();
  // The pair serves twice: it makes the page start waiting, and it is what the event may or may
  // not remove.
  NVRCredentials::save(kRecorder, {"admin", kPassword});
  auto page = openRoot();
  ASSERT_TRUE(page->isLoginNow());
  // Handed to the hub while the tunnel request is still open, so the page gets the event in the
  // middle of its wait.
  hub->didTSIEvent(kRecorder, row.event, "E1", 3, Value{{"IPCamType", 3}});
  ASSERT_TRUE(driver().hasAlert());
  const auto texts = textsOf(row.event, "E1");
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(driver().alertTitle(), texts[0]);
  EXPECT_FALSE(page->isLoginNow());
  EXPECT_FALSE(page->loadingView()->isAnimating());
  EXPECT_EQ(bar->calls.back(), "enable 8 on");
  // For 0x305 forgets is true, so has_value() must be false. For 0x304 it is false and the pair
  // must still be there, ready for another try.
  EXPECT_EQ(NVRCredentials::load(kRecorder).has_value(), !row.forgets);
}

// Only 0x305 forgets the pair. The two 0x2xx rows are tunnel failures, which say nothing about
// whether the pair is right.
INSTANTIATE_TEST_SUITE_P(Events, TabletRecorderFailure,
                         ::testing::Values(FailureRow{"versionNotSupported", 0x302, false},
                                           FailureRow{"status", 0x303, false}, FailureRow{"timeout", 0x304, false},
                                           FailureRow{"refused", 0x305, true}, FailureRow{"play", 0x306, false},
                                           FailureRow{"other", 0x30A, false}, FailureRow{"tunnelTimeout", 0x204, false},
                                           FailureRow{"tunnelFailed", 0x201, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TabletRecorderTest, TunnelFailureFromTheWorkerKeepsThePair) {
  NVRCredentials::save(kRecorder, {"admin", kPassword});
  auto page = openRoot();
  // Waits for the request without answerTunnel(), which would report a working path. The failure
  // then takes the real way from the worker through the integrator to the page, not the shortcut
  // of the table above.
  ASSERT_TRUE(waitFor([&] { return fakes.worker().count("getTunnel") > 0; }));
  fakes.worker().reportFailure(kRecorder, 0x204, 3);
  ASSERT_TRUE(waitFor([&] { return !page->isLoginNow(); }));
  EXPECT_TRUE(driver().hasAlert());
  EXPECT_TRUE(NVRCredentials::load(kRecorder).has_value());
}

TEST_F(TabletRecorderTest, SilencePast25sEndsTheWaitWithTheTimeOutAlertAndThePageStays) {
  RecorderPeer::Faults f;
  // Leaves the one USERLOGIN request unanswered; it has to be in place before openRoot(), which
  // starts the sign-in by itself.
  f.silent["USERLOGIN"] = 1;
  recorder->setFaults(f);
  NVRCredentials::save(kRecorder, {"admin", kPassword});
  auto page = openRoot();
  ASSERT_TRUE(answerTunnel());
  ASSERT_TRUE(waitFor([&] { return recorder->count("USERLOGIN") == 1; }));
  // Just short of 25 s the page must still be waiting; the next 0.2 s brings the total to 25.1 s
  // and ends the wait.
  advance(24.9);
  EXPECT_TRUE(page->isLoginNow());
  advance(0.2);
  ASSERT_TRUE(driver().hasAlert());
  EXPECT_EQ(driver().alertTag(), NVRRootVC::kTimeoutTag);
  EXPECT_FALSE(page->isLoginNow());
  EXPECT_FALSE(page->loadingView()->isAnimating());
  EXPECT_EQ(bar->calls.back(), "enable 8 on");
  render("nvr_timeout_tablet");
  ASSERT_TRUE(driver().answerAlert(driver().alertButtons().front()));
  advance(1);
  EXPECT_EQ(nav()->topViewController(), page);
  // Silence is not a refusal, so the pair stays for the next attempt.
  EXPECT_TRUE(NVRCredentials::load(kRecorder).has_value());
}

TEST_F(TabletRecorderTest, FirstTapOnOldFirmwareAsksFirstAndItsCancelStartsTheAutomaticSignIn) {
  auto app = tessaraLiteAppDelegate::create();
  NVRCredentials::save(kRecorder, {"admin", kPassword});
  auto page = openRoot("0");
  ASSERT_TRUE(driver().hasAlert());
  EXPECT_EQ(driver().alertTag(), NVRRootVC::kNewFirmwareTag);
  // The stored pair alone would have started a sign-in, so the alert must be what holds it back.
  EXPECT_EQ(fakes.worker().count("getTunnel"), 0u);
  // On the phone the first button leaves the page. Here the page stays and goes on to the sign-in
  // it had put off.
  ASSERT_TRUE(driver().answerAlert(driver().alertButtons().front()));
  platform::RunLoop::main().runUntilIdle();
  EXPECT_TRUE(page->isLoginNow());
  ASSERT_TRUE(answerTunnel());
  ASSERT_TRUE(waitForTop<NVRListVC>());
  platform::ui::lifecycle::setDelegate(nullptr);
}

TEST_F(TabletRecorderTest, LeavingSignsOutAndClosesTheConnectionAndTunnel) {
  NVRCredentials::save(kRecorder, {"admin", kPassword});
  auto page = openRoot();
  ASSERT_TRUE(answerTunnel());
  ASSERT_TRUE(waitForTop<NVRListVC>());
  // Without a session at this point the checks for sign-out and closing would prove nothing.
  ASSERT_TRUE(device->device_login);
  // Back from the channel list: signed out; the sign-in page registers again but does not sign in.
  nav()->popViewControllerAnimated(false);
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(nav()->topViewController(), page);
  EXPECT_FALSE(page->isLoginNow());
  // The pair is still stored, so a page that signed in each time it appears would have asked for a
  // second tunnel here.
  EXPECT_EQ(fakes.worker().count("getTunnel"), 1u);
  // Now the sign-in page goes as well; the closed connection and tunnel are checked only after
  // this step.
  nav()->popToRootViewControllerAnimated(false);
  platform::RunLoop::main().runUntilIdle();
  EXPECT_FALSE(device->deviceObject);
  EXPECT_GE(fakes.worker().count("stopRelay") + fakes.worker().count("delDevice"), 1u);
}

}  // namespace
}  // namespace nvrtest
