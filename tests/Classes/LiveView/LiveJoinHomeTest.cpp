// Binding a local camera to the account from its phone live page, over the real hub and integrator
// against the simulated home network: local discovery finds the home's camera that nobody has
// registered yet, the page streams it with the join hint at its bottom, and the hint's road (the
// device password page, the binding question or the sign-in flow, the not-verified notice) ends in
// a bind the cloud simulator answers: bound (the hint goes, the camera registered, the picture
// goes on), refused (the cloud's message), or nothing asked at all.
#include <algorithm>
#include <string>
#include <vector>

#include "Classes/Core/HubPages.h"
#include "Classes/Core/TestCloud.h"
#include "Classes/Core/WCPHandler.h"
#include "Classes/Core/tessaraLiteAppDelegate.h"
#include "Classes/Devices/DeviceListHome.h"
#include "Classes/Devices/JoinHintView.h"
#include "Classes/Devices/TessaraPasswordViewController.h"
#include "Classes/LiveView/StandardLiveViewController.h"
#include "Classes/Utility/myUIString.h"
#include "libs/myDebugModule/NSStringEncoding.h"
#include "peers/cloud/CloudRestPeer.h"
#include "peers/discovery/WcpDevicePeer.h"
#include "peers/home/HomeNetwork.h"
#include "platform/foundation/SecretStore.h"
#include "support/StandInPages.h"

namespace {

using platform::Value;
using devicetests::DeviceListHome;
using tessara::peers::CloudRestPeer;
using Page = StandardLiveViewController;

struct ScanAnswers : WCPDelegate {
  std::vector<uint64_t> events;
  void onWCPDidReceiveData(const WCPResponseData& d) override { events.push_back(d.event); }
};

std::string plainMac(const std::string& mac) {
  std::string out;
  for (char c : mac)
    if (c != ':' && c != '-') out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  return out;
}

class LiveJoinHome : public DeviceListHome {
 protected:
  // A bind changes the joinable camera and the cloud's lists for good: each test gets a home
  // network of its own.
  static void SetUpTestSuite() {}
  static void TearDownTestSuite() {}

  void start(bool signIn, bool verified = true) {
    DeviceListHome::SetUpTestSuite();
    for (const char* k : {"firsttap", "promote_gen2"}) platform::UserDefaults::standard().removeObjectForKey(k);
    tessara::testing::clearStoredAccount({WCPHandler::kPasswordDefaultsKey, WCPHandler::kDeviceDefaultsKey});
    platform::SecretStore::standard().removeService(WCPHandler::kPasswordService);
    home()->cloud().setEmailVerified(verified);
    discoveryAtHome = true;
    ASSERT_NO_FATAL_FAILURE(startHub(false, signIn));
    // Discovered models open by what the home's feature file says.
    ASSERT_TRUE(waitFor([&] { return hub->tsi()->featureManager() && hub->tsi()->featureManager()->jsonFinishFlag(); }));
    app_ = tessaraLiteAppDelegate::create();
  }
  void TearDown() override {
    if (hub && hub->mainNavigationController()) {
      if (hub->mainNavigationController()->presentedViewController())
        hub->mainNavigationController()->dismissViewControllerAnimated(false);
      hub->mainNavigationController()->popToRootViewControllerAnimated(false);
    }
    platform::RunLoop::main().runUntilIdle();
    platform::ui::lifecycle::setDelegate(nullptr);
    app_.reset();
    DeviceListHome::TearDown();
    tessara::testing::clearStoredAccount({WCPHandler::kPasswordDefaultsKey, WCPHandler::kDeviceDefaultsKey});
    platform::SecretStore::standard().removeService(WCPHandler::kPasswordService);
    DeviceListHome::TearDownTestSuite();
  }

  tessara::peers::WcpDevicePeer& joinable() { return home()->joinableCamera(); }
  CloudRestPeer& cloud() { return home()->cloud(); }

  // What the local list does before it opens the page: the scan finds the camera, its password
  // (typed on the list) is kept, and it is the current local device.
  const DeviceWCPInfo* findJoinable() {
    auto scan = std::make_shared<ScanAnswers>();
    hub->scanWCPDeviceByTimeInterval(15, true, 0, scan);
    const std::string mac = plainMac(joinable().state().mac);
    const DeviceWCPInfo* found = nullptr;
    waitFor([&] {
      found = nullptr;
      for (size_t i = 0; hub->localDevice() && i < hub->localDevice()->count(); ++i)
        if (const auto* r = hub->localDevice()->recordAt(static_cast<int64_t>(i)); r && plainMac(r->mac().value_or("")) == mac)
          found = r;
      return !scan->events.empty() && found;
    });
    hub->forceCloseProgressHUD();
    platform::RunLoop::main().runUntilIdle();
    if (!found) return nullptr;
    hub->saveDevice(*found, joinable().state().password, 0);
    hub->setCurrLocalDeviceMac(found->mac());
    // The device's network settings read, it is the hub's local camera (what the list waits for).
    auto prepared = std::make_shared<ScanAnswers>();
    hub->prepareLiveViewInfo(*found, prepared);
    const bool ready = waitFor([&] {
      return std::find(prepared->events.begin(), prepared->events.end(), uint64_t{0x10D}) != prepared->events.end();
    });
    EXPECT_TRUE(ready) << "the camera's network settings were not read";
    hub->forceCloseProgressHUD();
    platform::RunLoop::main().runUntilIdle();
    // The read may have renewed the list's records.
    for (size_t i = 0; hub->localDevice() && i < hub->localDevice()->count(); ++i)
      if (const auto* r = hub->localDevice()->recordAt(static_cast<int64_t>(i));
          r && plainMac(r->mac().value_or("")) == plainMac(joinable().state().mac))
        return ready ? r : nullptr;
    return nullptr;
  }
  // The page as the local list opens it for the camera.
  std::shared_ptr<Page> openJoinable() {
    const DeviceWCPInfo* record = findJoinable();
    if (!record) return nullptr;
    EXPECT_FALSE(record->reg());
    auto texts = [](const auto& list) {
      Value out = Value::array();
      if (list)
        for (const auto& t : *list) out.push_back(t);
      return out;
    };
    Value device{{"name", record->name().value_or("")},
                 {"mac", record->mac().value_or("")},
                 {"model", record->model().value_or("")},
                 {"feature", texts(record->feature())},
                 {"device_feature", texts(record->deviceFeature())},
                 {"image", record->image().value_or("")}};
    device["app"] = Value::array({platform::app::infoString("CFBundleDisplayName")});
    device["group"] = "CAMERA";
    auto page = std::make_shared<Page>();
    page->setPageArguments(
        Value{{"nibName", nullptr}, {"tessaraDevice", device}, {"isLocalDevice", true}, {"isJoinHintShown", !record->reg()}});
    hub->mainNavigationController()->pushViewController(page, false);
    platform::RunLoop::main().runUntilIdle();
    window->layoutIfNeeded();
    return page;
  }
  // The hint tapped, the device password page's Done: back on the live page.
  void throughPasswordPage(const std::shared_ptr<Page>& page) {
    auto hint = std::dynamic_pointer_cast<JoinHintView>(page->joinHintView());
    ASSERT_TRUE(hint);
    ASSERT_TRUE(driver->tap(hint->lbPrompt())) << driver->lastError();
    platform::RunLoop::main().advanceSeconds(1);  // the push's transition
    auto password =
        std::dynamic_pointer_cast<TessaraPasswordViewController>(hub->mainNavigationController()->topViewController());
    ASSERT_TRUE(password) << "the device password page is pushed";
    EXPECT_EQ(password->layoutType(), TessaraPasswordViewController::kLayoutPromotion);
    ASSERT_TRUE(driver->tapBarButton(password->navigationItem().rightBarButtonItem())) << driver->lastError();
    platform::RunLoop::main().advanceSeconds(1);  // the pop's transition
    ASSERT_EQ(hub->mainNavigationController()->topViewController(), page) << "the password page pops";
  }
  std::shared_ptr<StandInAccountFlow> presentedFlow() const {
    return std::dynamic_pointer_cast<StandInAccountFlow>(hub->mainNavigationController()->presentedViewController());
  }
  std::vector<tessara::peers::HttpPeerRequest> requestsTo(const std::string& path) {
    std::vector<tessara::peers::HttpPeerRequest> out;
    for (const auto& r : cloud().requests())
      if (r.path == path) out.push_back(r);
    return out;
  }
  // The bind the cloud got names the joinable camera by its MAC, and not its password.
  void expectBindOfTheCamera(const tessara::peers::HttpPeerRequest& r) {
    EXPECT_EQ(r.method, "POST");
    const Value body = Value::parse(r.body, nullptr, false);
    ASSERT_TRUE(body.is_object() && body.contains("data")) << r.body;
    EXPECT_EQ(plainMac(platform::stringValue(body["data"], "mac")), plainMac(joinable().state().mac));
    EXPECT_EQ(r.body.find(joinable().state().password), std::string::npos) << "the device password went to the cloud";
  }
  // Bound: the cloud was asked once, the camera registered, the page lost its hint for good and
  // still shows the camera.
  void expectBound(const std::shared_ptr<Page>& page) {
    ASSERT_TRUE(waitFor([&] { return joinable().state().registered && !page->isJoinHintShown(); }))
        << "registered " << joinable().state().registered << ", binds " << requestsTo("/me/device/add").size()
        << ", alert " << driver->alertMessage();
    const auto binds = requestsTo("/me/device/add");
    ASSERT_EQ(binds.size(), 1u);
    expectBindOfTheCamera(binds[0]);
    EXPECT_FALSE(page->view()->viewWithTag(JoinHintView::kBarTag));
    EXPECT_FALSE(page->joinHintView() && page->joinHintView()->superview());
    EXPECT_FALSE(driver->hasAlert()) << driver->alertTitle() << " / " << driver->alertMessage();
    EXPECT_EQ(hub->mainNavigationController()->topViewController(), page);
    const size_t frames = page->framesShown();
    EXPECT_TRUE(waitFor([&] { return page->framesShown() > frames; })) << "the picture stopped with the binding";
    EXPECT_TRUE(cloud().violations().empty()) << ::testing::PrintToString(cloud().violations());
  }

  std::shared_ptr<tessaraLiteAppDelegate> app_;
};

TEST_F(LiveJoinHome, SignedInTheHintBindsTheCameraAtTheCloud) {
  ASSERT_NO_FATAL_FAILURE(start(true));
  auto page = openJoinable();
  ASSERT_TRUE(page);
  ASSERT_TRUE(waitFor([&] { return page->framesShown() > 0; })) << "the local camera streams";
  ASSERT_TRUE(page->joinHintView());
  EXPECT_EQ(page->view()->viewWithTag(JoinHintView::kBarTag), page->joinHintView());
  ASSERT_NO_FATAL_FAILURE(throughPasswordPage(page));

  ASSERT_TRUE(driver->hasAlert());
  EXPECT_EQ(driver->alertTag(), Page::kTagBinding);
  EXPECT_EQ(driver->alertTitle(), platform::localizedString("account_binding_title"));
  EXPECT_EQ(driver->alertMessage(), platform::localizedString("tessara_account") + ":" +
                                        devicetests::homeText(devicetests::demo(), "account") + "\n\n" +
                                        platform::localizedString("autobinding_request_description"));
  EXPECT_TRUE(requestsTo("/me/device/add").empty()) << "nothing bound before the answer";
  ASSERT_TRUE(driver->answerAlert("UI_BTN_YES"));
  ASSERT_NO_FATAL_FAILURE(expectBound(page));
}

TEST_F(LiveJoinHome, UnverifiedAccountResendsTheMailThenBinds) {
  ASSERT_NO_FATAL_FAILURE(start(true, false));
  ASSERT_FALSE(hub->isAccountVerified());
  auto page = openJoinable();
  ASSERT_TRUE(page);
  ASSERT_NO_FATAL_FAILURE(throughPasswordPage(page));
  ASSERT_EQ(driver->alertTag(), Page::kTagBinding);
  ASSERT_TRUE(driver->answerAlert("UI_BTN_YES"));
  ASSERT_TRUE(driver->hasAlert());
  EXPECT_EQ(driver->alertTag(), Page::kTagNotVerified);
  EXPECT_EQ(driver->alertButtons(), (std::vector<std::string>{platform::localizedString("UI_BTN_OK"),
                                                              platform::localizedString("UI_BTN_RESEND_EMAIL")}));
  EXPECT_TRUE(requestsTo("/me/device/add").empty());
  ASSERT_TRUE(driver->answerAlert("UI_BTN_RESEND_EMAIL"));
  ASSERT_NO_FATAL_FAILURE(expectBound(page));
  EXPECT_EQ(requestsTo("/me/user/activate_email").size(), 1u);
}

// The cloud refuses the bind (an error answer), or no longer takes the session: the page shows the
// answer's message and keeps its hint.
struct RefusalCase {
  const char* name;
  int status;
  const char* body;
};
[[maybe_unused]] void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.name;
}

class LiveJoinRefused : public LiveJoinHome, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(LiveJoinRefused, TheCloudsAnswerIsTheAlertAndTheHintStays) {
  const RefusalCase row = GetParam();
  ASSERT_NO_FATAL_FAILURE(start(true));
  auto page = openJoinable();
  ASSERT_TRUE(page);
  ASSERT_NO_FATAL_FAILURE(throughPasswordPage(page));
  ASSERT_EQ(driver->alertTag(), Page::kTagBinding);
  cloud().script("/me/device/add", {CloudRestPeer::ReplyKind::Json, row.status, row.body});
  ASSERT_TRUE(driver->answerAlert("UI_BTN_YES"));
  ASSERT_TRUE(waitFor([&] { return driver->hasAlert(); })) << "no answer to the bind";
  EXPECT_EQ(driver->alertTag(), Page::kTagNotice);
  EXPECT_EQ(driver->alertTitle(), "");
  EXPECT_FALSE(driver->alertMessage().empty());
  EXPECT_EQ(requestsTo("/me/device/add").size(), 1u);
  EXPECT_FALSE(joinable().state().registered);
  EXPECT_TRUE(page->isJoinHintShown());
  EXPECT_EQ(page->view()->viewWithTag(JoinHintView::kBarTag), page->joinHintView());
  ASSERT_TRUE(driver->answerAlert("UI_BTN_OK"));
  EXPECT_EQ(hub->mainNavigationController()->topViewController(), page) << "the page stays";
  EXPECT_EQ(hub->iProgressHUDStackCount(), 0) << "a progress display stayed up";
}

INSTANTIATE_TEST_SUITE_P(
    Cloud, LiveJoinRefused,
    ::testing::Values(RefusalCase{"boundElsewhere", 403,
                                  R"({"error": {"code": 22, "message": "device bound to another account"}})"},
                      RefusalCase{"sessionRefused", 401, R"({"error": {"code": 5, "message": "not signed in"}})"}),
    [](const auto& info) { return std::string(info.param.name); });

// Signed out: the hint's road presents the sign-in flow; what its result leads to.
struct FlowCase {
  const char* name;
  uint64_t result;
  bool binds;  // the flow signed the user in, and the camera is bound
};
[[maybe_unused]] void PrintTo(const FlowCase& c, std::ostream* os) {
  *os << c.name;
}

class LiveJoinSignInFlow : public LiveJoinHome, public ::testing::WithParamInterface<FlowCase> {};

TEST_P(LiveJoinSignInFlow, TheFlowsResultBindsOrLeavesTheHint) {
  const FlowCase row = GetParam();
  ASSERT_NO_FATAL_FAILURE(start(false));
  auto page = openJoinable();
  ASSERT_TRUE(page);
  ASSERT_NO_FATAL_FAILURE(throughPasswordPage(page));
  EXPECT_FALSE(driver->hasAlert()) << driver->alertTitle();
  auto flow = presentedFlow();
  ASSERT_TRUE(flow) << "the sign-in flow is presented";
  EXPECT_FALSE(flow->onlySignIn());
  EXPECT_FALSE(flow->skip());
  if (row.binds) {
    ASSERT_NO_FATAL_FAILURE(signInToHome());
  }
  flow->finish(row.result);
  platform::RunLoop::main().advanceSeconds(1);  // the flow's dismissal
  EXPECT_FALSE(presentedFlow());
  if (row.binds) {
    ASSERT_NO_FATAL_FAILURE(expectBound(page));
    return;
  }
  for (int i = 0; i < 40; ++i) platform::RunLoop::main().advanceSeconds(0.2);
  EXPECT_TRUE(requestsTo("/me/device/add").empty());
  EXPECT_FALSE(joinable().state().registered);
  EXPECT_TRUE(page->isJoinHintShown());
  EXPECT_FALSE(driver->hasAlert()) << driver->alertTitle() << " / " << driver->alertMessage();
}

INSTANTIATE_TEST_SUITE_P(Results, LiveJoinSignInFlow,
                         ::testing::Values(FlowCase{"signedIn1", 1, true}, FlowCase{"cancelled3", 3, false},
                                           FlowCase{"closed5", 5, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The flow ends with a result that binds while the hub is still signed out: the hub signs in with
// the stored account on its own before it binds. Nothing stored: the empty sign-in fails at once
// and the page shows the hub's answer (270). A stored account whose verification period has run
// out: the hub shows its own account-expired alert and gives the page no answer, so the page adds
// no second alert. Neither asks the cloud to bind, and the hint stays.
TEST_F(LiveJoinHome, BindingSignInWithNoStoredAccountIsTheHubsAnswerOnThePage) {
  ASSERT_NO_FATAL_FAILURE(start(false));
  auto page = openJoinable();
  ASSERT_TRUE(page);
  ASSERT_NO_FATAL_FAILURE(throughPasswordPage(page));
  auto flow = presentedFlow();
  ASSERT_TRUE(flow);
  flow->finish(1);
  ASSERT_TRUE(waitFor([&] { return driver->hasAlert(); })) << "no answer to the sign-in";
  EXPECT_EQ(driver->alertTag(), Page::kTagNotice);
  EXPECT_EQ(driver->alertTitle(), "");
  EXPECT_EQ(driver->alertMessage(), platform::localizedString("TSI_EVENT_LOGIN_EMPTY_IDPASS"));
  ASSERT_TRUE(driver->answerAlert("UI_BTN_OK"));
  EXPECT_FALSE(hub->isSignIn());
  EXPECT_TRUE(requestsTo("/me/device/add").empty());
  EXPECT_FALSE(joinable().state().registered);
  EXPECT_TRUE(page->isJoinHintShown());
  EXPECT_EQ(hub->mainNavigationController()->topViewController(), page);
  EXPECT_EQ(hub->iProgressHUDStackCount(), 0) << "a progress display stayed up";
}

TEST_F(LiveJoinHome, BindingSignInOfAnExpiredAccountIsTheHubsAlertAlone) {
  ASSERT_NO_FATAL_FAILURE(start(true));
  hub->signOutWithClearAccount(false);  // signed out, the account still stored
  platform::RunLoop::main().runUntilIdle();
  ASSERT_FALSE(hub->isSignIn());
  cloud().setAccountExpired(true);
  auto page = openJoinable();
  ASSERT_TRUE(page);
  ASSERT_NO_FATAL_FAILURE(throughPasswordPage(page));
  auto flow = presentedFlow();
  ASSERT_TRUE(flow);
  const size_t signIns = requestsTo("/oauth/authorize").size();
  flow->finish(1);
  ASSERT_TRUE(waitFor([&] { return driver->hasAlert(); }))
      << "no alert for the expired account: sign-ins " << requestsTo("/oauth/authorize").size() << " before " << signIns
      << " signed in " << hub->isSignIn() << " stored "
      << platform::UserDefaults::standard().objectForKey("username").dump() << " expired "
      << platform::UserDefaults::standard().objectForKey("account_expired").dump();
  EXPECT_GT(requestsTo("/oauth/authorize").size(), signIns)
      << "the hub signed in with the stored account";
  EXPECT_EQ(driver->alertTag(), TessaraGlobalHandler::kTagAccountExpired);
  EXPECT_EQ(driver->alertTitle(), platform::localizedString("ALERT_TITLE_ACCOUNT_EXPIRED"));
  ASSERT_TRUE(driver->answerAlert(driver->alertButtons().front()));
  for (int i = 0; i < 20; ++i) platform::RunLoop::main().advanceSeconds(0.2);
  EXPECT_FALSE(driver->hasAlert()) << "a second alert: " << driver->alertTag() << " " << driver->alertMessage();
  EXPECT_TRUE(requestsTo("/me/device/add").empty());
  EXPECT_FALSE(joinable().state().registered);
  EXPECT_TRUE(page->isJoinHintShown());
  EXPECT_EQ(hub->mainNavigationController()->topViewController(), page);
  EXPECT_EQ(hub->iProgressHUDStackCount(), 0) << "a progress display stayed up";
  cloud().setAccountExpired(false);
}

}  // namespace
