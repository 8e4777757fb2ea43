// A firmware upgrade started on the hub after a real sign-in against the simulated cloud over HTTPS
// (test CA, names under "cloud.test" resolved to 127.0.0.1): the cloud receives the upgrade command of
// that device, the device's open tunnel is closed, the page hears "fwUpgradeStatusChange", and the
// 60 s poll (virtual clock) asks the cloud again while the upgrade is open.
#include <filesystem>
#include <optional>

#include "Classes/Core/KeychainHelper.h"
#include "HubFixture.h"
#include "TestCloud.h"
#include "libs/TessaraServiceIntegrator/CloudFixture.h"
#include "libs/TessaraServiceIntegrator/FeatureManager.h"
#include "libs/TessaraServiceIntegrator/SignInFixture.h"
#include "libs/TessaraServiceIntegrator/TessaraServiceIntegrator.h"
#include "libs/TessaraServiceIntegrator/fakes/FakeModules.h"
#include "peers/camera/CameraPeer.h"
#include "platform/foundation/SecretStore.h"

namespace {

using platform::Value;
using tessara::peers::CameraPeer;
using tessara::peers::CloudRestPeer;

constexpr const char* kUpgradeCameraMac = "B0:C5:54:00:00:01";

struct UpgradeAnswers : TessaraAccountDelegate {
  std::vector<uint64_t> events;
  void onTessaraAccountDidReceiveData(const TessaraAccountResponseData& d) override { events.push_back(d.event); }
};

class UpgradeRoadTest : public HubTestBase {
 protected:
  void SetUp() override {
    edition.emplace();
    clearAccountState();
    // The hub's integrator runs on the fake modules: its tunnel worker records the relay it stops.
    TessaraGlobalHandler::setIntegratorMaker([this] {
      TSIModuleFactories f = fakes.factories();
      // The feature file names the camera's model for this edition, so the sign-in registers it.
      f.featureManager = [](std::shared_ptr<FeatureManagerDelegate> delegate) {
        auto m = std::make_shared<FeatureManager>(FeatureManager::Token{}, delegate, FeatureManager::Options{});
        m->setConfigDict(tessara::testing::featureDocument());
        return m;
      };
      return TessaraServiceIntegrator::initService(f);
    });
    startHub(false);
    HubIntegratorSeam::install(nullptr);
    cloud = std::make_unique<tessara::testing::TestCloud>("upgraderoad", "wwwapi.cloud.test");
    peer = cloud->peer.get();
    cloud->connect(*hub->tsi());
  }
  void TearDown() override {
    if (hub) hub->stopCheckingDeviceProgressStatus();
    if (hub && hub->tsi()) hub->tsi()->releaseCloudDevices(false);
    HubTestBase::TearDown();
    TessaraGlobalHandler::setIntegratorMaker({});
    peer = nullptr;
    cloud.reset();
    clearAccountState();
    for (const char* k : {"upgrading", "wireless_setting", "device_reboot"})
      platform::UserDefaults::standard().removeObjectForKey(k);
    edition.reset();
  }
  static void clearAccountState() { tessara::testing::clearStoredAccount({"upgrading"}); }
  bool waitFor(const std::function<bool()>& pred) {
    return platform::RunLoop::main().runUntil(pred, std::chrono::seconds(10));
  }
  void signInToCloud() {
    peer->script("/me/user/info",
                 {CloudRestPeer::ReplyKind::Json, 200,
                  R"({"data": {"email": "user@example.com", "email_verified": 1, "account_expired": 0}})"});
    peer->script("/me/device/list",
                 {CloudRestPeer::ReplyKind::Json, 200,
                  R"({"data": [{"tessara_id": "T1", "mac": ")" + std::string(kUpgradeCameraMac) + R"("}]})"});
    peer->script("/me/device/info", {CloudRestPeer::ReplyKind::Json, 200, R"({"data": [
        {"tessara_id": "T1", "device_model": "TC-5020", "online": "1", "hw_ver": "A1", "auth_key": "ak-1",
         "signal_addr": "sig1.cloud.test", "password": "pw1", "device_name": "Hall"}]})"});
    peer->script("/me/user/services",
                 {CloudRestPeer::ReplyKind::Json, 200, R"({"data": {"services": [{"name": "mpn", "devices": []}]}})"});
    hub->signInToTessaraByAccount("user@example.com", "secret-pass", answers);
    ASSERT_TRUE(waitFor([&] { return !answers->events.empty(); }));
    ASSERT_EQ(answers->events, std::vector<uint64_t>{0x100}) << ::testing::PrintToString(peer->violations());
  }
  std::shared_ptr<tessaraDevice> record(const std::string& no) const {
    for (const auto& d : hub->tsi()->loginResult())
      if (d->tessara_no == no) return d;
    return nullptr;
  }
  std::vector<tessara::peers::HttpPeerRequest> upgrades() const {
    std::vector<tessara::peers::HttpPeerRequest> out;
    for (const auto& r : peer->requests())
      if (r.path == "/me/device/fw_upgrade") out.push_back(r);
    return out;
  }

  std::optional<tessara::testing::LiteEditionScope> edition;
  tessara::fakes::FakeModules fakes;
  std::unique_ptr<tessara::testing::TestCloud> cloud;
  CloudRestPeer* peer = nullptr;
  std::shared_ptr<UpgradeAnswers> answers = std::make_shared<UpgradeAnswers>();
};

}  // namespace

TEST_F(UpgradeRoadTest, UpgradeReachesTheCloudClosesTheTunnelAndPostsTheStatus) {
  ASSERT_NO_FATAL_FAILURE(signInToCloud());
  auto d = record("T1");
  ASSERT_TRUE(d);
  // The device's tunnel is open: the worker reported a path to the simulated camera.
  CameraPeer cam({.family = "TAVRA"});
  ASSERT_FALSE(fakes.workers.empty());
  auto& worker = fakes.worker();
  ASSERT_TRUE(worker.manages("T1"));
  worker.reportPath("T1", 3, {{"031", cam.http().port()}});
  ASSERT_TRUE(waitFor([&] { return d->enable_Tunnel; }));

  peer->script("/me/device/fw_upgrade",
               {CloudRestPeer::ReplyKind::Json, 200, R"({"data": {"status": "downloading"}})"});
  NotificationLog log({"fwUpgradeStatusChange"});
  worker.clear();
  hub->upgradeDeviceFirmwareWithTessaraNo("T1", kUpgradeCameraMac);

  // The tunnel closes at once, by the device's number.
  ASSERT_EQ(worker.count("stopRelay"), 1u);
  EXPECT_EQ(worker.callsOf("stopRelay")[0].args, Value::array({"T1"}));
  EXPECT_FALSE(hub->tsi()->closeTunnel("T1"));  // nothing left open
  // The page hears of the upgrade, for that device, with no percentage yet.
  ASSERT_EQ(log.count("fwUpgradeStatusChange"), 1u);
  auto posted = std::any_cast<FWUpgradeStatus>(log.objects[0]);
  EXPECT_EQ(posted.mac(), "b0c554000001");
  EXPECT_EQ(posted.percentage(), -1);
  EXPECT_TRUE(hub->isDeviceProgressingWithTessaraNo(0, "T1"));

  // The cloud receives the upgrade command of that device.
  ASSERT_TRUE(waitFor([&] { return upgrades().size() == 1; }));
  const auto req = upgrades()[0];
  EXPECT_EQ(req.method, "POST");
  EXPECT_EQ(Value::parse(req.body), Value::parse(R"({"data": {"mac": "B0:C5:54:00:00:01", "tessara_id": "T1"}})"));
  EXPECT_TRUE(peer->violations().empty()) << ::testing::PrintToString(peer->violations());

  // While the upgrade is open, the 60 s poll asks the cloud again.
  ASSERT_TRUE(hub->isCheckingDeviceProgressStatus());
  hub->setCurrExecuteCommand(TessaraGlobalHandler::kCommandNone);
  platform::RunLoop::main().advanceSeconds(59);
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(upgrades().size(), 1u);
  platform::RunLoop::main().advanceSeconds(1);
  ASSERT_TRUE(waitFor([&] { return upgrades().size() == 2; }));
  EXPECT_EQ(Value::parse(upgrades()[1].body), Value::parse(req.body));
}

// ---- the cloud's upgrade answers to the 60 s poll ----

namespace {

struct PollRow {
  const char* name;
  const char* reply;    // the cloud's "data" for the poll's upgrade command
  const char* title;    // alert title key ("" no alert)
  const char* message;  // the localised text after the device's name
  bool upToDate;        // T1 marked "fw_uptodate" "1"
  bool entryLeft;       // the upgrade still tracked
};

class UpgradePollAnswer : public UpgradeRoadTest, public ::testing::WithParamInterface<PollRow> {};

TEST_P(UpgradePollAnswer, FollowsTheStatus) {
  const auto& row = GetParam();
  ASSERT_NO_FATAL_FAILURE(signInToCloud());
  peer->script("/me/device/fw_upgrade", {CloudRestPeer::ReplyKind::Json, 200, R"({"data": {"status": "start"}})"});
  hub->upgradeDeviceFirmwareWithTessaraNo("T1", kUpgradeCameraMac);
  ASSERT_TRUE(waitFor([&] { return upgrades().size() == 1; }));
  platform::RunLoop::main().runUntilIdle();
  peer->script("/me/device/fw_upgrade",
               {CloudRestPeer::ReplyKind::Json, 200, std::string(R"({"data": )") + row.reply + "}"});
  platform::RunLoop::main().advanceSeconds(60);
  ASSERT_TRUE(waitFor([&] { return upgrades().size() == 2 && peer->scriptedLeft("/me/device/fw_upgrade") == 0; }));
  const auto alert = [] { return myUIString::sharedInstance()->errorAlert(); };
  if (*row.title) {
    ASSERT_TRUE(waitFor([&] { return alert() != nullptr; }));
  }
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(hub->isDeviceProgressingWithTessaraNo(0, "T1"), row.entryLeft);
  const Value* t1 = hub->remoteDevice()->dictionaryAt(0);
  ASSERT_TRUE(t1);
  EXPECT_EQ(platform::stringValue(*t1, "fw_uptodate") == "1", row.upToDate);
  if (!*row.title) {
    EXPECT_FALSE(alert());
    return;
  }
  EXPECT_EQ(alert()->tag(), TessaraGlobalHandler::kTagFirmwareUpgradeFailed);
  EXPECT_EQ(alert()->title(), platform::localizedString(row.title));
  EXPECT_EQ(alert()->message(), platform::stringValue(*t1, "name") + "\n\n" + platform::localizedString(row.message));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, UpgradePollAnswer,
    ::testing::Values(PollRow{"done", R"({"tessara_id": "T1", "status": "done"})", "TITLE_FW_UPGRADE_SUCCESS",
                              "FW_UPGRADE_SUCCESS", true, false},
                      PollRow{"failed", R"({"tessara_id": "T1", "status": "fail"})", "TITLE_FW_UPGRADE_FAIL",
                              "FW_UPGRADE_FAIL", false, false},
                      PollRow{"running",
                              R"({"tessara_id": "T1", "status": "upgrading", "progress": "40", "step": "2"})", "", "",
                              false, true},
                      // Another device's answer leaves T1's upgrade as it is.
                      PollRow{"otherDevice", R"({"tessara_id": "T9", "status": "done"})", "", "", false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpgradeRoadTest, ThePollAsksEveryMinuteUntilTheUpgradeEnds) {
  ASSERT_NO_FATAL_FAILURE(signInToCloud());
  peer->script("/me/device/fw_upgrade", {CloudRestPeer::ReplyKind::Json, 200, R"({"data": {"status": "start"}})"});
  hub->upgradeDeviceFirmwareWithTessaraNo("T1", kUpgradeCameraMac);
  ASSERT_TRUE(waitFor([&] { return upgrades().size() == 1; }));
  for (const char* progress : {"20", "60"}) {
    peer->script("/me/device/fw_upgrade",
                 {CloudRestPeer::ReplyKind::Json, 200,
                  std::string(R"({"data": {"tessara_id": "T1", "status": "upgrading", "progress": ")") + progress +
                      R"(", "step": "1"}})"});
    const size_t before = upgrades().size();
    platform::RunLoop::main().advanceSeconds(60);
    ASSERT_TRUE(waitFor([&] {
      return upgrades().size() == before + 1 && peer->scriptedLeft("/me/device/fw_upgrade") == 0;
    })) << "poll "
        << progress;
    ASSERT_TRUE(waitFor([&] {
      return hub->getFWUpgradeStatusWithDevice(Value{{"mac", kUpgradeCameraMac}}).percentage() == std::stoi(progress);
    }));
  }
  peer->script("/me/device/fw_upgrade",
               {CloudRestPeer::ReplyKind::Json, 200, R"({"data": {"tessara_id": "T1", "status": "done"}})"});
  platform::RunLoop::main().advanceSeconds(60);
  ASSERT_TRUE(waitFor([&] { return !hub->isDeviceProgressingWithTessaraNo(0, "T1"); }));
  // Nothing left to follow: the poll stops and the cloud hears no more.
  const size_t last = upgrades().size();
  platform::RunLoop::main().advanceSeconds(120);
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(upgrades().size(), last);
  EXPECT_FALSE(hub->isCheckingDeviceProgressStatus());
}

// The four texts of the Wi-Fi and firmware result alerts are in the string table.
TEST(ResultAlertStrings, AreTranslated) {
  platform::reloadLocalizedStrings();
  for (const char* key : {"wifi_succeed", "wifi_failed", "successful_title", "failed_title"})
    EXPECT_NE(platform::localizedString(key), key) << key;
}

}  // namespace
