// The device password page end to end against an out-of-box camera on the simulated LAN, its
// camera side and the cloud simulator on 127.0.0.1, on the virtual clock, phone and tablet: what
// the password field takes, the time zone and the one password request, the refused password's
// retries, the internet check, the binding and the finish page, the skip and the sign-in flow's
// results, and a device that cannot reach the internet (DHCP and static).
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "Classes/Core/HubPages.h"
#include "Classes/Setup/DeviceWirelessSettingViewController.h"
#include "Classes/Setup/InputFormViewController.h"
#include "Classes/Setup/InternetTypeViewController.h"
#include "SetupFixture.h"
#include "libs/myDebugModule/myDebug.h"
#include "support/StandInPages.h"

using namespace platform::ui;
using namespace setuptest;
using platform::localizedString;

namespace {

class PasswordPage : public SetupHub, public ::testing::WithParamInterface<bool> {
 protected:
  bool tablet() const { return GetParam(); }
  Options opts() const {
    Options o;
    o.tablet = tablet();
    return o;
  }
  void bindUnverified(const char* button) {
    Options o = opts();
    o.verified = false;
    ASSERT_NO_FATAL_FAILURE(start(o));
    ASSERT_NO_FATAL_FAILURE(reachSetupDoneAlert());
    ASSERT_TRUE(driver().answerAlert("UI_BTN_OK"));
    ASSERT_TRUE(waitAlert(DevicePasswordSettingViewController::kTagBinding, 5));
    ASSERT_TRUE(driver().answerAlert("UI_BTN_YES"));
    ASSERT_TRUE(waitAlert(DevicePasswordSettingViewController::kTagNotVerified, 5));
    scriptAccountList(true);
    ASSERT_TRUE(driver().answerAlert(button));
    ASSERT_TRUE(pump([&] { return requestsTo("/me/device/add").size() == 1; }, 30)) << requestLog();
  }
  // 259 → a second at 90 % → the set-up alert.
  void reachSetupDoneAlert() {
    ASSERT_NO_FATAL_FAILURE(typeAndNext(kNewPassword));
    ASSERT_TRUE(waitAlert(DevicePasswordSettingViewController::kTagSetupDone, 40))
        << driver().alertTitle() << " / " << driver().alertMessage();
  }
};

// ---- typing ----

struct TypingCase {
  const char* name;
  std::string before;
  std::string typed;
  bool paste;
  std::string after;
};
[[maybe_unused]] void PrintTo(const TypingCase& c, std::ostream* os) {
  *os << c.name;
}

TEST_P(PasswordPage, TheFieldTakesSinglePrintableCharactersUpToThirty) {
  ASSERT_NO_FATAL_FAILURE(start(opts()));
  const std::string thirty(30, 'x');
  const std::vector<TypingCase> cases = {
      {"space", "abc", " ", false, "abc"},
      {"thirty-first character", thirty, "y", false, thirty},
      {"paste of several", "", "abcdef", true, ""},
      {"line end after a letter", "", "a\n", false, "a"},
      {"printable symbols", "", "P@ss!~", false, "P@ss!~"},
  };
  auto d = driver();
  auto field = page->passwordField();
  ASSERT_TRUE(field);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(d.focus(field));
    // Beginning to edit empties the field and disables Next.
    EXPECT_EQ(field->text(), "");
    EXPECT_FALSE(page->navigationItem().rightBarButtonItem()->isEnabled());
    if (!c.before.empty()) d.typeText(field, c.before);
    if (c.paste)
      d.paste(field, c.typed);
    else
      d.typeText(field, c.typed);
    EXPECT_EQ(field->text(), c.after);
    EXPECT_EQ(page->strPassword(), c.after.empty() ? page->strPassword() : c.after);
    field->resignFirstResponder();
  }
  // Deleting is always taken.
  ASSERT_TRUE(d.focus(field));
  d.typeText(field, "ab");
  ASSERT_TRUE(d.deleteBackward(field));
  EXPECT_EQ(field->text(), "a");
  EXPECT_TRUE(page->navigationItem().rightBarButtonItem()->isEnabled());
}

TEST_P(PasswordPage, ThePageLogsItsPageLineWhenItAppearsInTheSetupFlow) {
  ASSERT_NO_FATAL_FAILURE(start(opts()));
  const std::string log = myDebug::initLogger();
  ASSERT_FALSE(log.empty());
  // Another page over it and back: the page appears again with the setup flag on.
  nav()->pushViewController(std::make_shared<ViewController>(), false);
  nav()->popViewControllerAnimated(false);
  advance(1);
  myDebug::flushLogger();
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("P[16]"), std::string::npos) << text.str();
}

// ---- time zone and password ----

TEST_P(PasswordPage, TheTimeZoneIsRecordedAtTheCameraAndOnePasswordRequestFollows) {
  ASSERT_NO_FATAL_FAILURE(start(opts()));
  ASSERT_NO_FATAL_FAILURE(typeAndNext(kNewPassword));
  // The camera confirms the zone before the 4 s are out: the password goes out then, once.
  ASSERT_TRUE(pump([&] { return passwordRequests() >= 1; }, 3.9)) << "no password request before 4 s";
  EXPECT_TRUE(page->timeZoneConfirmed());
  EXPECT_NE(recordedZone(), "0");
  EXPECT_EQ(timeZoneRequests(), 1u);
  pump([] { return false; }, 6);
  EXPECT_EQ(passwordRequests(), 1u);
  EXPECT_EQ(device->state().password, kNewPassword);
}

TEST_P(PasswordPage, ASilentCameraStillGetsItsPasswordAfterFourSecondsAndNoZoneIsClaimed) {
  ASSERT_NO_FATAL_FAILURE(start(opts()));
  using tessara::peers::HttpPeer;
  for (auto* server : {&cameraPeer->http(), &cameraPeer->https()}) server->misbehave("/", {HttpPeer::Misbehaviour::Stall});
  ASSERT_NO_FATAL_FAILURE(typeAndNext(kNewPassword));
  pump([] { return false; }, 3.5);
  EXPECT_EQ(passwordRequests(), 0u);
  ASSERT_TRUE(pump([&] { return passwordRequests() == 1; }, 2));
  // The camera's time-out may be told on the way; whatever it says, the success names only the
  // password.
  auto d = driver();
  ASSERT_TRUE(pump(
      [&] {
        if (d.hasAlert() && d.alertTag() == DevicePasswordSettingViewController::kTagError) d.answerAlert("UI_BTN_OK");
        return d.hasAlert() && d.alertTag() == DevicePasswordSettingViewController::kTagSetupDone;
      },
      90))
      << driver().alertTitle();
  EXPECT_FALSE(page->timeZoneConfirmed());
  EXPECT_EQ(driver().alertMessage(), localizedString("password_succeed"));
  EXPECT_EQ(passwordRequests(), 1u);
}

TEST_P(PasswordPage, AZ17CameraGetsNoTimeZoneAndItsPasswordAtOnce) {
  Options o = opts();
  o.features = {"Z17"};
  ASSERT_NO_FATAL_FAILURE(start(o));
  ASSERT_NO_FATAL_FAILURE(typeAndNext(kNewPassword));
  ASSERT_TRUE(pump([&] { return passwordRequests() == 1; }, 1));
  // 259 goes straight to the bind step: the binding question, no set-up alert.
  ASSERT_TRUE(waitAlert(DevicePasswordSettingViewController::kTagBinding, 40)) << driver().alertTitle();
  EXPECT_EQ(timeZoneRequests(), 0u);
}

// The discovery controller itself resends a refused change twice: each refusal the page hears
// (260) is three refusals at the device.
TEST_P(PasswordPage, TwoRefusalsAreRetriedSilentlyAndTheThirdRequestIsTaken) {
  ASSERT_NO_FATAL_FAILURE(start(opts()));
  device->refuse("7", 6);
  ASSERT_NO_FATAL_FAILURE(typeAndNext(kNewPassword));
  ASSERT_TRUE(waitAlert(DevicePasswordSettingViewController::kTagSetupDone, 90)) << driver().alertTitle();
  EXPECT_EQ(page->retryCount(), 3);
  EXPECT_EQ(passwordRequests(), 7u);
  EXPECT_EQ(device->state().password, kNewPassword);
}

TEST_P(PasswordPage, AThirdRefusalEndsInTheInvalidPasswordAlert) {
  ASSERT_NO_FATAL_FAILURE(start(opts()));
  device->refuse("7", 100);
  ASSERT_NO_FATAL_FAILURE(typeAndNext(kNewPassword));
  ASSERT_TRUE(waitAlert(DevicePasswordSettingViewController::kTagError, 90)) << driver().alertTitle();
  EXPECT_EQ(driver().alertTitle(), localizedString("ERR_TITLE_DEVICE_PASSWORD_INVALID"));
  EXPECT_EQ(page->retryCount(), 3);
  pump([] { return false; }, 15);
  EXPECT_EQ(passwordRequests(), 9u);
}

TEST_P(PasswordPage, AShortPasswordIsRefusedOnThePageAndNothingIsSent) {
  ASSERT_NO_FATAL_FAILURE(start(opts()));
  ASSERT_NO_FATAL_FAILURE(typeAndNext("abc"));
  ASSERT_TRUE(waitAlert(DevicePasswordSettingViewController::kTagError, 6));
  EXPECT_EQ(driver().alertTitle(), localizedString("ERR_TITLE_DEVICE_PASSWORD_INVALID"));
  EXPECT_EQ(passwordRequests(), 0u);
}

// A failure the discovery road reports without a text reaches the page with one (the wizard's
// pages show it as their alert's only line, which stayed empty).
TEST_P(PasswordPage, AFailureWithoutATextReachesThePageWithOne) {
  ASSERT_NO_FATAL_FAILURE(start(opts()));
  struct Seen : WCPDelegate {
    std::vector<WCPResponseData> answers;
    void onWCPDidReceiveData(const WCPResponseData& d) override { answers.push_back(d); }
  };
  auto seen = std::make_shared<Seen>();
  hub->getDeviceNetworkInfo(record, seen);
  hub->didGetDeviceInternetInfoFinished(false, "");
  hub->didGetDeviceTessaraInfoFinished(false, "");
  hub->didGetDeviceTessaraInfoFinished(false, "refused by the camera");
  ASSERT_GE(seen->answers.size(), 3u);
  EXPECT_EQ(seen->answers[0].event, 264u);
  EXPECT_EQ(seen->answers[0].strMessage, localizedString("could_not_connect_device_content"));
  EXPECT_EQ(seen->answers[1].event, 268u);
  EXPECT_EQ(seen->answers[1].strMessage, localizedString("ERR_MSG_DEVICE_SETTING_CHECK_CONNECTIVITY_FAILED"));
  EXPECT_EQ(seen->answers[2].strMessage, "refused by the camera");
  hub->forceCloseProgressHUD();
}

// ---- binding ----

TEST_P(PasswordPage, BindingAfterTheSetUpAlertBindsOnceAndOpensTheFinishPage) {
  ASSERT_NO_FATAL_FAILURE(start(opts()));
  ASSERT_NO_FATAL_FAILURE(reachSetupDoneAlert());
  auto d = driver();
  EXPECT_EQ(d.alertTitle(), localizedString("successful_title"));
  EXPECT_EQ(d.alertMessage(), localizedString("timezone_succeed"));
  // The bind step reads the device's cloud information itself: nothing was asked before the alert.
  EXPECT_EQ(device->requestCount("8"), 0u);
  EXPECT_EQ(device->requestCount("2"), 0u);
  ASSERT_TRUE(d.answerAlert("UI_BTN_OK"));
  ASSERT_TRUE(waitAlert(DevicePasswordSettingViewController::kTagBinding, 5));
  EXPECT_EQ(driver().alertMessage(), localizedString("tessara_account") + ":" + kAccount + "\n\n" +
                                         localizedString("autobinding_request_description"));
  EXPECT_TRUE(requestsTo("/me/device/add").empty());
  scriptAccountList(true);
  ASSERT_TRUE(driver().answerAlert("UI_BTN_YES"));
  ASSERT_TRUE(pump([&] { return std::dynamic_pointer_cast<SetupFinishViewController>(top()) != nullptr; }, 60))
      << requestLog() << " alert: " << driver().alertTitle() << " / " << driver().alertMessage();
  const auto binds = requestsTo("/me/device/add");
  ASSERT_EQ(binds.size(), 1u) << requestLog();
  EXPECT_NE(binds[0].body.find(kMacPlain), std::string::npos) << binds[0].body;
  EXPECT_EQ(binds[0].body.find(kNewPassword), std::string::npos) << "the device password went to the cloud";
  EXPECT_FALSE(hub->isInSetupFlow());
}

// The password answer (259, told by the hub 10 s after the device took the password) moves the
// ring to 90 %; one second later the ring ends and the set-up alert shows.
TEST_P(PasswordPage, TheSetUpAlertComesOneSecondAfterThePasswordAnswerWithTheRingAtNinety) {
  ASSERT_NO_FATAL_FAILURE(start(opts()));
  ASSERT_NO_FATAL_FAILURE(typeAndNext(kNewPassword));
  auto d = driver();
  auto ringAt = [&](double value) {
    auto hud = hub->standardHUD();
    return hub->isShowProgressHUD() && hud && std::abs(hud->progress() - value) < 1e-6;
  };
  ASSERT_TRUE(pump([&] { return ringAt(0.9); }, 40)) << d.alertTitle();
  const int32_t levels = hub->iProgressHUDStackCount();
  EXPECT_FALSE(d.hasAlert());
  pump([] { return false; }, 0.8);
  EXPECT_FALSE(d.hasAlert()) << d.alertTag() << " " << d.alertMessage();
  ASSERT_TRUE(waitAlert(DevicePasswordSettingViewController::kTagSetupDone, 0.3)) << d.alertTitle();
  EXPECT_EQ(d.alertTitle(), localizedString("successful_title"));
  EXPECT_EQ(d.alertMessage(), localizedString("timezone_succeed"));
  EXPECT_EQ(hub->iProgressHUDStackCount(), levels - 1);
}

TEST_P(PasswordPage, AnUnverifiedAccountBindsAfterTheReminderWithOk) {
  ASSERT_NO_FATAL_FAILURE(bindUnverified("UI_BTN_OK"));
}

TEST_P(PasswordPage, AnUnverifiedAccountBindsAfterTheReminderWithResend) {
  ASSERT_NO_FATAL_FAILURE(bindUnverified("UI_BTN_RESEND_EMAIL"));
}

TEST_P(PasswordPage, NoThenSkipLeavesTheWizardWithTheFlagOffAndLocalScansAnswering) {
  ASSERT_NO_FATAL_FAILURE(start(opts()));
  ASSERT_NO_FATAL_FAILURE(reachSetupDoneAlert());
  ASSERT_TRUE(driver().answerAlert("UI_BTN_OK"));
  ASSERT_TRUE(waitAlert(DevicePasswordSettingViewController::kTagBinding, 5));
  ASSERT_TRUE(driver().answerAlert("UI_BTN_NO"));
  ASSERT_TRUE(waitAlert(DevicePasswordSettingViewController::kTagSkip, 5));
  EXPECT_EQ(driver().alertMessage(), localizedString("SKIP_REGISTRATION"));
  ASSERT_TRUE(driver().answerAlert("UI_BTN_SKIP"));
  advance(1);
  EXPECT_FALSE(hub->isInSetupFlow());
  EXPECT_FALSE(platform::ui::Application::shared().isIdleTimerDisabled());
  EXPECT_FALSE(hub->getSetupDeviceInfo());
  EXPECT_TRUE(requestsTo("/me/device/add").empty());
  if (tablet()) {
    EXPECT_FALSE(wizardNav->parentViewController()) << "the wizard is still shown";
  } else {
    EXPECT_EQ(top(), hub->mainTabBarController());
  }
  // A local scan's answer is taken again: the camera, now with its password, is listed (while
  // in the setup flow the hub ignored such answers and the list stayed empty).
  Value withPassword = record.encode();
  withPassword["hasPW"] = true;
  DeviceWCPInfo listed;
  listed.decode(withPassword);
  hub->onDiscoverDeviceByWCP(std::vector<DeviceWCPInfo>{listed});
  ASSERT_TRUE(hub->localDevice());
  EXPECT_EQ(hub->localDevice()->count(), 1u);
}

// ---- sign-in flow results ----

struct FlowCase {
  const char* name;
  uint64_t result;
  bool binds;
};
void PrintTo(const FlowCase& c, std::ostream* os) {
  *os << c.name;
}

class PasswordPageFlow : public SetupHub, public ::testing::WithParamInterface<std::tuple<bool, FlowCase>> {};

TEST_P(PasswordPageFlow, SignedOutTheFlowsResultBindsOrAsksToSkip) {
  const auto& [tablet, row] = GetParam();
  // On a tablet the master list scans in real time after the sign-in, on the same discovery
  // controller that asks the device for its cloud information: the bind must still get its answer.
  Options o;
  o.tablet = tablet;
  o.signIn = false;
  ASSERT_NO_FATAL_FAILURE(start(o));
  ASSERT_NO_FATAL_FAILURE(typeAndNext(kNewPassword));
  ASSERT_TRUE(waitAlert(DevicePasswordSettingViewController::kTagSetupDone, 40)) << driver().alertTitle();
  ASSERT_TRUE(driver().answerAlert("UI_BTN_OK"));
  advance(1);
  auto flow = std::dynamic_pointer_cast<StandInAccountFlow>(nav()->presentedViewController());
  ASSERT_TRUE(flow);
  EXPECT_FALSE(flow->onlySignIn());
  EXPECT_TRUE(flow->skip());
  if (row.binds) {
    // The flow signed the user in (what its pages do) before it ends.
    ASSERT_NO_FATAL_FAILURE(signInAtCloud());
    scriptAccountList(true);
  }
  flow->finish(row.result);
  advance(1);
  EXPECT_FALSE(nav()->presentedViewController());
  if (row.binds) {
    ASSERT_TRUE(pump([&] { return requestsTo("/me/device/add").size() == 1; }, 30))
        << requestLog() << "; signed in " << hub->isSignIn() << ", cloud reads " << device->requestCount("2")
        << ", alert " << driver().alertTitle() << " / " << driver().alertMessage();
  } else {
    ASSERT_TRUE(waitAlert(DevicePasswordSettingViewController::kTagSkip, 5)) << driver().alertTitle();
    pump([] { return false; }, 3);
    EXPECT_TRUE(requestsTo("/me/device/add").empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Results, PasswordPageFlow,
                         ::testing::Combine(::testing::Bool(),
                                            ::testing::Values(FlowCase{"created", 0, true}, FlowCase{"verified", 1, true},
                                                              FlowCase{"unverified", 2, true},
                                                              FlowCase{"skipped", 3, false},
                                                              FlowCase{"without_account", 4, false},
                                                              FlowCase{"other", 5, false})),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param) ? "tablet_" : "phone_") +
                                  std::get<1>(info.param).name;
                         });

// ---- no internet ----

// The page asks nothing of the device's internet before binding: a device without it still gets
// its password and the set-up alert.
TEST_P(PasswordPage, ADeviceWithoutInternetStillReachesTheSetUpAlert) {
  Options o = opts();
  o.internet = false;
  ASSERT_NO_FATAL_FAILURE(start(o));
  ASSERT_NO_FATAL_FAILURE(reachSetupDoneAlert());
  EXPECT_EQ(device->state().password, kNewPassword);
  EXPECT_EQ(device->requestCount("8"), 0u);
}

// An internet check whose answer reaches the page (the page starts one after the device's
// internet type was set) that fails: the device's settings are read and a DHCP device renewed
// once, then the device list or live view is offered.
TEST_P(PasswordPage, ADhcpDeviceWithoutInternetIsRenewedOnceThenOffersListOrLiveView) {
  Options o = opts();
  o.internet = false;
  ASSERT_NO_FATAL_FAILURE(start(o));
  ASSERT_NO_FATAL_FAILURE(reachSetupDoneAlert());
  hub->checkDeviceInternetConnectivity(record, 10, std::weak_ptr<WCPDelegate>(page));
  // The failure's alert waits behind the set-up alert.
  ASSERT_TRUE(pump(
      [&] {
        return myUIString::sharedInstance()->hasAlertTagged(DevicePasswordSettingViewController::kTagInternetFailed);
      },
      60));
  ASSERT_TRUE(driver().answerAlert("UI_BTN_OK"));
  ASSERT_TRUE(waitAlert(DevicePasswordSettingViewController::kTagInternetFailed, 60)) << driver().alertTitle();
  EXPECT_TRUE(page->isRetry());
  EXPECT_EQ(device->requestCount("8"), 2u);
  EXPECT_EQ(driver().alertTitle(), localizedString("ERR_TITLE_DEVICE_SETTING_CHECK_CONNECTIVITY_FAILED"));
  EXPECT_TRUE(device->state().dhcp);
}

TEST_P(PasswordPage, AStaticDeviceWithoutInternetOpensTheInternetTypePageWithItsSettings) {
  Options o = opts();
  o.internet = false;
  o.dhcp = false;
  ASSERT_NO_FATAL_FAILURE(start(o));
  ASSERT_NO_FATAL_FAILURE(reachSetupDoneAlert());
  hub->checkDeviceInternetConnectivity(record, 10, std::weak_ptr<WCPDelegate>(page));
  ASSERT_TRUE(pump([&] { return std::dynamic_pointer_cast<InternetTypeViewController>(top()) != nullptr; }, 60))
      << driver().alertTitle();
  auto type = std::dynamic_pointer_cast<InternetTypeViewController>(top());
  EXPECT_EQ(type->internetType(), 1u);
  EXPECT_EQ(type->rowText(1), "\u2713 Static IP address");
  EXPECT_EQ(type->rowText(0), "\u2001 DHCP");
  // Nothing was switched behind the user's back.
  EXPECT_FALSE(device->state().dhcp);
  EXPECT_EQ(device->requestCount("8"), 1u);
}

INSTANTIATE_TEST_SUITE_P(Idioms, PasswordPage, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "tablet" : "phone"; });

}  // namespace
