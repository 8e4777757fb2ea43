// The hub's local discovery road with the real integrator and discovery controller over UDP on
// loopback, against simulated devices (two cameras, one with and one without a password, and a
// router), on the virtual clock: the scan types, the password check and change, and the password
// store with its keychain location and the move of old passwords out of the user defaults.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Classes/Core/WCPHandler.h"
#include "HubFixture.h"
#include "libs/TessaraServiceIntegrator/FeatureManager.h"
#include "libs/TessaraServiceIntegrator/TSIAdapters_wcp.h"
#include "libs/TessaraServiceIntegrator/TessaraServiceIntegrator.h"
#include "peers/TcpEchoPeer.h"
#include "peers/camera/CameraMedia.h"
#include "peers/camera/CameraPeer.h"
#include "peers/discovery/WcpDevicePeer.h"
#include "platform/foundation/SecretStore.h"
#include "platform/foundation/Timer.h"
#include "support/ProcessQuiet.h"

using platform::Value;
using tessara::peers::HeldPort;
using tessara::peers::WcpDeviceConfig;
using tessara::peers::WcpDevicePeer;
using tessara::peers::WcpLan;
using TSI = TessaraServiceIntegrator;
using namespace std::chrono_literals;

namespace {

constexpr const char* kLockedMac = "00:1A:2B:3C:4D:01";  // a camera with a password
constexpr const char* kNewMac = "00:1A:2B:3C:4D:02";     // a camera out of the box
constexpr const char* kRouterMac = "00:1A:2B:3C:4D:03";
constexpr const char* kPassword = "admin123";

struct WCPScreen : WCPDelegate {
  std::vector<WCPResponseData> answers;
  void onWCPDidReceiveData(const WCPResponseData& d) override { answers.push_back(d); }
  std::vector<uint64_t> events() const {
    std::vector<uint64_t> out;
    for (const auto& a : answers) out.push_back(a.event);
    return out;
  }
};

class DiscoveryRoad : public HubTestBase {
 protected:
  void SetUp() override {
    platform::UserDefaults::standard().removeObjectForKey(WCPHandler::kPasswordDefaultsKey);
    platform::SecretStore::standard().removeService(WCPHandler::kPasswordService);
    // The locked camera's network settings lead to a simulated camera on 127.0.0.1.
    WcpDeviceConfig lockedConfig = config(kLockedMac, "TC-3000", kPassword);
    lockedConfig.curIP = "127.0.0.1";
    lockedConfig.httpPort = camera.http().port();
    lockedConfig.httpsPort = camera.https().port();
    locked = &lan.addDevice(lockedConfig);
    fresh = &lan.addDevice(config(kNewMac, "TC-2000", ""));
    router = &lan.addDevice(config(kRouterMac, "TR-100", "router-pw"));
    httpCheck = std::make_unique<HeldPort>(locked->address());
    tessaraWCPTransport t;
    t.bindAddress = "127.0.0.1";
    t.broadcastAddress = lan.broadcastAddress();
    t.broadcastPort = lan.port();
    t.httpCheckPort = httpCheck->port();
    TSIModuleFactories f;
    f.wcpController = makeWCPControllerFactory(t);
    // The feature file as the application has it: the discovery list, the model's group and the
    // camera family (304) of a local camera all come from it.
    f.featureManager = [](std::shared_ptr<FeatureManagerDelegate> delegate) {
      FeatureManager::Options o;
      o.server = "https://127.0.0.1:9";
      auto m = std::make_shared<FeatureManager>(FeatureManager::Token{}, delegate, o);
      m->setConfigDict(Value::parse(R"({"Device": {
          "Camera": {"TC-3000": {"Hardware": {"B1": {"Feature": {"default": [1, 304]}}}, "Config": {"iPhone_app": ["tessara"]}},
                     "TC-2000": {"Hardware": {"B1": {"Feature": {"default": [1, 304]}}}, "Config": {"iPhone_app": ["tessara"]}}},
          "Router": {"TR-100": {"Hardware": {"B1": {"Feature": {"default": [1]}}}, "Config": {"iPhone_app": ["tessara"]}}}}})"));
      return m;
    };
    // The hub's own integrator, as the application makes it: the page's camera commands reach the
    // same integrator that registered the prepared camera.
    TessaraGlobalHandler::setIntegratorMaker([f] { return TSI::initService(f); });
    startHub(false);
    integrator = hub->tsi();
    handler = hub->wcpHandler();
  }
  void TearDown() override {
    handler.reset();
    for (const auto& d : integrator->localDevice())
      if (d->deviceObject) d->deviceObject.disconnect();
    integrator->releaseService();
    integrator.reset();
    platform::RunLoop::main().runUntilIdle();
    platform::SecretStore::standard().removeService(WCPHandler::kPasswordService);
    platform::UserDefaults::standard().removeObjectForKey(WCPHandler::kPasswordDefaultsKey);
    HubTestBase::TearDown();
    TessaraGlobalHandler::setIntegratorMaker({});
  }
  static WcpDeviceConfig config(const char* mac, const char* model, const char* password) {
    WcpDeviceConfig c;
    c.mac = mac;
    c.model = model;
    c.password = password;
    return c;
  }
  // Datagrams travel in real time; the virtual clock moves on in 0.1 s steps while the condition
  // is not met. Bounded in virtual and in real time.
  bool pump(const std::function<bool()>& done, double maxVirtualSeconds = 16) {
    return testsupport::stepUntil(done, maxVirtualSeconds, std::chrono::milliseconds(20));
  }
  // The list scan: the local container gets the cameras with a password.
  void listScan() {
    hub->scanWCPDeviceByTimeInterval(15, true, 0, screen);
    // The three devices' answers first: on a slow machine the scan's virtual time could otherwise
    // run out before they arrive, and the list would come back empty.
    ASSERT_TRUE(pump([&] { return lan.repliesSent() >= 3; }));
    ASSERT_TRUE(pump([&] { return !screen->answers.empty(); }));
    screen->answers.clear();
  }
  static DeviceWCPInfo deviceOf(const std::shared_ptr<tessaraDevices>& list, size_t i) {
    return std::get<DeviceWCPInfo>(list->allDevicesArray()->at(i));
  }

  tessara::peers::CameraPeer camera{{.family = "GANTO", .password = kPassword}};
  WcpLan lan;
  WcpDevicePeer* locked = nullptr;
  WcpDevicePeer* fresh = nullptr;
  WcpDevicePeer* router = nullptr;
  std::unique_ptr<HeldPort> httpCheck;
  std::shared_ptr<TSI> integrator;
  std::shared_ptr<WCPHandler> handler;
  std::shared_ptr<WCPScreen> screen = std::make_shared<WCPScreen>();
};

TEST_F(DiscoveryRoad, TheListScanKeepsTheCamerasWithAPasswordWithoutProgress) {
  auto old = std::make_shared<tessaraDevices>(tessaraDevices::Entries{DeviceWCPInfo()});
  hub->setLocalDevice(old);
  hub->scanWCPDeviceByTimeInterval(15, true, 0, screen);
  EXPECT_EQ(hub->iProgressHUDStackCount(), 0);
  EXPECT_EQ(hub->currExecuteCommand(), 0x100u);
  ASSERT_TRUE(pump([&] { return !screen->answers.empty(); }));
  EXPECT_EQ(screen->events(), std::vector<uint64_t>{0x100});
  EXPECT_FALSE(screen->answers[0].data.has_value());
  ASSERT_NE(hub->localDevice(), old);  // a new container, the old one emptied
  EXPECT_FALSE(old->allDevicesArray());
  ASSERT_EQ(hub->localDevice()->count(), 1u);
  EXPECT_EQ(deviceOf(hub->localDevice(), 0).mac(), std::optional<std::string>(kLockedMac));
  EXPECT_TRUE(deviceOf(hub->localDevice(), 0).isNew());
}

TEST_F(DiscoveryRoad, DuringTheSetupFlowAListScanChangesNothing) {
  auto old = std::make_shared<tessaraDevices>();
  hub->setLocalDevice(old);
  hub->setIsInSetupFlow(true);
  hub->scanWCPDeviceByTimeInterval(15, true, 0, screen);
  ASSERT_TRUE(pump([&] { return lan.repliesSent() >= 3; }));
  pump([] { return false; }, 3);
  EXPECT_TRUE(screen->answers.empty());
  EXPECT_EQ(hub->localDevice(), old);
}

TEST_F(DiscoveryRoad, NewDeviceScansStartAfterOneSecondAndAnswerTheDevicesWithoutPassword) {
  hub->scanWCPDeviceByTimeInterval(10, true, 2, screen);
  EXPECT_EQ(hub->currExecuteCommand(), 0x10Du);
  EXPECT_EQ(hub->iProgressHUDStackCount(), 1);
  platform::RunLoop::main().advance(900ms);
  platform::RunLoop::main().runUntil([] { return false; }, 50ms);
  EXPECT_EQ(lan.datagramsHandled(), 0u);  // nothing asked yet
  ASSERT_TRUE(pump([&] { return !screen->answers.empty(); }));
  EXPECT_EQ(screen->events(), std::vector<uint64_t>{0x100});
  const auto& found = std::any_cast<const std::vector<DeviceWCPInfo>&>(screen->answers[0].data);
  ASSERT_EQ(found.size(), 1u);  // the router is no camera, the locked camera is not new
  EXPECT_EQ(found[0].mac(), std::optional<std::string>(kNewMac));
  EXPECT_EQ(hub->iProgressHUDStackCount(), 0);
  EXPECT_EQ(hub->currExecuteCommand(), 0x100u);
}

// The list's real-time scan still runs when the wizard asks for the new camera's scan (its "ready"),
// whose start waits a second. A report of the list's scan in that second belongs to the scan being
// replaced: taken as the wizard's answer it offered whatever the list had heard (nothing new: "no
// new camera found"), or opened the password page before the wizard's own scan started, and that
// start then took the controller away while the page sent the camera its password.
TEST_F(DiscoveryRoad, ASetupScanIsAnsweredByItsOwnScanNotByTheListScanItReplaces) {
  auto& loop = platform::RunLoop::main();
  auto list = std::make_shared<WCPScreen>();
  hub->scanWCPDeviceByTimeInterval(45, true, 0, list);  // reports every 5 s
  ASSERT_TRUE(pump([&] { return !list->answers.empty(); }));
  const auto firstReport = loop.now();
  loop.advanceSeconds(4.5);  // half a second before the list's next report
  hub->setIsInSetupFlow(true);
  hub->setCurrentSetupDevMac(std::string(kNewMac));
  auto wizard = std::make_shared<WCPScreen>();
  const auto asked = loop.now();
  hub->scanWCPDeviceByTimeInterval(45, true, 2, wizard);
  ASSERT_TRUE(pump([&] { return !wizard->answers.empty(); }));
  EXPECT_GE(loop.now() - asked, std::chrono::duration<double>(TessaraGlobalHandler::kScanStartDelaySeconds))
      << "answered " << std::chrono::duration<double>(loop.now() - firstReport).count()
      << " s after the list's first report, before the wizard's scan began";
  EXPECT_EQ(wizard->events(), std::vector<uint64_t>{0x100});
  const auto* found = std::any_cast<std::vector<DeviceWCPInfo>>(&wizard->answers[0].data);
  ASSERT_TRUE(found);
  ASSERT_EQ(found->size(), 1u);
  EXPECT_EQ(found->front().mac(), std::optional<std::string>(kNewMac));
}

TEST_F(DiscoveryRoad, TheSetupScanFindsTheDeviceBeingSetUp) {
  DeviceWCPInfo setup;
  setup.decode(Value{{"model", "TC-2000"}, {"hwVer", "B"}});
  hub->setSetupDeviceInfo(setup);
  hub->scanWCPDeviceByTimeInterval(10, true, 3, screen);
  EXPECT_EQ(hub->currExecuteCommand(), 0x10Eu);
  ASSERT_TRUE(pump([&] { return !screen->answers.empty(); }));
  const auto& r = std::any_cast<const DeviceWCPInfo&>(screen->answers[0].data);
  EXPECT_EQ(r.mac(), std::optional<std::string>(kNewMac));
  EXPECT_EQ(hub->getSetupDeviceInfo()->mac(), std::optional<std::string>(kNewMac));
}

TEST_F(DiscoveryRoad, AWrongPasswordIsForgottenInBothLocations) {
  listScan();
  const DeviceWCPInfo cam = deviceOf(hub->localDevice(), 0);
  hub->saveDevice(cam, "wrong", 0);
  hub->saveDevice(cam, "", 1);  // keeps the cached one
  EXPECT_TRUE(hub->isDevicePasswordSaved(cam));
  hub->checkDevicePasswordCorrect(cam, screen);
  EXPECT_EQ(hub->iProgressHUDStackCount(), 1);
  ASSERT_TRUE(pump([&] { return !screen->answers.empty(); }));
  EXPECT_EQ(screen->events(), std::vector<uint64_t>{0x102});
  EXPECT_EQ(screen->answers[0].strMessage, platform::localizedString("ERR_MSG_DEVICE_PASSWORD_WRONG"));
  EXPECT_FALSE(hub->isDevicePasswordSaved(cam));
  EXPECT_FALSE(hub->getDevicePasswordWithMac(kLockedMac));
  EXPECT_EQ(hub->iProgressHUDStackCount(), 0);

  hub->saveDevice(cam, kPassword, 0);
  hub->checkDevicePasswordCorrect(cam, screen);
  ASSERT_TRUE(pump([&] { return screen->answers.size() == 2; }));
  EXPECT_EQ(screen->answers[1].event, 0x101u);
}

TEST_F(DiscoveryRoad, APasswordChangeIsAnsweredTenSecondsLaterWhileTimersRun) {
  listScan();
  const DeviceWCPInfo cam = deviceOf(hub->localDevice(), 0);
  hub->saveDevice(cam, kPassword, 0);
  hub->setDevice(cam, "n3w-pass", "ignored", screen);
  EXPECT_EQ(hub->getDevicePasswordWithMac(kLockedMac), std::optional<std::string>("n3w-pass"));  // at once
  EXPECT_EQ(hub->iProgressHUDStackCount(), 1);
  // The change and the service restart that follows it need no timer: with the clock held, the
  // wait starts at a known time. (Moving the clock in steps while they travel, the answer could
  // land at the start of a step, and the wait began up to a step before it was seen.)
  const auto asked = platform::RunLoop::main().now();
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return hub->hasPasswordChangeAnswerPending(); }, 60s));
  ASSERT_EQ(platform::RunLoop::main().now(), asked);
  EXPECT_EQ(locked->state().password, "n3w-pass");
  EXPECT_TRUE(hub->isNeedRefresh());
  EXPECT_TRUE(screen->answers.empty());
  // The main loop keeps running during the wait.
  int ticks = 0;
  auto other = platform::Timer::scheduled(1, true, [&](platform::Timer&) { ++ticks; });
  platform::RunLoop::main().advanceSeconds(9.9);
  EXPECT_GE(ticks, 9);
  EXPECT_TRUE(screen->answers.empty());
  platform::RunLoop::main().advanceSeconds(0.2);
  other->invalidate();
  EXPECT_EQ(screen->events(), std::vector<uint64_t>{0x103});
  EXPECT_EQ(hub->iProgressHUDStackCount(), 0);
  EXPECT_EQ(hub->getDevicePasswordWithMac(kLockedMac), std::optional<std::string>("n3w-pass"));
}

TEST_F(DiscoveryRoad, ARefusedPasswordChangeTakesTheNewPasswordOut) {
  listScan();
  const DeviceWCPInfo cam = deviceOf(hub->localDevice(), 0);
  hub->saveDevice(cam, "not-the-password", 0);  // the device refuses a change signed with it
  hub->setDevice(cam, "n3w-pass", "", screen);
  ASSERT_TRUE(pump([&] { return !screen->answers.empty(); }));
  EXPECT_EQ(screen->events(), std::vector<uint64_t>{0x104});
  EXPECT_FALSE(hub->getDevicePasswordWithMac(kLockedMac));
  EXPECT_EQ(locked->state().password, kPassword);
}

// A password write that cannot go out (a new scan was asked for: the old controller is gone and its
// successor starts a second later) is a failure the page hears, and no password the camera never
// got is kept for it.
TEST_F(DiscoveryRoad, APasswordChangeThatCannotBeSentFailsAndKeepsTheOldPassword) {
  listScan();
  const DeviceWCPInfo cam = deviceOf(hub->localDevice(), 0);
  hub->saveDevice(cam, kPassword, 0);
  hub->scanWCPDeviceByTimeInterval(15, true, 0, screen);
  hub->setDevice(cam, "n3w-pass", "", screen);
  ASSERT_TRUE(pump([&] { return !screen->answers.empty(); }, 0.5));
  EXPECT_EQ(screen->events(), std::vector<uint64_t>{0x104});
  EXPECT_EQ(hub->getDevicePasswordWithMac(kLockedMac), std::optional<std::string>(kPassword));
  EXPECT_EQ(hub->iProgressHUDStackCount(), 0);
  EXPECT_EQ(locked->state().password, kPassword);
}

TEST_F(DiscoveryRoad, PreparingTheLiveViewAnswers10DAfterTheNetworkRead) {
  listScan();
  const DeviceWCPInfo cam = deviceOf(hub->localDevice(), 0);
  hub->saveDevice(cam, kPassword, 0);
  hub->prepareLiveViewInfo(cam, screen);
  EXPECT_EQ(hub->currExecuteCommand(), 0x10Cu);
  ASSERT_TRUE(pump([&] { return !screen->answers.empty(); }));
  EXPECT_EQ(screen->events(), std::vector<uint64_t>{0x10D});
  EXPECT_EQ(hub->currExecuteCommand(), 0x100u);
  EXPECT_EQ(hub->iProgressHUDStackCount(), 0);
  ASSERT_TRUE(handler->currWCPDeviceNetworkInfo());
  // Without the preparation the same read answers the network record.
  hub->getDeviceNetworkInfo(cam, screen);
  ASSERT_TRUE(pump([&] { return screen->answers.size() == 2; }));
  EXPECT_EQ(screen->answers[1].event, 0x107u);
  const auto& net = std::any_cast<const std::shared_ptr<const tsiDeviceNetInfo>&>(screen->answers[1].data);
  ASSERT_TRUE(net);
  EXPECT_EQ(net->curIP(), locked->state().curIP);
}

// The page of a local camera's live view: its events and frames.
struct LivePage : CameraDelegate, CameraMediaDelegate {
  std::vector<uint64_t> events;
  size_t frames = 0;
  void onCameraDidReceiveData(const CameraResponseData& d) override { events.push_back(d.event); }
  void didIPCamVideoImg(const std::string&, const TSIImage& image, int64_t, uint64_t, const Value&) override {
    if (image) ++frames;
  }
};

TEST_F(DiscoveryRoad, ThePreparedCameraOpensItsStreamForTheLivePage) {
  camera.setStreamInfo(
      "vprofilenum=1\r\nvprofile1=MJPEG\r\nvprofileurl1=/video/mjpeg.cgi\r\nvDprofileurl1=/dgvideo.mjpg.cgi\r\n"
      "vprofileres1=640x360\r\n");
  camera.setJpegFrames({tessara::peers::camera::makeJpeg(64, 36, 1), tessara::peers::camera::makeJpeg(64, 36, 2)},
                       /*rounds=*/0);
  camera.setFrameInterval(std::chrono::milliseconds(15));
  listScan();
  const DeviceWCPInfo cam = deviceOf(hub->localDevice(), 0);
  hub->saveDevice(cam, kPassword, 0);
  hub->prepareLiveViewInfo(cam, screen);
  ASSERT_TRUE(pump([&] { return !screen->answers.empty(); }));
  ASSERT_EQ(screen->events(), std::vector<uint64_t>{0x10D});
  // The camera is the integrator's local camera now, at the address its network settings gave.
  ASSERT_EQ(integrator->localDevice().size(), 1u);
  EXPECT_EQ(integrator->localDevice()[0]->mac_address, kLockedMac);
  auto page = std::make_shared<LivePage>();
  hub->camSetDelegate(1, kLockedMac, page);
  ASSERT_TRUE(hub->camStartVideo(1, kLockedMac, std::nullopt));
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return camera.openStreams() > 0 && page->frames > 0; },
                                                 std::chrono::seconds(10)));
  EXPECT_GE(camera.requestCount("/dgvideo.mjpg.cgi"), 1u);
  hub->camStopVideo(1, kLockedMac);
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return camera.openStreams() == 0; }, std::chrono::seconds(10)));
}

TEST_F(DiscoveryRoad, PreparingADeviceTheIntegratorCannotShowAnswersAFailure) {
  // The router answers the network read like any device, but is no camera.
  DeviceWCPInfo other;
  other.decode(Value{{"model", "TR-100"}, {"mac", kRouterMac}});
  hub->saveDevice(other, "router-pw", 0);
  listScan();
  hub->prepareLiveViewInfo(other, screen);
  ASSERT_TRUE(pump([&] { return !screen->answers.empty(); }));
  EXPECT_EQ(screen->events(), std::vector<uint64_t>{0x108});
  EXPECT_EQ(screen->answers[0].strMessage, platform::localizedString("could_not_connect_device_content"));
  EXPECT_TRUE(integrator->localDevice().empty());
  EXPECT_EQ(hub->currExecuteCommand(), 0x100u);
  EXPECT_EQ(hub->iProgressHUDStackCount(), 0);
}

// ---- the password store ----

class PasswordStore : public DiscoveryRoad {};

TEST_F(PasswordStore, OldPasswordsInTheDefaultsMoveToTheKeychainOnce) {
  auto& d = platform::UserDefaults::standard();
  d.setObject(WCPHandler::kPasswordDefaultsKey, Value{{"001a2b3c4d09", "old-secret"}});
  auto other = WCPHandler::initWithTSI(integrator);  // the move happens when the handler starts
  const Value kept = d.objectForKey(WCPHandler::kPasswordDefaultsKey);
  EXPECT_EQ(kept, (Value{{"001a2b3c4d09", true}}));
  EXPECT_EQ(d.objectForKey(WCPHandler::kPasswordDefaultsKey).dump().find("old-secret"), std::string::npos);
  EXPECT_EQ(platform::SecretStore::standard().get(WCPHandler::kPasswordService, "001a2b3c4d09"),
            std::optional<std::string>("old-secret"));
  EXPECT_TRUE(other->isDevicePasswordSaved("00:1A:2B:3C:4D:09"));
  EXPECT_EQ(other->getDevicePasswordWithMac("00:1A:2B:3C:4D:09"), std::optional<std::string>("old-secret"));
  // A second start finds only markers and leaves the keychain as it is.
  platform::SecretStore::standard().set(WCPHandler::kPasswordService, "001a2b3c4d09", "changed");
  WCPHandler::migrateStoredPasswords();
  EXPECT_EQ(platform::SecretStore::standard().get(WCPHandler::kPasswordService, "001a2b3c4d09"),
            std::optional<std::string>("changed"));
}

TEST_F(PasswordStore, TheLocationRules) {
  const std::string mac = "00:1A:2B:3C:4D:0A";
  // Location 1 keeps the known password, not the text given; nothing when none is known.
  handler->saveDevicePasswordToLocation("", 1, mac);
  EXPECT_FALSE(handler->isDevicePasswordSaved(mac));
  handler->saveDevicePasswordToLocation("cached", 0, mac);
  handler->saveDevicePasswordToLocation("ignored", 1, mac);
  EXPECT_TRUE(handler->isDevicePasswordSaved(mac));
  EXPECT_EQ(handler->devicePassword(mac, 1), std::optional<std::string>("cached"));
  // The defaults hold a marker only.
  EXPECT_EQ(platform::UserDefaults::standard().objectForKey(WCPHandler::kPasswordDefaultsKey),
            (Value{{"001a2b3c4d0a", true}}));
  // A new handler (the next launch) finds it through the keychain.
  auto next = WCPHandler::initWithTSI(integrator);
  EXPECT_EQ(next->getDevicePasswordWithMac(mac), std::optional<std::string>("cached"));
  // An update reaches both locations when location 1 holds the MAC.
  next->updatePasswordByMac("001a2b3c4d0a", "updated");
  EXPECT_EQ(next->devicePassword(mac, 1), std::optional<std::string>("updated"));
  next->removePasswordInLocation(1, {mac});
  EXPECT_FALSE(next->isDevicePasswordSaved(mac));
  EXPECT_FALSE(platform::SecretStore::standard().get(WCPHandler::kPasswordService, "001a2b3c4d0a"));
  EXPECT_EQ(next->getDevicePasswordWithMac(mac), std::optional<std::string>("updated"));  // location 0 stays
}

}  // namespace

TEST_F(DiscoveryRoad, ASeenDeviceLosesItsNewFlagAndTheListIsArchived) {
  platform::UserDefaults::standard().removeObjectForKey(WCPHandler::kDeviceDefaultsKey);
  listScan();
  ASSERT_GE(hub->localDevice()->count(), 1u);
  const DeviceWCPInfo seen = deviceOf(hub->localDevice(), 0);
  ASSERT_TRUE(seen.isNew());
  hub->setDeviceDiscovered(seen);
  EXPECT_FALSE(deviceOf(hub->localDevice(), 0).isNew());
  const Value archive = platform::UserDefaults::standard().objectForKey(WCPHandler::kDeviceDefaultsKey);
  ASSERT_TRUE(archive.is_array());
  ASSERT_EQ(archive.size(), hub->localDevice()->count());
  DeviceWCPInfo stored;
  stored.decode(archive[0]);
  EXPECT_EQ(stored.mac(), seen.mac());
  EXPECT_FALSE(stored.isNew());
  for (size_t i = 1; i < hub->localDevice()->count(); ++i) EXPECT_TRUE(deviceOf(hub->localDevice(), i).isNew());
  platform::UserDefaults::standard().removeObjectForKey(WCPHandler::kDeviceDefaultsKey);
}

struct BindingAnswers : TessaraAccountDelegate {
  std::vector<TessaraAccountResponseData> answers;
  void onTessaraAccountDidReceiveData(const TessaraAccountResponseData& d) override { answers.push_back(d); }
};

TEST_F(DiscoveryRoad, BindingReadsTheCameraOverTheNetworkAndARefusedBindingAnswers107) {
  platform::UserDefaults::standard().setObject("signin", true);
  listScan();
  const DeviceWCPInfo cam = deviceOf(hub->localDevice(), 0);
  hub->saveDevice(cam, kPassword, 0);
  auto account = std::make_shared<BindingAnswers>();
  hub->bindDevice(cam, account);
  EXPECT_EQ(hub->currExecuteCommand(), 0x103u);
  // The registration read goes to the camera; its answer continues the binding instead of reaching
  // the discovery screen. This hub has no cloud session, so the binding cannot go out.
  ASSERT_TRUE(pump([&] { return !account->answers.empty(); }));
  ASSERT_TRUE(handler->currWCPDeviceRegistrationInfo());
  EXPECT_TRUE(screen->answers.empty());
  EXPECT_EQ(account->answers[0].event, 0x107u);
  EXPECT_EQ(account->answers[0].strMessage,
            platform::localizedString("ERR_MSG_DEVICE_SETTING_CHECK_CONNECTIVITY_FAILED"));
  EXPECT_EQ(hub->currExecuteCommand(), 0x100u);
  EXPECT_EQ(hub->iProgressHUDStackCount(), 0);
  // A DFP refusal asks the same camera again.
  const size_t seen = locked->requests().size();
  hub->didDeviceBindingFailedWithDFPError();
  EXPECT_TRUE(hub->renewDFP());
  EXPECT_TRUE(pump([&] { return locked->requests().size() > seen; }));
  platform::UserDefaults::standard().removeObjectForKey("signin");
}

// ---- what each password answer leaves in the two locations ----

struct LocationRow {
  const char* name;
  const char* cached;     // the password the hub knows before (location 0, kept in location 1 too)
  bool change;            // a password change (else a password check)
  uint64_t answer;        // to the page
  const char* location0;  // after the device's answer ("" none)
  const char* location1;
  const char* onDevice;  // the camera's password after
};

class PasswordLocations : public DiscoveryRoad, public ::testing::WithParamInterface<LocationRow> {};

TEST_P(PasswordLocations, AfterTheDevicesAnswer) {
  const auto& row = GetParam();
  listScan();
  const DeviceWCPInfo cam = deviceOf(hub->localDevice(), 0);
  hub->saveDevice(cam, row.cached, 0);
  hub->saveDevice(cam, "", 1);
  ASSERT_TRUE(hub->isDevicePasswordSaved(cam));
  if (row.change) {
    hub->setDevice(cam, "n3w-pass", "", screen);
  } else {
    hub->checkDevicePasswordCorrect(cam, screen);
  }
  ASSERT_TRUE(pump([&] { return hub->hasPasswordChangeAnswerPending() || !screen->answers.empty(); }));
  if (hub->hasPasswordChangeAnswerPending()) platform::RunLoop::main().advanceSeconds(10.1);
  EXPECT_EQ(screen->events(), std::vector<uint64_t>{row.answer});
  auto text = [](const std::optional<std::string>& p) { return p.value_or(""); };
  EXPECT_EQ(text(handler->devicePassword(kLockedMac, 0)), row.location0);
  EXPECT_EQ(text(handler->devicePassword(kLockedMac, 1)), row.location1);
  EXPECT_EQ(hub->isDevicePasswordSaved(cam), *row.location1 != '\0');
  EXPECT_EQ(locked->state().password, row.onDevice);
  // The next launch knows what location 1 holds.
  auto next = WCPHandler::initWithTSI(integrator);
  EXPECT_EQ(text(next->getDevicePasswordWithMac(kLockedMac)), row.location1);
}

INSTANTIATE_TEST_SUITE_P(Rows, PasswordLocations,
                         ::testing::Values(
                             // 0x602: a wrong password is forgotten everywhere.
                             LocationRow{"checkWrong", "wrong", false, 0x102, "", "", kPassword},
                             LocationRow{"checkRight", kPassword, false, 0x101, kPassword, kPassword, kPassword},
                             // 0x604: the refused new password leaves memory; the kept one stays as it was.
                             LocationRow{"changeRefused", "wrong", true, 0x104, "", "wrong", kPassword},
                             // 0x605: the new password is the known one in memory and in the keychain.
                             LocationRow{"changed", kPassword, true, 0x103, "n3w-pass", "n3w-pass", "n3w-pass"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DiscoveryRoad, ANewDeviceScanThatHearsNothingEndsAfter55Seconds) {
  for (auto* d : {locked, fresh, router}) d->setSilent(true);
  auto& loop = platform::RunLoop::main();
  const auto start = loop.now();
  hub->scanWCPDeviceByTimeInterval(70, true, 1, screen);
  ASSERT_EQ(hub->iProgressHUDStackCount(), 1);
  ASSERT_TRUE(pump([&] { return locked->requests().size() + fresh->requests().size() >= 2; }, 3));
  loop.advanceSeconds(55 - 0.1 - std::chrono::duration<double>(loop.now() - start).count());
  EXPECT_EQ(hub->iProgressHUDStackCount(), 1);
  EXPECT_EQ(myUIString::sharedInstance()->errorAlert(), nullptr);
  loop.advanceSeconds(0.2);
  EXPECT_EQ(hub->iProgressHUDStackCount(), 0);
  EXPECT_EQ(hub->currExecuteCommand(), 0x100u);
  auto alert = myUIString::sharedInstance()->errorAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->tag(), TessaraGlobalHandler::kTagCommandTimeout);
  EXPECT_EQ(alert->message(), platform::localizedString("MAINTIMER_EXPIRE"));
  EXPECT_TRUE(screen->answers.empty());
}
