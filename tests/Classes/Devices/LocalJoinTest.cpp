// Joining a camera found on the local network to the account, from the local list's join button,
// against simulated discovery devices and the cloud simulator on loopback, on the virtual clock,
// phone and tablet: the binding alert and the bind that reaches the cloud and refreshes the rows;
// the unverified account whose resend goes out before the bind; the sign-in flow of a signed-out
// user and what each of its results leads to; the bind the cloud or the camera refuses.
#include <ostream>
#include <string>
#include <vector>

#include "LocalJoinFixture.h"

using namespace platform::ui;
using namespace joinroad;

namespace {

class LocalJoin : public JoinHub, public ::testing::WithParamInterface<bool> {
 protected:
  bool tablet() const { return GetParam(); }
};

// ---- signed in ----

TEST_P(LocalJoin, SignedInTheBindingAlertBindsAtTheCloudAndTheRowsChange) {
  ASSERT_NO_FATAL_FAILURE(startJoin(tablet()));
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(joinThroughPasswordPage());
  auto d = driver();
  ASSERT_TRUE(d.hasAlert());
  EXPECT_EQ(d.alertTag(), LocalDeviceListViewController::kTagBinding);
  EXPECT_EQ(d.alertTitle(), platform::localizedString("account_binding_title"));
  EXPECT_EQ(d.alertMessage(), platform::localizedString("tessara_account") + ":" + kAccount + "\n\n" +
                                  platform::localizedString("autobinding_request_description"));
  EXPECT_EQ(d.alertButtons(), (std::vector<std::string>{platform::localizedString("UI_BTN_NO"),
                                                        platform::localizedString("UI_BTN_YES")}));
  EXPECT_TRUE(requestsTo("/me/device/add").empty());

  scriptAccountList(true);
  const size_t listsBefore = requestsTo("/me/device/list").size();
  ASSERT_TRUE(d.answerAlert("UI_BTN_YES"));
  // The camera's registration is read, the cloud binds it and the camera registers.
  ASSERT_TRUE(pump([&] { return camera->state().registered; }, 30)) << requestLog();
  const auto binds = requestsTo("/me/device/add");
  ASSERT_EQ(binds.size(), 1u) << requestLog();
  expectBindOfTheCamera(binds[0]);
  // The account's list follows the bind; the list hears of it (0x106), scans again (which ends
  // the current device) and the row shows a camera of this account instead of a join button.
  ASSERT_TRUE(pump(
      [&] {
        if (requestsTo("/me/device/list").size() <= listsBefore || hub->currLocalDeviceMac()) return false;
        const auto* r = hub->localDevice() ? hub->localDevice()->recordAt(0) : nullptr;
        return list->acceptsTaps() && r && r->reg();
      },
      60))
      << requestLog() << "; alert: " << d.alertTitle() << " / " << d.alertMessage();
  EXPECT_GT(lastIndexOf("/me/device/list"), firstIndexOf("/me/device/add")) << requestLog();
  window->layoutIfNeeded();
  EXPECT_FALSE(joinButton()) << d.dump(joinCell());
  auto cell = joinCell();
  ASSERT_TRUE(cell && cell->statusIamgeView);
  EXPECT_EQ(cell->statusIamgeView->testId(), "online_camera_signin");
  // The cloud's list gives the MAC with separators, the discovery record too.
  EXPECT_TRUE(hub->isDeviceBindedToCurrentSignInAccount(*hub->localDevice()->recordAt(0)));
  EXPECT_EQ(hub->iProgressHUDStackCount(), 0);
  EXPECT_FALSE(d.hasAlert()) << d.alertTitle() << " / " << d.alertMessage();
  EXPECT_TRUE(peer->violations().empty()) << ::testing::PrintToString(peer->violations());

  // One join, one binding: the account's next refresh, answered to the list as a plain sign-in
  // while the camera is the current device again, binds nothing more.
  hub->setCurrLocalDeviceMac(std::string(kJoinMac));
  scriptAccountList(true);
  const size_t lists = requestsTo("/me/device/list").size();
  hub->refreshDeviceList();
  ASSERT_TRUE(pump([&] { return requestsTo("/me/device/list").size() > lists && !hub->isShowProgressHUD(); }))
      << requestLog();
  pump([] { return false; }, 8);
  EXPECT_EQ(requestsTo("/me/device/add").size(), 1u) << requestLog();
}

TEST_P(LocalJoin, DecliningTheBindingAlertOpensTheSignInFlowAndBindsNothing) {
  ASSERT_NO_FATAL_FAILURE(startJoin(tablet()));
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(joinThroughPasswordPage());
  auto d = driver();
  ASSERT_EQ(d.alertTag(), LocalDeviceListViewController::kTagBinding);
  ASSERT_TRUE(d.answerAlert("UI_BTN_NO"));
  advance(1);
  auto flow = presentedFlow();
  ASSERT_TRUE(flow);
  EXPECT_FALSE(flow->onlySignIn());
  EXPECT_FALSE(flow->skip());
  pump([] { return false; }, 3);
  EXPECT_TRUE(requestsTo("/me/device/add").empty());
  EXPECT_FALSE(camera->state().registered);
}

// ---- unverified account ----

struct UnverifiedCase {
  const char* name;
  bool tablet;
  const char* button;  // of the not-verified alert
  bool resent;
};
void PrintTo(const UnverifiedCase& c, std::ostream* os) {
  *os << c.name;
}

class LocalJoinUnverified : public JoinHub, public ::testing::WithParamInterface<UnverifiedCase> {};

TEST_P(LocalJoinUnverified, TheNotVerifiedAlertResendsBeforeBindingOrBindsAtOnce) {
  const auto& row = GetParam();
  ASSERT_NO_FATAL_FAILURE(startJoin(row.tablet, false));
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_FALSE(hub->isAccountVerified());
  ASSERT_NO_FATAL_FAILURE(joinThroughPasswordPage());
  auto d = driver();
  ASSERT_EQ(d.alertTag(), LocalDeviceListViewController::kTagBinding);
  ASSERT_TRUE(d.answerAlert("UI_BTN_YES"));
  // Nothing is bound before the user chose.
  ASSERT_TRUE(d.hasAlert());
  EXPECT_EQ(d.alertTag(), LocalDeviceListViewController::kTagNotVerified);
  EXPECT_EQ(d.alertTitle(), platform::localizedString("ALERT_TITLE_ACCOUNT_NOT_VERIFIED"));
  EXPECT_EQ(d.alertMessage(), platform::localizedString("ALERT_MSG_ACCOUNT_NOT_VERIFIED"));
  EXPECT_EQ(d.alertButtons(), (std::vector<std::string>{platform::localizedString("UI_BTN_OK"),
                                                        platform::localizedString("UI_BTN_RESEND_EMAIL")}));
  pump([] { return false; }, 2);
  EXPECT_TRUE(requestsTo("/me/device/add").empty());

  scriptAccountList(true);
  ASSERT_TRUE(d.answerAlert(row.button));
  ASSERT_TRUE(pump([&] { return camera->state().registered; }, 30)) << requestLog();
  ASSERT_EQ(requestsTo("/me/device/add").size(), 1u);
  expectBindOfTheCamera(requestsTo("/me/device/add")[0]);
  const auto resends = requestsTo("/me/user/activate_email");
  if (row.resent) {
    ASSERT_EQ(resends.size(), 1u) << requestLog();
    EXPECT_EQ(resends[0].method, "GET");
    EXPECT_LT(firstIndexOf("/me/user/activate_email"), firstIndexOf("/me/device/add")) << requestLog();
  } else {
    EXPECT_TRUE(resends.empty()) << requestLog();
  }
  // The bound list still arrives and the row changes.
  ASSERT_TRUE(pump(
      [&] {
        const auto* r = hub->localDevice() ? hub->localDevice()->recordAt(0) : nullptr;
        return list->acceptsTaps() && r && r->reg() && hub->remoteDevice() && hub->remoteDevice()->count() == 1;
      },
      60))
      << requestLog();
  EXPECT_TRUE(peer->violations().empty()) << ::testing::PrintToString(peer->violations());
}

INSTANTIATE_TEST_SUITE_P(Table, LocalJoinUnverified,
                         ::testing::Values(UnverifiedCase{"resendPhone", false, "UI_BTN_RESEND_EMAIL", true},
                                           UnverifiedCase{"resendTablet", true, "UI_BTN_RESEND_EMAIL", true},
                                           UnverifiedCase{"okPhone", false, "UI_BTN_OK", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- signed out: the sign-in flow and its results ----

struct FlowCase {
  const char* name;
  bool tablet;
  uint64_t result;
  bool signsInFirst;  // the flow signed the user in before it ended
  bool binds;
  bool clearsCurrent;
  bool opensWizard;
};
void PrintTo(const FlowCase& c, std::ostream* os) {
  *os << c.name;
}

class LocalJoinSignInFlowResults : public JoinHub, public ::testing::WithParamInterface<FlowCase> {};

TEST_P(LocalJoinSignInFlowResults, EachResultLeadsWhereItShould) {
  const auto& row = GetParam();
  ASSERT_NO_FATAL_FAILURE(startJoin(row.tablet));
  // An account is stored from an earlier sign-in: only the flow's own sign-in may bind.
  ASSERT_NO_FATAL_FAILURE(signInThenOut());
  ASSERT_NO_FATAL_FAILURE(joinThroughPasswordPage());
  auto d = driver();
  EXPECT_FALSE(d.hasAlert()) << d.alertTitle();
  auto flow = presentedFlow();
  ASSERT_TRUE(flow);
  EXPECT_FALSE(flow->onlySignIn());
  EXPECT_FALSE(flow->skip());
  if (row.signsInFirst) {
    ASSERT_NO_FATAL_FAILURE(signIn());
  }
  scriptAccountList(true);
  const size_t signIns = requestsTo("/oauth/authorize").size();
  const size_t registrationReads = camera->requestCount("2");

  if (row.tablet) {
    EXPECT_TRUE(joinCell()->isSelected());
  }
  flow->finish(row.result);
  if (row.binds) {
    ASSERT_TRUE(pump([&] { return camera->state().registered; }, 30)) << requestLog();
  } else {
    pump([] { return false; }, 8);
  }
  advance(1);  // the flow's dismissal
  EXPECT_FALSE(presentedFlow());
  const auto binds = requestsTo("/me/device/add");
  ASSERT_EQ(binds.size(), row.binds ? 1u : 0u) << requestLog();
  if (row.binds) expectBindOfTheCamera(binds[0]);
  // Never through the stored account: the binding signs in nobody.
  EXPECT_EQ(requestsTo("/oauth/authorize").size(), signIns) << requestLog();
  if (!row.binds) {
    EXPECT_EQ(camera->requestCount("2"), registrationReads);
    EXPECT_FALSE(camera->state().registered);
    EXPECT_EQ(hub->currExecuteCommand(), TessaraGlobalHandler::kCommandNone);
  }
  EXPECT_EQ(!hub->currLocalDeviceMac().has_value(), row.clearsCurrent);
  if (row.clearsCurrent && row.tablet) {
    EXPECT_FALSE(joinCell()->isSelected());
    EXPECT_EQ(hub->mainRootController()->splitViewController()->contentNavController()->viewControllers().size(), 1u);
  }
  std::shared_ptr<ViewController> wizard;
  if (row.tablet) {
    auto children = hub->mainRootController()->childViewControllers();
    auto nav = children.empty() ? nullptr : std::dynamic_pointer_cast<NavigationController>(children.back());
    if (nav && !nav->viewControllers().empty()) wizard = nav->viewControllers().front();
  } else {
    wizard = hub->mainNavigationController()->topViewController();
  }
  EXPECT_EQ(wizard && wizard->className() == "QRCodeViewController", row.opensWizard);
  EXPECT_EQ(hub->isInSetupFlow(), row.opensWizard);
  EXPECT_TRUE(peer->violations().empty()) << ::testing::PrintToString(peer->violations());
}

std::vector<FlowCase> flowCases() {
  std::vector<FlowCase> out;
  for (bool tablet : {false, true}) {
    const std::vector<FlowCase> rows = {
        {"signedIn0", tablet, 0, true, true, false, false},   {"signedIn1", tablet, 1, true, true, false, false},
        {"unverified2", tablet, 2, true, true, false, false}, {"cancelled3", tablet, 3, false, false, true, false},
        {"addCamera4", tablet, 4, false, false, false, true}, {"closed5", tablet, 5, false, false, false, false}};
    out.insert(out.end(), rows.begin(), rows.end());
  }
  return out;
}

INSTANTIATE_TEST_SUITE_P(Table, LocalJoinSignInFlowResults, ::testing::ValuesIn(flowCases()), [](const auto& info) {
  return std::string(info.param.name) + (info.param.tablet ? "Tablet" : "Phone");
});

// ---- refused bindings ----

struct RefusalCase {
  const char* name;
  const char* fault;  // "cloud": an error answer; "dfp": the device token refused twice; "device": no registration read
  const char* messageKey;  // localised text of the alert ("" : the cloud's own message)
};
void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.name;
}

class LocalJoinRefusedBinding : public JoinHub, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(LocalJoinRefusedBinding, ShowsTheAlertAndBindsNothing) {
  const auto& row = GetParam();
  ASSERT_NO_FATAL_FAILURE(startJoin(false));
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(joinThroughPasswordPage());
  auto d = driver();
  ASSERT_EQ(d.alertTag(), LocalDeviceListViewController::kTagBinding);
  const std::string fault = row.fault;
  if (fault == "cloud") {
    peer->script("/me/device/add", {CloudRestPeer::ReplyKind::Json, 403,
                                    R"({"error": {"code": 22, "message": "device bound to another account"}})"});
  } else if (fault == "dfp") {
    for (int i = 0; i < 2; ++i)
      peer->script("/me/device/add", {CloudRestPeer::ReplyKind::Json, 417,
                                      R"({"error": {"code": 417, "message": "device token refused"}})"});
  } else {
    camera->refuse("2", 8);
  }
  const size_t lists = requestsTo("/me/device/list").size();
  ASSERT_TRUE(d.answerAlert("UI_BTN_YES"));
  ASSERT_TRUE(pump([&] { return d.hasAlert(); }, 60)) << requestLog();
  EXPECT_EQ(d.alertTag(), LocalDeviceListViewController::kTagError);
  EXPECT_EQ(d.alertTitle(), "");
  if (std::string(row.messageKey).empty()) {
    EXPECT_FALSE(d.alertMessage().empty());
  } else {
    EXPECT_EQ(d.alertMessage(), platform::localizedString(row.messageKey));
  }
  pump([&] { return hub->iProgressHUDStackCount() == 0; }, 5);
  EXPECT_EQ(hub->iProgressHUDStackCount(), 0);
  EXPECT_EQ(hub->currExecuteCommand(), TessaraGlobalHandler::kCommandNone);
  // Nothing bound: the camera did not register, the list was not asked for again, the row still
  // offers joining.
  EXPECT_FALSE(camera->state().registered);
  EXPECT_EQ(requestsTo("/me/device/list").size(), lists);
  if (fault == "device") {
    EXPECT_TRUE(requestsTo("/me/device/add").empty());
  }
  // OK clears the current device; the list goes on working.
  ASSERT_TRUE(d.answerAlert("UI_BTN_OK"));
  EXPECT_FALSE(hub->currLocalDeviceMac());
  window->layoutIfNeeded();
  EXPECT_TRUE(joinButton());
  EXPECT_FALSE(d.hasAlert());
}

INSTANTIATE_TEST_SUITE_P(Table, LocalJoinRefusedBinding,
                         ::testing::Values(RefusalCase{"cloudError", "cloud", ""},
                                           RefusalCase{"deviceTokenTwice", "dfp",
                                                       "ERR_MSG_DEVICE_SETTING_CHECK_CONNECTIVITY_FAILED"},
                                           RefusalCase{"registrationUnreadable", "device", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Idioms, LocalJoin, ::testing::Bool(), idiomName);

}  // namespace
