// The phone live page of the demo account's cloud camera over the simulated home network: the hub
// signed in to the cloud, the camera reached through the signalling service and its relay, both
// made to misbehave while the page asks for its tunnel (refusals, bad answers, a relay that never
// answers or turns the client away); the panel's alert per failure code, and a reconnect once the
// network behaves again; a registration the signalling service refused at sign-in. The firmware
// offer's "Upgrade" reaching the cloud.
#include "Classes/Core/tessaraLiteAppDelegate.h"
#include "Classes/Devices/DeviceListHome.h"
#include "Classes/LiveView/StandardLiveViewController.h"
#include "Classes/LiveView/StdLiveView.h"
#include "Classes/Utility/myUIString.h"
#include "peers/cloud/CloudRestPeer.h"
#include "peers/relay/RelayTcpServer.h"
#include "peers/signalling/SignallingPeer.h"

namespace {

using platform::Value;
using devicetests::DeviceListHome;
using tessara::peers::SignallingPeer;
using Page = StandardLiveViewController;
using Fault = relaypeer::RelayTcpServer::Fault;

constexpr const char* kTrigger = "/tssmw.php";

// How the network misbehaves for one opening, and what the panel shows for it.
struct Failure {
  const char* name;
  std::string signallingReply;  // answered (encoded) to each of the worker's relay requests
  Fault relayFault = Fault::None;
  int64_t code = 0;             // the panel's alert tag: the failure's event code
  bool offersReconnect = false;
};

[[maybe_unused]] void PrintTo(const Failure& f, std::ostream* os) {
  *os << f.name;
}

class LiveHomeTest : public DeviceListHome {
 protected:
  void SetUp() override {
    for (const char* k : {"firsttap", "promote_gen2"}) platform::UserDefaults::standard().removeObjectForKey(k);
    startHub(false);
    app_ = tessaraLiteAppDelegate::create();
  }
  void TearDown() override {
    if (auto list = cloudList(); list && list->navigationController())
      list->navigationController()->popToRootViewControllerAnimated(false);
    platform::RunLoop::main().runUntilIdle();
    platform::ui::lifecycle::setDelegate(nullptr);
    app_.reset();
    DeviceListHome::TearDown();
  }
  std::string cameraNumber() const {
    const auto* d = hub->remoteDevice()->dictionaryAt(cloudIndexOfGroup("CAMERA"));
    return d ? platform::stringValue(*d, "korvono") : "";
  }
  // The page the cloud list opens for its camera, with the record's fields changed by extra.
  std::shared_ptr<Page> openCamera(Value extra = Value::object()) {
    const auto* d = hub->remoteDevice()->dictionaryAt(cloudIndexOfGroup("CAMERA"));
    if (!d) return nullptr;
    Value device = *d;
    for (auto& [k, v] : extra.items()) device[k] = v;
    auto page = std::make_shared<Page>();
    page->setPageArguments(Value{{"tessaraDevice", device}, {"isLocalDevice", false}});
    cloudList()->navigationController()->pushViewController(page, false);
    platform::RunLoop::main().runUntilIdle();
    return page;
  }
  static std::shared_ptr<platform::ui::AlertView> shownAlert() {
    auto p = myUIString::sharedInstance();
    return p->isAlertShowing() ? p->errorAlert() : nullptr;
  }
  static std::vector<std::string> buttons(const platform::ui::AlertView& a) {
    std::vector<std::string> out;
    for (int64_t i = 0; i < a.numberOfButtons(); ++i) out.push_back(a.buttonTitleAtIndex(i));
    return out;
  }

  std::shared_ptr<tessaraLiteAppDelegate> app_;
};

class LiveHomeFailure : public LiveHomeTest, public ::testing::WithParamInterface<Failure> {};

TEST_P(LiveHomeFailure, ThePanelShowsTheCodeAndReconnectsOnceTheNetworkBehaves) {
  const Failure f = GetParam();
  auto& signalling = home()->signalling();
  auto& relay = home()->cameraRelay();
  const std::string number = cameraNumber();
  ASSERT_FALSE(number.empty());
  const size_t triggersBefore = signalling.count(kTrigger, number);
  // The worker asks the signalling service three times before it gives up.
  if (!f.signallingReply.empty())
    for (int i = 0; i < 3; ++i) signalling.push(kTrigger, number, {.body = f.signallingReply, .encoded = true});
  if (f.relayFault != Fault::None) relay.misbehave(f.relayFault, 100);

  auto page = openCamera();
  ASSERT_TRUE(page);
  auto panel = page->liveView();
  ASSERT_TRUE(panel);
  ASSERT_TRUE(waitFor([] { return shownAlert() != nullptr; }))
      << "no alert, frames " << page->framesShown() << " triggers " << signalling.count(kTrigger, number) << " before "
      << triggersBefore << " started " << page->started() << " path " << page->startPath() << " conn "
      << panel->tunnelConnType << " relay conns " << relay.controlConnections() << " queued "
      << (myUIString::sharedInstance()->errorAlert() ? myUIString::sharedInstance()->errorAlert()->message() : "-");
  auto alert = shownAlert();
  EXPECT_EQ(alert->tag(), f.code) << alert->message();
  EXPECT_GT(signalling.count(kTrigger, number), triggersBefore) << "the tunnel was asked for";
  EXPECT_EQ(page->framesShown(), 0u);
  EXPECT_EQ(panel->tunnelConnType, 0) << "stopped";
  const std::string ok = platform::localizedString("UI_BTN_OK");
  const std::string list = platform::localizedString("UI_BTN_LIST");
  const std::string reconnect = platform::localizedString("UI_BTN_RECONNECT");
  if (!f.offersReconnect) {
    EXPECT_EQ(buttons(*alert), std::vector<std::string>{ok});
    relay.misbehave(Fault::None, 0);
    return;
  }
  ASSERT_EQ(buttons(*alert), (std::vector<std::string>{list, reconnect}));
  // The network behaves again: Reconnect brings the picture through the relay.
  relay.misbehave(Fault::None, 0);
  platform::ui::testing::Driver driver(window);
  ASSERT_TRUE(driver.answerAlert("UI_BTN_RECONNECT")) << driver.lastError();
  ASSERT_TRUE(waitFor([&] { return page->framesShown() > 0; }))
      << "no frame after the reconnect: triggers " << signalling.count(kTrigger, number) << " relay conns "
      << relay.controlConnections() << " tunnels " << relay.tunnels() << " conn " << panel->tunnelConnType << " alert "
      << (shownAlert() ? shownAlert()->message() : "-");
  EXPECT_EQ(page->lastConnType(), 3) << "through the relay tunnel";
}

INSTANTIATE_TEST_SUITE_P(
    Network, LiveHomeFailure,
    ::testing::Values(Failure{"relay_never_answers", "", Fault::Silent, 0x203, true},
                      Failure{"relay_connections_full", "-1!", Fault::None, 0x204},
                      // A full server refuses with the too-many-connections bit as well.
                      Failure{"relay_server_full", "-2!", Fault::None, 0x204},
                      Failure{"request_not_delivered", "-9!", Fault::None, 0x206},
                      Failure{"signalling_fails", "FAIL", Fault::None, 0x207},
                      Failure{"bad_trigger_answer", "1,r,127.0.0.1,nothex,B1B0000000000101,1,2,t", Fault::None, 0x207},
                      // The worker tries a refusing relay again until its time-out.
                      Failure{"relay_refuses_the_client", "", Fault::RefuseAuth, 0x203, true}),
    [](const ::testing::TestParamInfo<Failure>& i) { return std::string(i.param.name); });

// The signalling service refuses the camera's registration while the hub signs in: the tunnel
// worker gives the camera up after its third "FAIL", so the page's video request meets the failed
// registration, shows its code and registers the camera again; the next opening streams.
class LiveHomeRegistration : public LiveHomeTest {
 protected:
  void SetUp() override {
    for (const char* k : {"firsttap", "promote_gen2"}) platform::UserDefaults::standard().removeObjectForKey(k);
    startHub(false, /*signIn=*/false);
    app_ = tessaraLiteAppDelegate::create();
  }
  std::shared_ptr<tessaraDevice> record(const std::string& number) const {
    for (const auto& d : hub->tsi()->loginResult())
      if (d && d->tessara_no == number) return d;
    return nullptr;
  }
};

TEST_F(LiveHomeRegistration, RefusedRegistrationIsTheAlertAndTheNextOpeningStreams) {
  auto& signalling = home()->signalling();
  const std::string number = devicetests::homeText(devicetests::demo().value("camera", Value()), "tessara_id");
  ASSERT_FALSE(number.empty());
  // Refused until the sign-in's registration gave up (the camera's local recording asks for its
  // address at sign-in too, so a fixed number of refusals would be shared between the two).
  home()->refuseAddress(number, true);
  signInToHome();
  ASSERT_EQ(cameraNumber(), number);
  ASSERT_TRUE(waitFor([&] {
    auto d = record(number);
    return d && d->device_cap == -2;
  })) << "the worker kept the camera registered: asked " << signalling.count("/tssmi.php", number);
  home()->refuseAddress(number, false);
  const size_t asked = signalling.count("/tssmi.php", number);

  auto page = openCamera();
  ASSERT_TRUE(page);
  auto panel = page->liveView();
  ASSERT_TRUE(panel);
  ASSERT_TRUE(waitFor([] { return shownAlert() != nullptr; })) << "no alert for the failed registration";
  auto alert = shownAlert();
  EXPECT_EQ(alert->tag(), 0x202) << alert->message();
  EXPECT_EQ(buttons(*alert), std::vector<std::string>{platform::localizedString("UI_BTN_OK")});
  EXPECT_EQ(page->framesShown(), 0u);
  EXPECT_EQ(panel->tunnelConnType, 0) << "stopped";
  EXPECT_TRUE(waitFor([&] { return signalling.count("/tssmi.php", number) > asked; }))
      << "the request registers the camera again";

  // Registered again: a new opening reaches the picture through the relay.
  platform::ui::testing::Driver d(window);
  ASSERT_TRUE(d.answerAlert("UI_BTN_OK")) << d.lastError();
  auto nav = page->navigationController();
  ASSERT_TRUE(nav);
  nav->popViewControllerAnimated(false);
  platform::RunLoop::main().runUntilIdle();
  ASSERT_TRUE(waitFor([&] {
    auto rec = record(number);
    return rec && rec->device_cap >= 0;
  }));
  auto again = std::make_shared<Page>();
  again->setPageArguments(
      Value{{"tessaraDevice", *hub->remoteDevice()->dictionaryAt(cloudIndexOfGroup("CAMERA"))}, {"isLocalDevice", false}});
  nav->pushViewController(again, false);
  platform::RunLoop::main().runUntilIdle();
  ASSERT_TRUE(waitFor([&] { return again->framesShown() > 0; }))
      << "no frame after the registration: alert " << (shownAlert() ? shownAlert()->message() : "-");
  EXPECT_EQ(again->lastConnType(), 3);
}

TEST_F(LiveHomeTest, UpgradeOfTheFirmwareOfferReachesTheCloud) {
  auto& cloud = home()->cloud();
  const size_t before = cloud.requestCount("/me/device/fw_upgrade");
  auto page = openCamera(Value{{"fw_uptodate", "0"}});
  ASSERT_TRUE(page);
  ASSERT_TRUE(waitFor([] { return shownAlert() != nullptr; }));
  auto alert = shownAlert();
  ASSERT_EQ(alert->tag(), Page::kTagUpgrade);
  EXPECT_FALSE(page->started()) << "nothing streams while the offer is open";
  platform::ui::testing::Driver d(window);
  ASSERT_TRUE(d.answerAlert("UI_BTN_UPGRADE"));
  ASSERT_TRUE(waitFor([&] { return cloud.requestCount("/me/device/fw_upgrade") > before; }));
  const auto requests = cloud.requests();
  std::optional<tessara::peers::HttpPeerRequest> upgrade;
  for (const auto& r : requests)
    if (r.path == "/me/device/fw_upgrade") upgrade = r;
  ASSERT_TRUE(upgrade);
  EXPECT_EQ(upgrade->method, "POST");
  EXPECT_NE(upgrade->body.find(cameraNumber()), std::string::npos) << upgrade->body;
  EXPECT_FALSE(page->started());
  EXPECT_EQ(page->framesShown(), 0u);
  EXPECT_TRUE(cloud.violations().empty()) << cloud.violations().front();
}

}  // namespace
